/*
 * Pins down the numeric conventions of the plane-geometry routines: argument order, the sign of an
 * answer, which parameters are read and then overwritten, and what degenerate input gives. Tables
 * of literal points are compared with known answers. Later tests go through TLayOut, where world
 * coordinates become screen pixels, and through views below a dialog. The tests build their own
 * objects and share no state. Coordinates are (first, second) pairs, yet some routines take the
 * second one first, so swapped arguments are the mistake to watch for.
 */
#include "core/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/layout.h"
#include "core/layout_support.h"
#include "core/limit_plane.h"
#include "core/reading_flags.h"
#include "layout_fixture.h"
#include "layout_stream_helpers.h"
#include "platform/framework/view.h"

namespace {

using layout_test::Bytes;
using layout_test::LayOutFixture;
using layout_test::ReadFromBytes;
using layout_test::WriteToBytes;

TEST(PlaneGeometry, LineAndSegmentIntersections) {
  struct Case {
    RealPair a1, a2, b1, b2;
    // The sign is that of the cross product of a's direction with b's: (2,2) with (2,-2) gives
    // 2·(-2) - 2·2 = -8, so -1. Exchanging the two lines, as in the second row, gives 1; zero
    // means parallel.
    std::int16_t lines;  // IntersectLines2D's answer
    RealPair crossing;
    // Position of the crossing along b, 0 at b1 and 1 at b2. In the last row b runs from 1 to 3
    // and the crossing is at 0, so (0 - 1) / 2 = -0.5, outside the segment.
    double parameterB;
    std::int16_t segments;  // IntersectSegments2D's answer
  };
  const Case cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, -1, {1, 1}, 0.5, 1},
      {{0, 2}, {2, 0}, {0, 0}, {2, 2}, 1, {1, 1}, 0.5, 1},
      {{0, 0}, {2, 2}, {1, 0}, {3, 2}, 0, {0, 0}, 0, 0},                  // parallel
      {{0, 0}, {0, 4}, {-1, 4}, {1, 4}, -1, {0, 4}, 0.5, 1},              // at a's end point
      {{0, 0}, {0, 4}, {-1, 4.001}, {1, 4.001}, -1, {0, 4.001}, 0.5, 0},  // just beyond
      {{0, 0}, {0, 4}, {1, 2}, {3, 2}, -1, {0, 2}, -0.5, 0},  // lines meet, b does not reach
  };
  for (const Case& c : cases) {
    RealPair out{-9, -9};
    // -9 is not an expected answer, so a call that left t alone would fail, also in the parallel
    // row.
    double t = -9;
    EXPECT_EQ(IntersectLines2D(c.a1, c.a2, c.b1, c.b2, out, t), c.lines);
    if (c.lines != 0) {
      EXPECT_NEAR(out.first, c.crossing.first, 1e-12);
      EXPECT_NEAR(out.second, c.crossing.second, 1e-12);
      EXPECT_NEAR(t, c.parameterB, 1e-12);
    } else {
      EXPECT_EQ(t, 0);  // the determinant
    }
    RealPair meet;
    double ta = 0;
    EXPECT_EQ(IntersectSegments2D(c.a1, c.a2, c.b1, c.b2, meet, ta), c.segments)
        << c.b1.first << " " << c.b1.second;
  }
}

TEST(PlaneGeometry, ProjectionsAndNearness) {
  RealPair foot;
  double t = 0;
  // Signed by the side of the line.
  EXPECT_NEAR(ProjectPointOntoLine2D({0, 0}, {0, 10}, {3, 4}, foot, &t), -3, 1e-12);
  // The direction (0,10) crossed with (3,4) is -30, which divided by the length 10 gives the -3
  // above. The parameter is the foot's share of the way, 4 / 10.
  EXPECT_EQ(foot, (RealPair{0, 4}));
  EXPECT_NEAR(t, 0.4, 1e-12);
  EXPECT_NEAR(ProjectPointOntoLine2D({0, 0}, {0, 10}, {-3, 4}, foot, nullptr), 3, 1e-12);
  EXPECT_EQ(ProjectPointOntoLine2D({0, 0}, {0, 10}, {0, 7}, foot, nullptr), 0);

  struct Case {
    RealPair p, a, b;
    // Read and written: a negative value means no limit, and a hit lowers it to the distance
    // found. One variable passed along many segments therefore ends with the nearest; a miss
    // leaves it as it was.
    double limit;
    bool near;
    double limitAfter;
  };
  const Case cases[] = {
      {{5, 3}, {0, 0}, {0, 10}, -1, true, 5},  // any distance without a limit
      {{0.6, 3}, {0, 0}, {0, 10}, 0.5, false, 0.5},  {{0.4, 3}, {0, 0}, {0, 10}, 0.5, true, 0.4},
      {{0.4, 11}, {0, 0}, {0, 10}, 0.5, false, 0.5},  // foot beyond the end
      {{0.4, 10}, {0, 0}, {0, 10}, 0.5, true, 0.4},   // foot on the end
      {{1, 1}, {2, 2}, {2, 2}, -1, false, -1},        // no segment
  };
  for (const Case& c : cases) {
    double limit = c.limit, parameter = -9;
    EXPECT_EQ(PointNearSegment2D(c.p, c.a, c.b, limit, parameter), c.near) << c.p.first;
    EXPECT_NEAR(limit, c.limitAfter, 1e-12) << c.p.first;
  }

  RealPair p{2, 4};
  // p is both the point and the answer: (2,4) lies at (2·10 + 4·10) / 200 = 0.3 of the way to
  // (10,10), so it becomes (3,3). When the line's points coincide the call returns false and p
  // keeps its value.
  EXPECT_TRUE(PerpendicularFoot({0, 0}, {10, 10}, p));
  EXPECT_EQ(p, (RealPair{3, 3}));
  EXPECT_FALSE(PerpendicularFoot({1, 1}, {1, 1}, p));
  EXPECT_EQ(p, (RealPair{3, 3}));
  EXPECT_EQ(Distance2D({0, 0}, {3, 4}), 5);
}

TEST(PlaneGeometry, VectorsBoxesAndEquality) {
  Coord3 out;
  CrossProduct3D(Coord3{{1, 0, 0}}, Coord3{{0, 1, 0}}, out);  // v × u
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], -1);

  double x = 3, y = 4;
  ScaleVectorToLength(x, y, 10);
  EXPECT_NEAR(x, 6, 1e-12);
  EXPECT_NEAR(y, 8, 1e-12);

  RealRect r{0, 0, 1, 1};
  ExtendRealRectByPoint(5, -2, r);  // second, first
  // The rectangle holds both minima, then both maxima: -2 lowers the first minimum and 5 raises
  // the second maximum.
  EXPECT_EQ(r, (RealRect{-2, 0, 1, 5}));

  EXPECT_TRUE(Points2DEqual({1, 2}, {1, 2}));
  EXPECT_FALSE(Points2DEqual({1, 2}, {1, 2.0000001}));
}

TEST(PlaneGeometry, PlanesAndLimitPlaneRecords) {
  PlaneRecord plane;
  EXPECT_FALSE(
      PlaneFromThreePoints(plane, Coord3{{0, 0, 0}}, Coord3{{1, 1, 1}}, Coord3{{2, 2, 2}}));
  EXPECT_EQ(plane.d, 0);
  // The plane through three points holds each of them.
  const Coord3 p{{1, 2, 3}}, q{{4, 0, 5}}, r{{-2, 3, 7}};
  ASSERT_TRUE(PlaneFromThreePoints(plane, p, q, r));
  for (const Coord3& c : {p, q, r})
    EXPECT_NEAR(plane.a * c[1] + plane.b * c[0] + plane.c * c[2] + plane.d, 0, 1e-12);
  // The height is -(a·second + b·first + d) / c, with the second coordinate passed first. A
  // horizontal plane at 2.5 is therefore stored with d = -2.5.
  EXPECT_NEAR(PlaneHeightAt(q[1], q[0], plane), q[2], 1e-12);
  SetHorizontalPlane(plane, 2.5);
  EXPECT_EQ(plane, (PlaneRecord{0, 0, 1, -2.5}));
  EXPECT_EQ(PlaneHeightAt(10, 20, plane), 2.5);
  EXPECT_EQ(PlaneHeightAt(10, 20, PlaneRecord{1, 1, 0, -4}), 4);  // c = 0: -d

  // 32 bytes written, read back in either byte order.
  TLimitPlane written;
  written.SetRecord({1.5, -2.25, 3.0, 1e10});
  const Bytes bytes = WriteToBytes([&] { written.Write(0); });
  ASSERT_EQ(bytes.size(), 32u);
  double first;
  std::memcpy(&first, bytes.data(), 8);
  EXPECT_EQ(first, 1.5);
  TLimitPlane read;
  EXPECT_EQ(ReadFromBytes(bytes, [&] { read.Read(0); }), 32);
  EXPECT_EQ(read.Record(), written.Record());

  Bytes other = bytes;
  // Reverses the bytes of the four doubles, as the other byte order would store them. Read does
  // not correct this; the caller has to call FlipBytes afterwards.
  layout_test::ReverseRun(other, 0, 8, 4);
  TLimitPlane foreign;
  ReadFromBytes(other, [&] { foreign.Read(0); });
  foreign.FlipBytes();
  EXPECT_EQ(foreign.Record(), written.Record());
}

TEST(PlaneGeometry, ColoursHoursAndScaleDecimals) {
  LayOutPreferences prefs;
  prefs.useWindowColours = true;
  struct Case {
    tb::RGBColor background, colour, expected;
  };
  // A colour equal to the background moves by 0x4000, in one direction for all three components:
  // 0x8000 rises to 0xC000, 0x9000 falls to 0x5000. Black is the exception and turns full white.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}},
      {{0x8000, 0x8000, 0x8000}, {0x8000, 0x8000, 0x8000}, {0xC000, 0xC000, 0xC000}},
      {{0x9000, 0x9000, 0x9000}, {0x9000, 0x9000, 0x9000}, {0x5000, 0x5000, 0x5000}},
      // Saturated components stay inside 0..65535.
      {{0xFFFF, 0xFFFF, 0x0000}, {0xFFFF, 0xFFFF, 0x0000}, {0xBFFF, 0xBFFF, 0x0000}},
      {{0x0000, 0x0000, 0xF000}, {0x0000, 0x0000, 0xF000}, {0x4000, 0x4000, 0xFFFF}},
      {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},  // not the background: kept
  };
  for (const Case& c : cases) {
    prefs.backgroundColour = c.background;
    tb::RGBColor colour = c.colour;
    ContrastAgainstBackground(prefs, colour);
    EXPECT_EQ(colour, c.expected) << c.colour.red << " " << c.colour.blue;
  }
  prefs.useWindowColours = false;
  prefs.backgroundColour = {0, 0, 0};
  tb::RGBColor black{0, 0, 0};
  ContrastAgainstBackground(prefs, black);
  EXPECT_EQ(black, (tb::RGBColor{0, 0, 0}));

  struct Hours {
    double h;
    std::int16_t hours, minutes;
  };
  for (const Hours& c :
       {Hours{13.75, 13, 45}, Hours{24.5, 24, 0}, Hours{0.5, 0, 30}, Hours{24, 24, 0}}) {
    // The fraction times 60 gives the minutes: 0.75 · 60 = 45. The answer stops at 24:00, so 24.5
    // loses its half hour.
    std::int16_t hours = -1, minutes = -1;
    SplitDecimalHours(c.h, hours, minutes);
    EXPECT_EQ(hours, c.hours) << c.h;
    EXPECT_EQ(minutes, c.minutes) << c.h;
  }
  EXPECT_EQ(DecimalHoursOfTime(12, 30, 0, true), 12.5);
  // The last argument marks the afternoon. Hour 12 counts as 0 before the afternoon's 12 are
  // added, so 12:30 gives 12.5 or 0.5, and 3:15:36 gives 3 + 0.25 + 0.01 + 12 = 15.26.
  EXPECT_EQ(DecimalHoursOfTime(12, 30, 0, false), 0.5);
  EXPECT_EQ(DecimalHoursOfTime(3, 15, 36, true), 15.26);

  TLayOut layout;
  layout.decimals = 4;
  EXPECT_EQ(layout.DecimalsForScaleValue(48, true), 0);
  EXPECT_EQ(layout.DecimalsForScaleValue(0.5, true), 17);
  EXPECT_EQ(layout.DecimalsForScaleValue(2.5, true), 4);
  EXPECT_EQ(layout.DecimalsForScaleValue(2.5, false), 1);

  std::int16_t signs[2];
  const std::int16_t expected[6][2] = {{-1, 1}, {1, 1}, {-1, 1}, {-1, -1}, {-1, -1}, {-1, 1}};
  for (std::int16_t s = 1; s <= 6; ++s) {
    AxisSignsForOrientation(signs, s);
    EXPECT_EQ(signs[0], expected[s - 1][0]);
    EXPECT_EQ(signs[1], expected[s - 1][1]);
  }
}

TEST(PlaneGeometry, TheOriginPointOnTheCurrentPlane) {
  LayOutFixture fixture;
  TLayOut layout;
  layout.LayOutSetResolution({10, 10}, false);
  layout.LayOutSetZoomScale(1, false);  // 10 pixels a metre, no view: origin (0, 0)
  layout.LayOutSetSpace(1);             // first axis down the screen
  layout.originPoint[0] = 2;  // the origin point lies at the screen origin
  EXPECT_EQ(layout.LayOutCurrentPointOnPlane(), (RealPair{2, 0}));
}

}  // namespace

namespace {

TEST(PlaneGeometry, PreviewViewsFollowTheFlag) {
  auto* dialog = new fw::TView();
  dialog->IView(nullptr, {0, 0}, {100, 200});
  // SetPreviewViewsState gets only the dialog, so it has to reach these three children by their
  // identifiers.
  auto add = [&](fw::IDType id) {
    auto* v = new fw::TView();
    v->IView(dialog, {0, 0}, {10, 10});
    v->SetIdentifier(id);
    return v;
  };
  fw::TView* preview = add(fw::MakeID("Pres"));
  fw::TView* picture = add(fw::MakeID("VW15"));
  fw::TView* frame = add(fw::MakeID("PrFr"));
  for (bool flag : {true, false, true}) {
    SetPreviewViewsState(dialog, flag);
    EXPECT_EQ(preview->IsShown(), !flag);
    EXPECT_EQ(preview->IsViewEnabled(), !flag);
    EXPECT_EQ(picture->IsShown(), !flag);
    EXPECT_EQ(frame->IsShown(), flag);
    EXPECT_EQ(frame->IsViewEnabled(), flag);
  }
  SetPreviewViewsState(nullptr, true);  // no dialog: nothing
  dialog->Free();
}

TEST(PlaneGeometry, ThePrintAreaStartsAtTheRectanglesScreenCorner) {
  LayOutFixture fixture;
  // Port and scroll offsets are zero, so the print origin depends on the layout's mapping and the
  // page offsets alone. Declared before the layout, the view outlives the pointer the layout keeps
  // to it.
  struct PrintView : TLayOutView {
    Coord3 printOrigin{{-1, -1, -1}};
    int cleared = 0;
    tb::Point ViewSize() const override { return {100, 200}; }
    Coord3 ReferencePoint() const override { return {}; }
    void SetReferencePoint(const Coord3&) override {}
    tb::Point PortOrigin() const override { return {0, 0}; }
    bool HasSuperView() const override { return false; }
    tb::Point SuperViewSize() const override { return {0, 0}; }
    bool IsShownOnScreen() const override { return false; }
    void ApplySizeRules() override {}
    tb::Point ScrollTranslation() const override { return {0, 0}; }
    tb::Rect ViewBoundsInWindow() const override { return {0, 0, 100, 200}; }
    void FocusView() override {}
    void RestoreFocus() override {}
    bool HasScroller() const override { return false; }
    tb::Point ScrollerSize() const override { return {0, 0}; }
    void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
    void SetVerticalScroll(std::int32_t, bool) override {}
    void SetHorizontalScroll(std::int32_t, bool) override {}
    void InvalidateVisible() override {}
    void SetPrintOrigin(const Coord3& o) override {
      // Counting zero origins shows that the old origin is reset once before the new one is set.
      if (o[0] == 0 && o[1] == 0 && o[2] == 0) ++cleared;
      printOrigin = o;
    }
    tb::Point PageOffsets() const override { return {7, 11}; }
  } view;
  TLayOut layout;
  layout.LayOutSetResolution({10, 10}, false);
  layout.LayOutSetZoomScale(1, false);
  layout.LayOutSetPrintArea({0, 0, 1, 1});  // no view: nothing
  EXPECT_EQ(view.cleared, 0);
  layout.view = &view;
  layout.LayOutSetSpace(1);
  // World (first 1..2, second 3..4) lies on the screen at v 30..40 (the
  // first axis upwards from the centre row 50), h 130..140.
  layout.LayOutSetPrintArea({1, 3, 2, 4});
  EXPECT_EQ(view.cleared, 1);
  // The centre row is 50 and 2 metres up are 20 pixels, so the top edge is 50 - 20 = 30. The left
  // edge is the centre column 100 plus 3 · 10 = 130.
  EXPECT_NEAR(view.printOrigin[0], 30 + 7, 1e-12);    // first, with the first offset
  EXPECT_NEAR(view.printOrigin[1], 130 + 11, 1e-12);  // second, with the second
  EXPECT_EQ(view.printOrigin[2], 0);
}

}  // namespace

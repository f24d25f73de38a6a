// Line heads on polylines, arcs and splines (with a PNG sheet), curves in
// output mode and on the screen, and the table entries' byte orders.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "context_fixture.h"

namespace context_test {
namespace {

using Strokes = std::vector<Stroke>;

class HeadsCurvesTest : public ContextTest {};

TEST_F(HeadsCurvesTest, SheetOfAllEightHeadsOnPolylinesArcsAndSplines) {
  // Bigger heads for the sheet: 6 wide, 9 long.
  for (auto& e : heads_.entries) {
    e.width = 3;
    e.length = 5;
  }
  for (std::int16_t kind = 1; kind <= 8; ++kind) {
    const double top = 8 + (kind - 1) * 24;
    Apply(1, 1, 0, kind, kind);
    Polyline({{15, top}, {45, top + 10}, {70, top}});
    qd.DrawArc({top + 4, 88, top + 36, 120}, 280, 160, 0);
    PointListScope controls;
    for (const auto& [h, v] : std::vector<std::pair<double, double>>{
             {130, top}, {150, top + 16}, {170, top}, {190, top + 12}})
      AddPointToList(h, v);
    PointListBounds();
    qd.DrawSpline(controls.get(), 2, 0);
  }
  WritePng("context_heads.png");

  // Both ends of an open polyline carry a head; with the heads set to 0
  // only the line is left.
  Clear();
  Apply(1, 1, 0, 3, 3);
  Polyline({{40, 100}, {160, 100}});
  const std::size_t withHeads = MarkedPixels().size();
  EXPECT_TRUE(Marked(40, 95) && Marked(160, 95));
  Clear();
  Apply(1, 1);
  Polyline({{40, 100}, {160, 100}});
  EXPECT_LT(MarkedPixels().size(), withHeads);
}

TEST_F(HeadsCurvesTest, ClosedPathsGetNoHeadsAndMinusOneKeepsAHead) {
  const std::vector<std::pair<double, double>> square{
      {40, 40}, {160, 40}, {160, 160}, {40, 160}, {40, 40}};
  Apply(1, 1);
  Polyline(square);
  const PixelSet plain = MarkedPixels();
  Clear();
  Apply(1, 1, 0, 1, 5);
  Polyline(square);
  EXPECT_EQ(MarkedPixels(), plain);

  qd.SetLineHeads(2, 4);
  qd.SetLineHeads(-1, 3);
  EXPECT_EQ(qd.startHead, 2);
  EXPECT_EQ(qd.endHead, 3);
  qd.SetLineHeads(6, -1);
  EXPECT_EQ(qd.startHead, 6);
  EXPECT_EQ(qd.endHead, 3);
}

TEST_F(HeadsCurvesTest, AnOutlinedTriangleHeadRunsThroughItsCorners) {
  heads_.entries[1] = {2, 0, 0, 2, 3};
  Apply(1, 1, 0, 0, 2);
  qd.DrawSegmentWithHeads(60, 100, 100, 100);
  // The line, then the head's outline (100,100) (94,98) (94,102) in (h, v).
  ASSERT_EQ(recorder_.strokes.size(), 4u);
  EXPECT_EQ(recorder_.strokes[1], (Stroke{100, 100, 94, 98}));
  EXPECT_EQ(recorder_.strokes[2], (Stroke{94, 98, 94, 102}));
  EXPECT_EQ(recorder_.strokes[3], (Stroke{94, 102, 100, 100}));
  // The reach of the heads, in attribute units times the factor.
  EXPECT_NEAR(qd.LineHeadInsets(2, 0, 10), std::sqrt(13.0) * 10, 1e-5);
  EXPECT_EQ(qd.LineHeadInsets(0, -1, 10), 0);
}

TEST_F(HeadsCurvesTest, ArcsRunClockwiseFromTwelveAndPiesFromTheCentre) {
  qd.DrawArc({50, 50, 150, 150}, 0, 90, 0);
  ASSERT_FALSE(recorder_.strokes.empty());
  EXPECT_EQ(recorder_.strokes.front().h0, 100);
  EXPECT_EQ(recorder_.strokes.front().v0, 50);
  EXPECT_EQ(recorder_.strokes.back().h1, 150);
  EXPECT_EQ(recorder_.strokes.back().v1, 100);
  EXPECT_GT(recorder_.strokes[1].h1, 100);  // on towards 3 o'clock

  // A sweep of 450 is a full circle.
  Clear();
  qd.DrawArc({50, 50, 150, 150}, 0, 450, 0);
  EXPECT_EQ(recorder_.strokes.back().h1, 100);
  EXPECT_EQ(recorder_.strokes.back().v1, 50);
  // Once round: the steps (whole degrees, chords within half a pixel of the
  // curve) add up to 360 degrees, each end on the circle.
  double turned = 0;
  for (const auto& s : recorder_.strokes) {
    const double a0 = std::atan2(s.h0 - 100.0, 100.0 - s.v0);
    const double a1 = std::atan2(s.h1 - 100.0, 100.0 - s.v1);
    double d = (a1 - a0) * 180 / std::numbers::pi;
    if (d < 0) d += 360;
    EXPECT_LE(d, 30.5);
    turned += d;
    EXPECT_NEAR(std::hypot(s.h1 - 100.0, s.v1 - 100.0), 50, 0.75);
  }
  EXPECT_NEAR(turned, 360, 1);

  Clear();
  qd.DrawArc({50, 50, 150, 150}, 0, 90, 1);
  ASSERT_EQ(recorder_.polygons.size(), 1u);
  EXPECT_EQ(recorder_.polygons[0].front(), (tb::Point{100, 100}));
  EXPECT_EQ(recorder_.polygons[0].back(), (tb::Point{100, 100}));
  EXPECT_TRUE(Marked(110, 90));
  EXPECT_FALSE(Marked(90, 110));
}

// The start head stands on the arc's first point and the end head on its
// last, each with its tip there and its base back on the arc, whichever way
// the arc turns. Heads of 4 by 6: the solid arrow's base is 12 from its tip.
TEST_F(HeadsCurvesTest, ArcHeadsStandOnTheirOwnEndsPointingAwayFromTheArc) {
  struct Case {
    const char* name;
    double sweep;
    bool startHead;
    tb::Point tip, base;  // (v, h)
  };
  const Case cases[] = {
      {"clockwise, start at 12", 90, true, {50, 100}, {50, 112}},
      {"clockwise, end at 3", 90, false, {100, 150}, {88, 150}},
      {"anticlockwise, start at 12", -90, true, {50, 100}, {50, 88}},
      {"anticlockwise, end at 9", -90, false, {100, 50}, {88, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    Apply(1, 1, 0, c.startHead ? 1 : 0, c.startHead ? 0 : 1);
    qd.DrawArc({50, 50, 150, 150}, 0, c.sweep, 0);
    ASSERT_EQ(recorder_.polygons.size(), 1u);
    const std::vector<tb::Point>& arrow = recorder_.polygons[0];
    ASSERT_EQ(arrow.size(), 4u);
    EXPECT_EQ(arrow.front(), c.tip);
    EXPECT_EQ(arrow.back(), c.tip);
    EXPECT_EQ((tb::Point{std::int16_t((arrow[1].v + arrow[2].v) / 2),
                         std::int16_t((arrow[1].h + arrow[2].h) / 2)}),
              c.base);
  }
}

TEST_F(HeadsCurvesTest, OvalsAreToolboxOvalsOnlyWhenSolidFramedAndInsideInOutputMode) {
  const struct {
    const char* what;
    bool output;
    std::int16_t type;
    PixelRect r;
    int ovals;
    std::size_t strokes;
  } cases[] = {
      {"screen", false, 1, {40, 40, 160, 160}, 0, 360},
      {"output, solid, inside", true, 1, {40, 40, 160, 160}, 1, 0},
      {"output, dashed", true, 2, {40, 40, 160, 160}, 0, 0},
      {"output, crossing the clip", true, 1, {-40, 40, 160, 160}, 0, 0},
  };
  for (const auto& c : cases) {
    Clear();
    OutputStateScope output(OutputModeFlag, c.output);
    Apply(1, c.type);
    PixelRect r = c.r;
    qd.DrawOvalInRect(r, 0);
    EXPECT_EQ(recorder_.ovals, c.ovals) << c.what;
    if (c.ovals == 0) {
      EXPECT_FALSE(recorder_.strokes.empty()) << c.what;
    }
    if (c.strokes) {
      EXPECT_EQ(recorder_.strokes.size(), c.strokes) << c.what;
    }
  }
  // A framed ellipse is an open path of 361 points: its heads show at the
  // 0-degree point.
  Clear();
  Apply(1, 1, 0, 3, 0);
  qd.DrawEllipse({100, 100}, {0, 50}, {30, 0}, 0);
  EXPECT_TRUE(Marked(150, 96));
  // A rounded rectangle with corners larger than itself uses its own size.
  Clear();
  PixelRect rr{60, 60, 100, 140};
  qd.DrawRoundRect(rr, 500, 500, 0);
  EXPECT_FALSE(MarkedPixels().empty());
  EXPECT_FALSE(Marked(60, 60));
}

TEST_F(HeadsCurvesTest, ScreenCurvesTakeTheChordsTheirSizeNeeds) {
  // The chord of a circle of radius r in n chords bows r (1 - cos(pi / n))
  // away from it: on the screen that stays a fraction of a pixel at every
  // size, while small curves take far fewer than 360 chords. Output takes
  // all 360 at any size.
  for (double r : {2.0, 5.0, 7.5, 8.0, 12.0, 20.0, 60.0, 200.0, 1000.0}) {
    const double perimeter = 2 * std::numbers::pi * r;
    const int n = CurveChordCount(perimeter);
    EXPECT_LE(r * (1 - std::cos(std::numbers::pi / n)), 0.3) << r;
    EXPECT_GE(n, 12) << r;
    if (r <= 20) {
      EXPECT_LE(n, 40) << r;
    }
    OutputStateScope output(OutputModeFlag, true);
    EXPECT_EQ(CurveChordCount(perimeter), 360) << r;
  }
  EXPECT_EQ(CurveChordCount(std::nan("")), 360);

  // Drawn, every pixel of the few chords stays within a pixel of the true
  // circle, as every pixel of the fine 360-point reference does (whole-pixel
  // ends and line walks alone take a pixel up to about 0.94 away).
  auto farthest = [&](double cx, double cy, double r) {
    double worst = 0;
    for (const auto& [h, v] : MarkedPixels())
      worst = std::max(worst, std::fabs(std::hypot(h - cx, v - cy) - r));
    return worst;
  };
  Apply(1, 1);
  for (double d : {10.0, 17.0, 25.0, 40.0, 120.0}) {
    const double top = 30.25, left = 40.5, cx = left + d / 2, cy = top + d / 2;
    PixelRect fine{top, left, top + d, left + d};
    Clear();
    qd.DrawOvalInRect(fine, 0);
    EXPECT_LT(farthest(cx, cy, d / 2), 1.0) << d;
    PixelRect coarse{top, left, top + d, left + d};
    Clear();
    qd.DrawOvalInRect(coarse, 0, CurveChordCount(std::numbers::pi * d));
    EXPECT_LT(recorder_.strokes.size(), 360u) << d;
    EXPECT_LT(farthest(cx, cy, d / 2), 1.0) << d;
  }
  // An ellipse is closed exactly whatever its chords: no heads at its seam.
  Clear();
  Apply(1, 1, 0, 3, 3);
  qd.DrawEllipse({100, 100}, {0, 50}, {30, 0}, 0, 37);
  EXPECT_FALSE(Marked(150, 96));
}

TEST_F(HeadsCurvesTest, ScreenRoundedCornersTakeTheChordsTheirSizeNeeds) {
  // Each corner takes a quarter of the chords its oval needs: far fewer
  // strokes than whole degrees, and every pixel of the top left corner
  // within a pixel of its circle.
  Apply(1, 1);
  for (double d : {4.0, 10.0, 24.0, 60.0}) {
    PixelRect r{30, 40, 130, 200};
    Clear();
    qd.DrawRoundRect(r, d, d, 0);
    EXPECT_LT(recorder_.strokes.size(), 100u) << d;
    const double cx = 40 + d / 2, cy = 30 + d / 2;
    double worst = 0;
    int inCorner = 0;
    for (const auto& [h, v] : MarkedPixels()) {
      if (h >= cx || v >= cy) continue;
      ++inCorner;
      worst = std::max(worst, std::fabs(std::hypot(h - cx, v - cy) - d / 2));
    }
    EXPECT_GT(inCorner, 0) << d;
    EXPECT_LT(worst, 1.0) << d;
  }
}

TEST_F(HeadsCurvesTest, SplinesEndOnTheirEndPointsAndSampleByLength) {
  // One piece of length estimate 100, step 2: t = 0, 0.02 ... 0.98, then
  // the end point; its start is kept twice (two points may be equal).
  PointListScope controls;
  AddPointToList(10, 100);
  AddPointToList(60, 100);
  AddPointToList(110, 100);
  PointListBounds();
  qd.DrawSpline(controls.get(), 2, 0);
  EXPECT_EQ(recorder_.strokes.size(), 51u);
  EXPECT_EQ(recorder_.strokes.front().h0, 10);
  EXPECT_EQ(recorder_.strokes.back().h1, 110);

  // Open splines start at P0 and end at P3; closed ones pass through the
  // midpoints of their edges.
  Clear();
  PointListScope open;
  for (const auto& [h, v] :
       std::vector<std::pair<double, double>>{{20, 20}, {60, 180}, {140, 20}, {180, 170}})
    AddPointToList(h, v);
  PointListBounds();
  qd.DrawSpline(open.get(), 2, 0);
  EXPECT_EQ(recorder_.strokes.front().h0, 20);
  EXPECT_EQ(recorder_.strokes.front().v0, 20);
  EXPECT_EQ(recorder_.strokes.back().h1, 180);
  EXPECT_EQ(recorder_.strokes.back().v1, 170);
  EXPECT_NEAR(QuadraticPieceLength({0, 0}, {0, 50}, {0, 100}), 100, 1e-9);
}

// Big-endian bytes written by hand, and what they are in memory.
TEST(StoredEntries, SwappedEntriesAreTheNativeBytes) {
  auto be16 = [](std::vector<std::uint8_t>& b, std::int16_t v) {
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  };
  auto be32 = [](std::vector<std::uint8_t>& b, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(u >> s));
  };
  {
    std::vector<std::uint8_t> b;
    be16(b, 7);
    for (float f : {1.5f, -2.25f, 0.003f, 1e6f}) be32(b, f);
    ASSERT_EQ(b.size(), 18u);
    LineHeadEntry e;
    std::memcpy(&e, b.data(), 18);
    SwapLineHeadEntry(&e);
    EXPECT_EQ(+e.kind, 7);
    EXPECT_EQ(+e.pixelWidth, 1.5f);
    EXPECT_EQ(+e.pixelLength, -2.25f);
    EXPECT_EQ(+e.width, 0.003f);
    EXPECT_EQ(+e.length, 1e6f);
  }
  {
    std::vector<std::uint8_t> b;
    be16(b, 4);
    for (int i = 0; i < 9; ++i) be32(b, 0.001f * (i + 1));
    ASSERT_EQ(b.size(), 38u);
    LineTypeEntry e;
    std::memcpy(&e, b.data(), 38);
    SwapLineTypeEntry(&e);
    EXPECT_EQ(+e.count, 4);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(+e.lengths[i], 0.001f * (i + 1)) << i;
  }
  {
    std::vector<std::uint8_t> b;
    be16(b, 2);
    be16(b, -3);
    be16(b, 300);
    for (float f : {0.5f, 0.25f, 0.125f, -45.0f}) be32(b, f);
    ASSERT_EQ(b.size(), 22u);
    HatchFamily f;
    std::memcpy(&f, b.data(), 22);
    SwapHatchFamily(&f);
    EXPECT_TRUE(HatchFamiliesEqual(f, HatchFamily{2, -3, 300, 0.5f, 0.25f, 0.125f, -45.0f}));
    // Swapping twice gives the stored bytes back.
    SwapHatchFamily(&f);
    EXPECT_EQ(std::memcmp(&f, b.data(), 22), 0);
  }
}

TEST(StoredEntries, HatchRecordsCompareFamilyByFamily) {
  HatchEntry a{};
  for (int i = 0; i < 4; ++i) a.families[i] = {1, 1, 1, 0, 0, float(i + 1), float(10 * i)};
  HatchEntry b = a;
  EXPECT_TRUE(HatchRecordsEqual(a, b));
  b.families[3].angle = 31;
  EXPECT_FALSE(HatchRecordsEqual(a, b));
  b = a;
  b.families[0].lineWeight = 2;
  EXPECT_FALSE(HatchRecordsEqual(a, b));
  HatchFamily cleared = a.families[2];
  ClearHatchFamily(&cleared);
  EXPECT_TRUE(HatchFamiliesEqual(cleared, HatchFamily{}));
}

}  // namespace
}  // namespace context_test

namespace context_test {
namespace {

TEST_F(HeadsCurvesTest, SheetOfCurvesAndFills) {
  Apply(1, 1);
  qd.DrawArc({10, 10, 60, 60}, 0, 90, 0);
  qd.DrawArc({10, 70, 60, 120}, 45, 270, 1);
  PixelRect oval{10, 130, 50, 190};
  qd.DrawOvalInRect(oval, 2);
  PixelRect rounded{70, 10, 110, 70};
  qd.DrawRoundRect(rounded, 16, 12, 0);
  qd.DrawEllipse({90, 110}, {-10, 30}, {15, 5}, 0);
  qd.DrawEllipticArc({90, 170}, {0, 25}, {18, 0}, 0, 200, 0);
  Apply(2, 2);
  PointListScope controls;
  for (const auto& [h, v] : std::vector<std::pair<double, double>>{
           {10, 190}, {40, 130}, {80, 190}, {110, 130}, {140, 185}})
    AddPointToList(h, v);
  PointListBounds();
  qd.DrawSpline(controls.get(), 2, 0);
  Apply(1, 1);
  qd.DrawRectPath({130, 150, 190, 195}, 257);
  WritePng("context_curves.png");
  EXPECT_TRUE(Marked(10 + 25, 10));  // the arc starts at 12 o'clock
}

}  // namespace
}  // namespace context_test

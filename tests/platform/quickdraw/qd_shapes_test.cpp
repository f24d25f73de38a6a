// Shapes: arcs and angles, round rects, polygons, erase/fill sources, rect
// arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/scan_convert.h"
#include "qd_test_support.h"

namespace tb {
namespace {

using testing::PixelSet;
using testing::RectsSet;
using testing::World;

// Draws shapes into small Worlds and compares the marked pixels with rectangles, with another
// shape, or with rules about where they may lie. Making a World also makes it the target of the
// drawing calls after it, so tests that compare two pictures save the first as a PixelSet or open
// a second World. Rect literals run top, left, bottom, right and Point literals v, h, while pixel
// sets and RectsSet put h first. The last test bypasses ports and compares the scan-line wedge
// with an angle computed for each pixel.
TEST(Arcs, QuarterFromNoonCoversTheUpperRightQuadrant) {
  World w(40, 40);
  Rect r{0, 0, 40, 40};
  PaintArc(&r, 0, 90);
  PixelSet arc = w.Marked();
  ASSERT_FALSE(arc.empty());
  for (auto [h, v] : arc) EXPECT_TRUE(h >= 20 && v < 20) << h << "," << v;
  // The whole quadrant of the disc is there.
  World full(40, 40);
  PaintOval(&r);
  // The loop above shows nothing lies outside the quadrant; this one shows nothing inside it is
  // missing.
  for (auto [h, v] : full.Marked())
    if (h >= 20 && v < 20) {
      EXPECT_TRUE(arc.count({h, v})) << h << "," << v;
    }
}

TEST(Arcs, QuadrantsByStartAndSign) {
  struct Case {
    std::int16_t start, arc;
    bool right, top;  // which quadrant the wedge fills
  };
  // Angles run clockwise from the top. A negative arc sweeps back, so 0 with -90 fills the upper
  // left like 270 with 90, and starts outside a turn wrap: -90 acts as 270, 450 as 90.
  const Case cases[] = {{0, 90, true, true},    {90, 90, true, false}, {180, 90, false, false},
                        {270, 90, false, true}, {0, -90, false, true}, {-90, 90, false, true},
                        {450, 90, true, false}};
  for (const auto& c : cases) {
    World w(40, 20);
    Rect r{0, 0, 20, 40};  // wider than high: angles follow the rect's shape
    PaintArc(&r, c.start, c.arc);
    PixelSet s = w.Marked();
    // An empty set would pass the loop below without checking anything.
    ASSERT_FALSE(s.empty());
    for (auto [h, v] : s) {
      EXPECT_EQ(h >= 20, c.right) << c.start << "/" << c.arc << " at " << h << "," << v;
      EXPECT_EQ(v < 10, c.top) << c.start << "/" << c.arc << " at " << h << "," << v;
    }
  }
}

TEST(Arcs, FullCircleEqualsOvalAndFrameArcIsThin) {
  World a(30, 30);
  Rect r{2, 2, 28, 28};
  // With a full sweep the start angle must make no difference.
  PaintArc(&r, 45, 360);
  PixelSet arc = a.Marked();
  World b(30, 30);
  PaintOval(&r);
  EXPECT_EQ(arc, b.Marked());
  World c(30, 30);
  FrameArc(&r, 0, 90);
  PixelSet frame = c.Marked();
  EXPECT_FALSE(frame.empty());
  // About 7 pixels from the centre at (15, 15), where the radius is 13.
  EXPECT_FALSE(frame.count({20, 10}));  // inside the wedge but off the rim
  for (auto [h, v] : frame) EXPECT_TRUE(h >= 15 && v < 15);
}

TEST(Angles, PtToAngle) {
  struct Case {
    Rect r;
    Point pt;
    std::int16_t angle;
  };
  // Angles are stretched with the rect, so its corner is at 45 whatever its shape. In the 50 by
  // 200 rect the true direction of that corner would be about 76 degrees. The centre has no
  // direction and gives 0.
  const Case cases[] = {
      {{0, 0, 100, 100}, {0, 50}, 0},     {{0, 0, 100, 100}, {50, 100}, 90},
      {{0, 0, 100, 100}, {100, 50}, 180}, {{0, 0, 100, 100}, {50, 0}, 270},
      {{0, 0, 100, 100}, {0, 100}, 45},   {{0, 0, 50, 200}, {0, 200}, 45},  // proportions
      {{0, 0, 100, 100}, {50, 50}, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, so a call that writes nothing fails.
    std::int16_t a = -1;
    PtToAngle(&c.r, c.pt, &a);
    EXPECT_EQ(a, c.angle) << c.pt.h << "," << c.pt.v;
  }
}

TEST(Shapes, RoundRectCornersAndSymmetry) {
  World w(30, 30);
  Rect r{0, 0, 20, 30};
  PaintRoundRect(&r, 10, 10);
  PixelSet s = w.Marked();
  EXPECT_FALSE(s.count({0, 0}));
  EXPECT_FALSE(s.count({29, 19}));
  EXPECT_TRUE(s.count({15, 0}));
  EXPECT_TRUE(s.count({0, 10}));
  for (auto [h, v] : s) {
    // Mirror images in a shape 30 wide and 20 high: column h pairs with 29 - h, row v with 19 - v.
    EXPECT_TRUE(s.count({29 - h, v}));
    EXPECT_TRUE(s.count({h, 19 - v}));
  }
  // Corners of 0 are a plain rect.
  World plain(30, 30);
  PaintRoundRect(&r, 0, 0);
  EXPECT_EQ(plain.Marked(), RectsSet({{0, 0, 30, 20}}));
}

TEST(Shapes, EraseFillAndColours) {
  World w(10, 10);
  Rect all{0, 0, 10, 10};
  PaintRect(&all);
  EXPECT_EQ(w.Marked().size(), 100u);
  const RGBColor grey{0x8888, 0x8888, 0x8888};
  RGBBackColor(&grey);
  Rect part{0, 0, 5, 10};
  EraseRect(&part);
  EXPECT_EQ(w.Color(3, 3), (RGBColor{0x8888, 0x8888, 0x8888}));
  // Fill uses its own pattern and leaves the pen alone.
  BackColor(whiteColor);
  FillRect(&all, &kGrayPat);
  EXPECT_EQ(w.Marked().size(), 50u);
  PenState pen;
  GetPenState(&pen);
  EXPECT_EQ(pen.pnPat, kBlackPat);
  // A colour pixel pattern fills in its colour.
  PixPatHandle pp = NewPixPat();
  const RGBColor red{0xFFFF, 0, 0};
  MakeRGBPat(pp, &red);
  FillCOval(&all, pp);
  EXPECT_EQ(w.Color(5, 5), red);
  DisposePixPat(pp);
}

TEST(Shapes, ClipAndVisibleRegionsLimitDrawing) {
  World w(20, 20);
  Rect clip{0, 0, 10, 10};
  ClipRect(&clip);
  Rect all{0, 0, 20, 20};
  PaintRect(&all);
  EXPECT_EQ(w.Marked(), RectsSet({{0, 0, 10, 10}}));
  // A non-rectangular clip.
  RgnHandle rgn = NewRgn(), other = NewRgn();
  SetRectRgn(rgn, 0, 0, 20, 2);
  SetRectRgn(other, 0, 0, 2, 20);
  // The output is also an input. The union is an L along the top and left edges, which a clip box
  // alone could not express.
  UnionRgn(rgn, other, rgn);
  ClipRect(&all);
  EraseRect(&all);
  SetClip(rgn);
  PaintRect(&all);
  EXPECT_EQ(w.Marked(), RectsSet({{0, 0, 20, 2}, {0, 0, 2, 20}}));
  RgnHandle got = NewRgn();
  GetClip(got);
  EXPECT_TRUE(EqualRgn(got, rgn));
  DisposeRgn(rgn);
  DisposeRgn(other);
  DisposeRgn(got);
}

TEST(Shapes, OriginMovesLocalCoordinates) {
  World w(20, 20);
  // Takes h before v, so the port's top becomes 50 and its left 100.
  SetOrigin(100, 50);
  EXPECT_EQ(w.port()->portRect, (Rect{50, 100, 70, 120}));
  Rect r{50, 100, 52, 103};
  PaintRect(&r);
  // Marked() reads in local coordinates: the pixels are the world's first ones.
  EXPECT_EQ(w.Marked(), RectsSet({{100, 50, 103, 52}}));
  EXPECT_FALSE(w.IsWhite(100, 50));
  // Reads the pixel map directly, where the origin plays no part, to show that local (100, 50) is
  // stored at (0, 0).
  EXPECT_EQ(ReadPixelValue(w.map(), w.base(), 0, 0), 0u);  // black at pixel (0, 0)
  Point p{51, 101};
  LocalToGlobal(&p);
  // Subtracts the origin: v 51 - 50 and h 101 - 100.
  EXPECT_EQ(p, (Point{1, 1}));
  GlobalToLocal(&p);
  EXPECT_EQ(p, (Point{51, 101}));
  SetOrigin(0, 0);
}

TEST(Polygons, RecordingOffsetAndFill) {
  World w(30, 30);
  PolyHandle poly = OpenPoly();
  MoveTo(2, 2);
  LineTo(12, 2);
  LineTo(12, 8);
  LineTo(2, 8);
  LineTo(2, 2);
  ClosePoly();
  EXPECT_TRUE(w.Marked().empty());  // recording does not draw
  // One point from MoveTo and four from LineTo; the closing point is stored although it repeats
  // the first.
  ASSERT_EQ(PolyPointCount(poly), 5);
  const auto* rec = DerefAs<Polygon>(poly);
  EXPECT_EQ(rec->polySize, 10 + 4 * 5);
  EXPECT_EQ(rec->polyBBox, (Rect{2, 2, 8, 12}));
  OffsetPoly(poly, 3, 4);
  // Moved by 3 across and 4 down. The handle is dereferenced again because its block may have
  // moved since rec was taken.
  EXPECT_EQ(DerefAs<Polygon>(poly)->polyBBox, (Rect{6, 5, 12, 15}));
  PaintPoly(poly);
  EXPECT_EQ(w.Marked(), RectsSet({{5, 6, 15, 12}}));
  KillPoly(poly);
}

TEST(Polygons, DamagedPolygonsDrawNothing) {
  World w(20, 20);
  struct Case {
    const char* name;
    std::int16_t sizeWord;
    Size blockSize;
  };
  // A 30-byte block holds a 10-byte header and five 4-byte points. A size of 28 leaves 18 bytes
  // for points, which is not a multiple of 4. In the last case the size word is acceptable but the
  // block ends inside the header.
  const Case cases[] = {{"size below the header", 6, 30},
                        {"size past the block", 50, 30},
                        {"size not 10 + 4n", 28, 30},
                        {"block shorter than a header", 10, 6}};
  for (const auto& c : cases) {
    Handle h = NewHandleClear(c.blockSize);
    // Apart from the size word this is a good 20 by 20 square, so a check that let it through
    // would fill the whole World.
    std::int16_t words[15] = {c.sizeWord, 0, 0, 20, 20, 0, 0, 0, 20, 20, 20, 20, 0, 0, 0};
    // The last case has a 6-byte block, so the copy must stop at the block's size.
    std::memcpy(Deref(h), words, std::min<std::size_t>(sizeof words, c.blockSize));
    EXPECT_EQ(PolyPointCount(h), -1) << c.name;
    PaintPoly(h);
    FramePoly(h);
    EXPECT_TRUE(w.Marked().empty()) << c.name;
    RgnHandle r = NewRgn();
    PolyToRgn(h, r);
    EXPECT_EQ(QDError(), kParamErr) << c.name;
    EXPECT_TRUE(EmptyRgn(r));
    DisposeRgn(r);
    DisposeHandle(h);
  }
}

TEST(RectArithmetic, Table) {
  Rect a{0, 0, 10, 10}, b{5, 5, 15, 20}, out;
  EXPECT_TRUE(SectRect(&a, &b, &out));
  EXPECT_EQ(out, (Rect{5, 5, 10, 10}));
  Rect far{20, 20, 30, 30};
  EXPECT_FALSE(SectRect(&a, &far, &out));
  // Without an overlap the output is zeroed, not left with the earlier result.
  EXPECT_EQ(out, Rect{});
  UnionRect(&a, &b, &out);
  EXPECT_EQ(out, (Rect{0, 0, 15, 20}));
  Rect c = a;
  OffsetRect(&c, 3, -2);
  EXPECT_EQ(c, (Rect{-2, 3, 8, 13}));
  c = a;
  InsetRect(&c, 2, 3);
  EXPECT_EQ(c, (Rect{3, 2, 7, 8}));
  // The rect is only 6 wide and 4 high by now, so taking 5 off each side turns it inside out, and
  // the result is the zero rect.
  InsetRect(&c, 5, 5);
  EXPECT_EQ(c, Rect{});  // emptied
  EXPECT_TRUE(EmptyRect(&c));
  EXPECT_TRUE(PtInRect(Point{0, 0}, &a));
  EXPECT_FALSE(PtInRect(Point{10, 5}, &a));  // bottom edge is outside
  EXPECT_FALSE(PtInRect(Point{5, 10}, &a));  // right edge is outside
  // The corners come in mixed order: v is sorted to 3..9 and h to 2..7.
  Pt2Rect(Point{9, 2}, Point{3, 7}, &out);
  EXPECT_EQ(out, (Rect{3, 2, 9, 7}));
  EXPECT_TRUE(EqualRect(&a, &a));
  EXPECT_FALSE(EqualRect(&a, &b));
}

// The wedge worked out scan line by scan line holds exactly the pixels whose
// centres lie within the angles, as testing every pixel finds them: random
// ovals (wide, tall, odd and even sizes) and angles of either sign.
TEST(Arcs, WedgeByScanLineHoldsThePixelsWithinTheAngles) {
  // A fixed seed repeats the same 300 cases on each run, so a reported case number can be found
  // again.
  std::mt19937 rng(7);
  for (int n = 0; n < 300; ++n) {
    auto pick = [&](int lo, int hi) {
      // Both ends are included, hence the + 1; sizes picked from 1 up never give an empty rect.
      return lo + static_cast<int>(rng() % unsigned(hi - lo + 1));
    };
    const std::int16_t left = static_cast<std::int16_t>(pick(-20, 20));
    const std::int16_t top = static_cast<std::int16_t>(pick(-20, 20));
    const Rect r{top, left, static_cast<std::int16_t>(top + pick(1, 70)),
                 static_cast<std::int16_t>(left + pick(1, 70))};
    const int start = pick(-400, 400), arc = pick(-370, 370);
    const RegionShape oval = OvalShape(r);
    const RegionShape wedge = WedgeOf(oval, r, start, arc);
    // Pixel by pixel, from the angle of each centre.
    int s = start, a = arc;
    // Turns a backward sweep into a forward one from its other end: start 30 with arc -90 becomes
    // start -60 with arc 90.
    if (a < 0) {
      s += a;
      a = -a;
    }
    s %= 360;
    // The remainder keeps the sign of the dividend in C++, so -60 stays -60 and becomes 300 here.
    if (s < 0) s += 360;
    const double w = r.right - r.left, h = r.bottom - r.top;
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    // Shrinks the longer axis so that the oval becomes a circle before angles are taken: 60 wide
    // and 20 high gives sx = 1/3 and sy = 1.
    const double sx = w > h ? h / w : 1, sy = w > h ? 1 : w / h;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        bool expected = false;
        if (oval.Contains(x, y) && arc != 0) {
          // Passing x first and y negated puts 0 at the top and runs clockwise, since v grows
          // downwards. The 0.5 moves to the pixel's centre.
          double deg = std::atan2((x + 0.5 - cx) * sx, -(y + 0.5 - cy) * sy) * 180.0 / M_PI;
          if (deg < 0) deg += 360.0;
          double rel = deg - s;
          // Carries the wedge across the top: with s = 300 a pixel at 10 degrees gives -290, then
          // 70, which lies inside an arc of 90.
          if (rel < 0) rel += 360.0;
          // The starting edge belongs to the wedge and the ending edge does not; a full turn or
          // more takes the whole oval.
          expected = a >= 360 || rel < a;
        }
        ASSERT_EQ(wedge.Contains(x, y), expected)
            << "case " << n << " pixel " << x << "," << y << " start " << start << " arc " << arc;
      }
    }
  }
}

}  // namespace
}  // namespace tb

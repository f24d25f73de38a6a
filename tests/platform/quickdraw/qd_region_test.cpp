// Regions: set operations against brute-force pixel sets, the block format
// and its checks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/regions.h"
#include "qd_test_support.h"

namespace tb {
namespace {

using testing::PixelSet;
using testing::World;

constexpr int kArea = 40;  // shapes stay inside (-4, -4) .. (44, 44)

// The pixels of a region, by asking PtInRgn of every pixel around the area.
PixelSet Pixels(RgnHandle rgn) {
  PixelSet s;
  for (int v = -8; v < kArea + 8; ++v)
    for (int h = -8; h < kArea + 8; ++h)
      if (PtInRgn(Point{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)}, rgn))
        s.insert({h, v});
  return s;
}

// A region owned by the test.
struct Rgn {
  RgnHandle h = NewRgn();
  ~Rgn() { DisposeRgn(h); }
  operator RgnHandle() const { return h; }  // NOLINT
};

// Brute-force even-odd test of a pixel centre against a polygon.
bool InPolygon(const std::vector<Point>& pts, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    double yi = pts[i].v, yj = pts[j].v, xi = pts[i].h, xj = pts[j].h;
    if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi)) in = !in;
  }
  return in;
}

PolyHandle MakePoly(const std::vector<Point>& pts) {
  PolyHandle poly = OpenPoly();
  MoveTo(pts[0].h, pts[0].v);
  for (std::size_t i = 1; i < pts.size(); ++i) LineTo(pts[i].h, pts[i].v);
  LineTo(pts[0].h, pts[0].v);
  ClosePoly();
  return poly;
}

// A random shape as a region and its pixel set: a rect, or a polygon of
// 3-7 points.
void RandomShape(std::mt19937& rng, RgnHandle rgn, PixelSet* set) {
  std::uniform_int_distribution<int> coord(-4, kArea + 4);
  set->clear();
  if (rng() % 2) {
    int l = coord(rng), r = coord(rng), t = coord(rng), b = coord(rng);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    SetRectRgn(rgn, l, t, r, b);
    for (int v = t; v < b; ++v)
      for (int h = l; h < r; ++h) set->insert({h, v});
    return;
  }
  std::vector<Point> pts(3 + rng() % 5);
  for (auto& p : pts)
    p = Point{static_cast<std::int16_t>(coord(rng)), static_cast<std::int16_t>(coord(rng))};
  PolyHandle poly = MakePoly(pts);
  PolyToRgn(poly, rgn);
  KillPoly(poly);
  for (int v = -8; v < kArea + 8; ++v)
    for (int h = -8; h < kArea + 8; ++h)
      if (InPolygon(pts, h + 0.5, v + 0.5)) set->insert({h, v});
}

TEST(Regions, SetOperationsAgreeWithPixelSets) {
  World w(8, 8);  // a current port for polygon recording
  std::mt19937 rng(12345);
  Rgn a, b, out;
  PixelSet sa, sb;
  for (int round = 0; round < 80; ++round) {
    RandomShape(rng, a, &sa);
    RandomShape(rng, b, &sb);
    ASSERT_EQ(Pixels(a), sa) << "shape a, round " << round;
    ASSERT_EQ(Pixels(b), sb) << "shape b, round " << round;
    struct Case {
      void (*op)(RgnHandle, RgnHandle, RgnHandle);
      bool (*keep)(bool, bool);
      const char* name;
    };
    const Case cases[] = {
        {&UnionRgn, [](bool x, bool y) { return x || y; }, "union"},
        {&SectRgn, [](bool x, bool y) { return x && y; }, "sect"},
        {&DiffRgn, [](bool x, bool y) { return x && !y; }, "diff"},
        {&XorRgn, [](bool x, bool y) { return x != y; }, "xor"},
    };
    for (const auto& c : cases) {
      c.op(a, b, out);
      ASSERT_EQ(QDError(), 0);
      PixelSet expected;
      for (int v = -8; v < kArea + 8; ++v)
        for (int h = -8; h < kArea + 8; ++h)
          if (c.keep(sa.count({h, v}), sb.count({h, v}))) expected.insert({h, v});
      ASSERT_EQ(Pixels(out), expected) << c.name << ", round " << round;
      // The box is the bounds of the pixels; empty and rectangular results
      // have the 10-byte form.
      Rect box = GetRegionBounds(out);
      if (expected.empty()) {
        EXPECT_TRUE(EmptyRgn(out));
        EXPECT_EQ(box, Rect{});
        EXPECT_EQ(GetRegionSize(out), 10);
      } else {
        int l = 1000, t = 1000, r = -1000, bt = -1000;
        for (auto [h, v] : expected) {
          l = std::min(l, h);
          r = std::max(r, h + 1);
          t = std::min(t, v);
          bt = std::max(bt, v + 1);
        }
        EXPECT_EQ(box, (Rect{static_cast<std::int16_t>(t), static_cast<std::int16_t>(l),
                             static_cast<std::int16_t>(bt), static_cast<std::int16_t>(r)}));
        bool rectangular = static_cast<int>(expected.size()) == (r - l) * (bt - t);
        EXPECT_EQ(GetRegionSize(out) == 10, rectangular);
        EXPECT_EQ(GetHandleSize(out), GetRegionSize(out));
        EXPECT_TRUE(RectInRgn(&box, out));
      }
    }
  }
}

TEST(Regions, OffsetAndInsetMatchShiftedAndErodedPixels) {
  World w(8, 8);
  std::mt19937 rng(777);
  Rgn r, copy;
  PixelSet s;
  for (int round = 0; round < 15; ++round) {
    RandomShape(rng, r, &s);
    CopyRgn(r, copy);
    EXPECT_TRUE(EqualRgn(r, copy));
    OffsetRgn(copy, 3, -2);
    PixelSet shifted;
    for (auto [h, v] : s) shifted.insert({h + 3, v - 2});
    EXPECT_EQ(Pixels(copy), shifted);

    for (int d : {1, 2, -1, -2}) {
      CopyRgn(r, copy);
      InsetRgn(copy, d, d);
      PixelSet expected;
      for (int v = -12; v < kArea + 12; ++v)
        for (int h = -12; h < kArea + 12; ++h) {
          // Inset keeps a pixel whose whole (2d+1)-square lies inside;
          // outset adds a pixel whose square meets the region.
          int n = std::abs(d);
          bool all = true, any = false;
          for (int dv = -n; dv <= n; ++dv)
            for (int dh = -n; dh <= n; ++dh) {
              bool in = s.count({h + dh, v + dv}) > 0;
              all = all && in;
              any = any || in;
            }
          if (d > 0 ? all : any) expected.insert({h, v});
        }
      PixelSet got;
      for (int v = -12; v < kArea + 12; ++v)
        for (int h = -12; h < kArea + 12; ++h)
          if (PtInRgn(Point{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)}, copy))
            got.insert({h, v});
      ASSERT_EQ(got, expected) << "inset " << d << " round " << round;
    }
  }
}

TEST(Regions, SizeWordAndLayout) {
  Rgn r;
  EXPECT_EQ(GetRegionSize(r), 10);
  EXPECT_TRUE(EmptyRgn(r));
  SetRectRgn(r, 5, 6, 20, 30);
  EXPECT_EQ(GetRegionSize(r), 10);
  EXPECT_EQ(GetRegionBounds(r), (Rect{6, 5, 30, 20}));
  // An inverted rect is empty.
  SetRectRgn(r, 20, 6, 5, 30);
  EXPECT_TRUE(EmptyRgn(r));
  EXPECT_EQ(GetRegionBounds(r), Rect{});

  // Two rects side by side at different heights: an L shape. Its data is
  // inversion points line by line.
  Rgn a, b;
  SetRectRgn(a, 0, 0, 2, 2);
  SetRectRgn(b, 0, 2, 4, 3);
  UnionRgn(a, b, r);
  const std::int16_t expected[] = {36,    0, 0, 3,      4,  // size, box (top, left, bottom, right)
                                   0,     0, 2, 0x7FFF,     // line 0: inside from 0 to 2
                                   2,     2, 4, 0x7FFF,     // line 2: flips 2..4
                                   3,     0, 4, 0x7FFF,     // line 3: all off
                                   0x7FFF};
  ASSERT_EQ(GetHandleSize(r), static_cast<Size>(sizeof expected));
  EXPECT_EQ(std::memcmp(Deref(r), expected, sizeof expected), 0);
}

TEST(Regions, DamagedBlocksAreRejected) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> words;
    Size blockSize;  // 0: exactly the words
  };
  const Case cases[] = {
      {"size word below 10", {8, 0, 0, 4, 4}, 0},
      {"size word past the block", {40, 0, 0, 3, 4, 0, 0, 2, 0x7FFF, 0x7FFF}, 0},
      {"no end mark", {18, 0, 0, 3, 4, 0, 0, 2, 0x7FFF}, 0},
      {"odd number of points", {20, 0, 0, 3, 4, 0, 0, 2, 3, 0x7FFF, 0x7FFF}, 0},
      {"points not increasing", {22, 0, 0, 3, 4, 0, 2, 0, 0x7FFF, 3, 0, 2, 0x7FFF, 0x7FFF}, 0},
      {"lines not increasing", {28, 0, 0, 3, 4, 3, 0, 2, 0x7FFF, 1, 0, 2, 0x7FFF, 0x7FFF}, 0},
      {"outline never closes", {18, 0, 0, 3, 4, 0, 0, 2, 0x7FFF, 0x7FFF}, 0},
      {"block shorter than a header", {10, 0, 0}, 0},
  };
  World w(8, 8);
  for (const auto& c : cases) {
    Handle h = NewHandle(static_cast<Size>(c.words.size() * 2));
    std::memcpy(Deref(h), c.words.data(), c.words.size() * 2);
    EXPECT_FALSE(IsValidRgn(h)) << c.name;
    Rgn out, other;
    SetRectRgn(other, 0, 0, 4, 4);
    UnionRgn(h, other, out);
    EXPECT_EQ(QDError(), kParamErr) << c.name;
    EXPECT_TRUE(EmptyRgn(out)) << c.name;
    // Drawing a damaged region draws nothing.
    PaintRgn(h);
    EXPECT_TRUE(w.Marked().empty()) << c.name;
    DisposeHandle(h);
  }
}

TEST(Regions, RecordedOutlines) {
  World w(8, 8);
  Rgn r;
  // A triangle drawn with lines, and a framed rect beside it.
  OpenRgn();
  MoveTo(0, 0);
  LineTo(10, 0);
  LineTo(0, 10);
  LineTo(0, 0);
  Rect box{0, 20, 5, 30};
  FrameRect(&box);
  CloseRgn(r);
  EXPECT_TRUE(w.Marked().empty());  // recording draws nothing
  EXPECT_GT(GetRegionSize(r), 10);
  EXPECT_TRUE(PtInRgn(Point{1, 1}, r));
  EXPECT_FALSE(PtInRgn(Point{8, 8}, r));
  EXPECT_TRUE(PtInRgn(Point{4, 29}, r));
  EXPECT_FALSE(PtInRgn(Point{5, 29}, r));
  // Row 9 of the triangle is narrower than half a pixel: no pixel centre in it.
  EXPECT_EQ(GetRegionBounds(r), (Rect{0, 0, 9, 30}));
  // Drawing works again afterwards.
  MoveTo(1, 1);
  LineTo(1, 1);
  EXPECT_EQ(w.Marked().size(), 1u);

  // Nothing recorded: an empty region, whose box is not "visible".
  OpenRgn();
  CloseRgn(r);
  EXPECT_TRUE(EmptyRgn(r));
  EXPECT_EQ(GetRegionSize(r), 10);
}

TEST(Regions, WideClipIsRectangularAndFits) {
  Rgn r;
  SetRectRgn(r, -16000, -16000, 16000, 16000);
  EXPECT_EQ(GetRegionSize(r), 10);
  InsetRgn(r, -20000, -20000);
  EXPECT_EQ(GetRegionSize(r), 10);
  EXPECT_EQ(GetRegionBounds(r), (Rect{-32768, -32768, 32766, 32766}));
}

}  // namespace
}  // namespace tb

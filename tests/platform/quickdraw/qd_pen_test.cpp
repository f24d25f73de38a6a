// Pen geometry: the pen hangs below and to the right of the point it stands
// on, and lines include both ends.
#include <gtest/gtest.h>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "qd_test_support.h"

namespace tb {
namespace {

using testing::PixelSet;
using testing::RectsSet;
using testing::World;

// (2,2) to (10,6): one pen position per column; rows step at every other column.
std::vector<std::vector<int>> Shallow(int p) {
  // The exact row at column h is 2 + (h - 2) / 2, and halves go down the page: column 3 is at 2.5
  // and takes row 3. The backwards line expects the same rows, so the rounding must not depend on
  // direction.
  const int rows[9] = {2, 3, 3, 4, 4, 5, 5, 6, 6};
  std::vector<std::vector<int>> r;
  for (int i = 0; i <= 8; ++i) r.push_back({2 + i, rows[i], 2 + i + p, rows[i] + p});
  return r;
}

// The end points are given as h then v, the order MoveTo and LineTo take. The expected pixels come
// from a function because they grow with the pen size.
struct LineCase {
  const char* name;
  int h0, v0, h1, v1;
  // The pixels for pen p, as rects (left, top, right, bottom).
  std::vector<std::vector<int>> (*expected)(int p);
};

const LineCase kLines[] = {
    {"horizontal", 2, 3, 8, 3,
     [](int p) {
       // Right and bottom are exclusive. With p = 3 the pen at the last point, 8, covers columns
       // 8-10, so the rect ends at 11.
       return std::vector<std::vector<int>>{{2, 3, 8 + p, 3 + p}};
     }},
    {"horizontal backwards", 8, 3, 2, 3,
     [](int p) {
       return std::vector<std::vector<int>>{{2, 3, 8 + p, 3 + p}};
     }},
    {"vertical", 4, 2, 4, 9,
     [](int p) {
       return std::vector<std::vector<int>>{{4, 2, 4 + p, 9 + p}};
     }},
    {"single point", 5, 5, 5, 5,
     [](int p) {
       // A line of no length still paints the pen once, because both ends are included.
       return std::vector<std::vector<int>>{{5, 5, 5 + p, 5 + p}};
     }},
    {"diagonal", 2, 2, 6, 6,
     [](int p) {
       std::vector<std::vector<int>> r;
       for (int i = 2; i <= 6; ++i) r.push_back({i, i, i + p, i + p});
       return r;
     }},
    {"anti-diagonal", 6, 2, 2, 6,
     [](int p) {
       std::vector<std::vector<int>> r;
       for (int i = 0; i <= 4; ++i) r.push_back({6 - i, 2 + i, 6 - i + p, 2 + i + p});
       return r;
     }},
    {"shallow 2:1", 2, 2, 10, 6, [](int p) { return Shallow(p); }},
    {"shallow 2:1 backwards", 10, 6, 2, 2, [](int p) { return Shallow(p); }},
};

class PenLines : public ::testing::TestWithParam<int> {};

TEST_P(PenLines, PaintThePenAlongThePath) {
  const int p = GetParam();
  for (const auto& c : kLines) {
    // A fresh world per line keeps earlier pixels out of Marked. The furthest edge is 10 + 5 = 15,
    // so 24 x 24 leaves nothing cut off.
    World w(24, 24);
    PenSize(p, p);
    MoveTo(c.h0, c.v0);
    LineTo(c.h1, c.v1);
    EXPECT_EQ(w.Marked(), RectsSet(c.expected(p))) << c.name << " pen " << p;
    Point pen;
    GetPen(&pen);
    // Point holds v before h, so the end point is swapped here.
    EXPECT_EQ(pen, (Point{static_cast<std::int16_t>(c.v1), static_cast<std::int16_t>(c.h1)}));
  }
}

TEST_P(PenLines, UnequalPenSizes) {
  const int p = GetParam();
  World w(24, 24);
  PenSize(p, 1);
  MoveTo(3, 4);
  // Line is relative: from (3,4) the pen ends on row 9, and its height of 1 makes the bottom edge
  // 10.
  Line(0, 5);  // vertical, pen p wide and 1 high
  EXPECT_EQ(w.Marked(), RectsSet({{3, 4, 3 + p, 10}}));
}

TEST_P(PenLines, FrameRectPaintsThePenInside) {
  const int p = GetParam();
  World w(24, 24);
  PenSize(p, p);
  Rect r{2, 3, 14, 17};  // top, left, bottom, right
  FrameRect(&r);
  // The four sides are top, bottom, left and right, as left, top, right, bottom. They overlap at
  // the corners, which does not matter in a set.
  PixelSet expected =
      RectsSet({{3, 2, 17, 2 + p}, {3, 14 - p, 17, 14}, {3, 2, 3 + p, 14}, {17 - p, 2, 17, 14}});
  EXPECT_EQ(w.Marked(), expected) << "pen " << p;
}

TEST_P(PenLines, FrameOvalStaysInsideItsRect) {
  const int p = GetParam();
  World w(40, 40);
  PenSize(p, p);
  Rect r{5, 5, 30, 35};
  FrameOval(&r);
  PixelSet marked = w.Marked();
  ASSERT_FALSE(marked.empty());
  for (auto [h, v] : marked) {
    EXPECT_TRUE(h >= 5 && h < 35 && v >= 5 && v < 30) << h << "," << v;
  }
  // The ring touches all four sides and is symmetric left to right.
  for (auto [h, v] : marked) EXPECT_TRUE(marked.count({5 + 35 - 1 - h, v})) << h << "," << v;
  EXPECT_TRUE(marked.count({20, 5}));
  EXPECT_TRUE(marked.count({5, 17}));
  // The centre stays clear.
  EXPECT_FALSE(marked.count({20, 17}));
}

// Every TEST_P above runs once for each of these pen sizes, so their worlds and shapes must leave
// room for a pen of 5.
INSTANTIATE_TEST_SUITE_P(Sizes, PenLines, ::testing::Values(1, 2, 3, 5));

TEST(Pen, FrameWiderThanTheRectFillsIt) {
  World w(16, 16);
  // Two sides of 5 need 10 pixels but the rect has 8, so they meet in the middle; the frame must
  // still not spill outside.
  PenSize(5, 5);
  Rect r{2, 2, 10, 10};
  FrameRect(&r);
  EXPECT_EQ(w.Marked(), RectsSet({{2, 2, 10, 10}}));
}

TEST(Pen, EmptyPenDrawsNothing) {
  World w(16, 16);
  // One zero dimension is enough to make the pen empty, though its height is 3.
  PenSize(0, 3);
  MoveTo(1, 1);
  LineTo(10, 10);
  Rect r{2, 2, 10, 10};
  FrameRect(&r);
  EXPECT_TRUE(w.Marked().empty());
}

TEST(Pen, HiddenPenMovesButDoesNotDraw) {
  World w(16, 16);
  HidePen();
  MoveTo(1, 1);
  LineTo(10, 1);
  ShowPen();
  EXPECT_TRUE(w.Marked().empty());
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen, (Point{1, 10}));
  // Starts where the hidden line ended, (10,1), which shows that ShowPen brings drawing back
  // without moving the pen.
  LineTo(10, 5);
  EXPECT_EQ(w.Marked(), RectsSet({{10, 1, 11, 6}}));
}

TEST(Pen, StateRoundTripsAndPenNormalResets) {
  World w(8, 8);
  PenSize(3, 2);
  PenMode(patXor);
  PenPat(&kGrayPat);
  MoveTo(4, 5);
  PenState saved;
  GetPenState(&saved);
  PenNormal();
  PenState normal;
  GetPenState(&normal);
  EXPECT_EQ(normal.pnSize, (Point{1, 1}));
  EXPECT_EQ(normal.pnMode, patCopy);
  EXPECT_EQ(normal.pnPat, kBlackPat);
  EXPECT_EQ(normal.pnLoc, (Point{5, 4}));  // PenNormal keeps the location
  SetPenState(&saved);
  PenState back;
  GetPenState(&back);
  // PenSize takes width then height while Point holds v first, so PenSize(3, 2) reads back as {2,
  // 3}.
  EXPECT_EQ(back.pnSize, (Point{2, 3}));
  EXPECT_EQ(back.pnMode, patXor);
  EXPECT_EQ(back.pnPat, kGrayPat);
}

}  // namespace
}  // namespace tb

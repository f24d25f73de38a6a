/*
 * Checks double-valued rectangle helpers against small tables and hand-worked results: overlap,
 * containment, building, union, intersection, resizing and extending, then the degree and radian
 * conversions. Rectangles are compared whole and exactly, so the inputs are chosen to give exact
 * results.
 */
#include "core/real_rects.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// Rectangles are (min first, min second, max first, max second).
TEST(RealRects, OverlapInsideAndPointTables) {
  const RealRect a{0, 0, 10, 10};
  const struct {
    RealRect b;
    bool overlap, inside;
  } cases[] = {
      {{2, 2, 8, 8}, true, false},       {{-1, -1, 11, 11}, true, true},
      {{10, 0, 20, 10}, true, false},  // touching edges count
      {{0, 10, 10, 20}, true, false},    {{10.5, 0, 20, 10}, false, false},
      {{0, 10.5, 10, 20}, false, false}, {{0, 0, 10, 10}, true, true},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(RealRectsOverlap(a, k.b), k.overlap) << k.b.minFirst << "," << k.b.minSecond;
    // Asks whether a lies inside k.b, not the reverse: {2, 2, 8, 8} gives false although it sits
    // within a, and a rectangle equal to a counts as inside.
    EXPECT_EQ(RealRectInside(a, k.b), k.inside) << k.b.minFirst << "," << k.b.minSecond;
  }
  const struct {
    double first, second;
    bool in;
  } points[] = {{5, 5, true}, {0, 10, true}, {10, 10, true}, {-0.1, 5, false}, {5, 10.1, false}};
  for (const auto& p : points) {
    // The same point goes through all three forms, which must agree; the last takes the rectangle
    // first.
    Point2DRecord rec{p.first, p.second, 0};
    const double pair[2] = {p.first, p.second};
    EXPECT_EQ(RealPointInRect(rec, a), p.in);
    EXPECT_EQ(RealPointInRect2(p.first, p.second, a), p.in);
    EXPECT_EQ(RealPointInRect3(a, pair), p.in);
  }
}

TEST(RealRects, BuildingUnionAndIntersection) {
  RealRect r;
  // Corners may come in any order: 5 and 2 are swapped, while -1 and 3 already stand as min and
  // max.
  EXPECT_EQ(RealRectFromCoordinates(r, 5, -1, 2, 3), (RealRect{2, -1, 5, 3}));
  Point2DRecord p{4, 9, 0}, q{1, 2, 0};
  EXPECT_EQ(RealRectFromPoints(p, q, r), (RealRect{1, 2, 4, 9}));
  const double a[2] = {4, 9}, b[2] = {1, 2};
  EXPECT_EQ(RealBoxFromTwoPoints(a, b, r), (RealRect{1, 2, 4, 9}));

  EXPECT_EQ(UnionRealRects({0, 0, 1, 1}, {-1, 2, 0.5, 3}, r), (RealRect{-1, 0, 1, 3}));
  // Sharing only an edge: an intersection of zero height.
  EXPECT_TRUE(IntersectRealRects({0, 0, 10, 10}, {10, 2, 20, 8}, r));
  EXPECT_EQ(r, (RealRect{10, 2, 10, 8}));
  EXPECT_FALSE(IntersectRealRects({0, 0, 10, 10}, {11, 2, 20, 8}, r));

  RealBox3D u;
  // Each axis is joined separately: on the second, 0..1 and 2..3 give 0..3, gap included.
  UnionBoxes3D(RealBox3D{{0, 0, 0}, {1, 1, 1}}, RealBox3D{{-1, 2, 0.5}, {0, 3, 4}}, u);
  EXPECT_EQ(u.min[0], -1);
  EXPECT_EQ(u.min[1], 0);
  EXPECT_EQ(u.max[1], 3);
  EXPECT_EQ(u.max[2], 4);
}

TEST(RealRects, GrowShrinkAndExtend) {
  RealRect r{0, 0, 10, 20};
  GrowRealRect(r, 2, 1);  // second coordinate by 2, first by 1
  EXPECT_EQ(r, (RealRect{-1, -2, 11, 22}));
  ShrinkRealRect(r, 2, 1);
  EXPECT_EQ(r, (RealRect{0, 0, 10, 20}));
  const double inside[2] = {0, 10}, outside[2] = {30, -4};
  ExtendBoxByBox(inside, r);
  EXPECT_EQ(r, (RealRect{0, 0, 10, 20}));
  // Each coordinate moves only the side it passes: 30 raises the first maximum from 10, -4 lowers
  // the second minimum from 0.
  ExtendBoxByBox(outside, r);
  EXPECT_EQ(r, (RealRect{0, -4, 30, 20}));
}

TEST(RealRects, AngleFactors) {
  EXPECT_DOUBLE_EQ(DegreesToRadians(180), std::numbers::pi);
  EXPECT_DOUBLE_EQ(RadiansToDegrees(std::numbers::pi / 2), 90);
}

}  // namespace

/*
 * Checks the routines that intersect lines, ellipses and quadratic curves, along with the conic
 * helpers. The routines share one result list, read through GetIntersectionResults, and the
 * reference point passed to them is both input and output: on success it becomes the entry nearest
 * to it, otherwise it keeps its value. The table test puts a stale entry in the list, makes the
 * call of the case, then compares the answer, the entries in any order and the reference point.
 * Ellipses are given as a centre and two semi-axis vectors.
 */
#include "geometry/curve_intersections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geometry/conic_helpers.h"

namespace {

// The call is kept as a function so that routines with different arguments fit one table. For a
// case that finds nothing, chosen repeats reference, which shows that a failed call leaves the
// point alone.
struct IntersectionCase {
  std::string name;
  std::function<bool(RealPoint& reference)> call;
  RealPoint reference;                     // passed in
  bool found;                              // the routine's answer
  std::vector<IntersectionEntry> entries;  // in any order; parameters checked unless NaN
  RealPoint chosen;                        // the reference point afterwards
};

// Marks entries of two ellipses, for which the table checks the position but not the parameter.
// NaN compares unequal even to itself, so the test has to look for it with isnan.
constexpr double kNoParameter = NAN;

// A call that leaves one entry in the list, so that each case shows that its
// routine clears it first.
void FillListWithOneEntry() {
  RealPoint out;
  // The lines cross at (0.5, 0). A failing ASSERT leaves this helper but not the test that called
  // it.
  ASSERT_TRUE(IntersectLinesToList({0, 0}, {1, 0}, {0.5, -1}, {0.5, 1}, out));
}

// The parabola y = x² as a quadratic curve: x = 2t − 1.
const RealPoint kP0{-1, 1}, kP1{0, -1}, kP2{1, 1};

std::vector<IntersectionCase> Cases() {
  // Unit circles with centres one apart cross at x = 0.5, where y² = 1 - 0.25 = 0.75.
  const double s3 = std::sqrt(3.0) / 2;
  // Subtracting x²/4 + y² = 1 from x² + y² = 2.25 leaves 0.75x² = 1.25, so x² = 5/3 and y² = 2.25
  // - 5/3.
  const double ex = std::sqrt(5.0 / 3.0), ey = std::sqrt(2.25 - 5.0 / 3.0);
  // On x²/4 + y² = 1 with x = y, 1.25x² = 1 gives x = 2/√5. Such a point is k√2 from the centre,
  // and a turn of 45 degrees puts it on an axis at that distance.
  const double k = 2 / std::sqrt(5.0), h = std::sqrt(0.5), k2 = k * std::sqrt(2.0);
  return {
      {"lines crossing at (1, 1)",
       [](RealPoint& r) {
         // Both lines are met halfway, so the parameter of 0.5 does not depend on which of them it
         // is measured along.
         return IntersectLinesToList({0, 0}, {2, 2}, {0, 2}, {2, 0}, r);
       },
       {9, 9},
       true,
       {{1, 1, 0.5}},
       {1, 1}},
      {"parallel lines",
       [](RealPoint& r) {
         return IntersectLinesToList({0, 0}, {2, 2}, {0, 1}, {2, 3}, r);
       },
       {9, 9},
       false,
       {},
       {9, 9}},
      {"line through the centre of a circle of radius 2",
       [](RealPoint& r) {
         // The line's points are variables because the routine rewrites them. The parameter runs
         // from p1 to p2: x = 2 gives (2 + 3) / 6 = 5/6 and x = -2 gives 1/6.
         RealPoint p1{-3, 0}, p2{3, 0};
         return IntersectEllipseWithLine({0, 0}, {0, 2}, {2, 0}, p1, p2, r);
       },
       {1.5, 0.3},
       true,
       {{2, 0, 5.0 / 6}, {-2, 0, 1.0 / 6}},
       {2, 0}},
      {"tilted ellipse and line",
       [](RealPoint& r) {
         // Semi-axes 2 along (1, 1)/√2 and 1 across; the line along the
         // long axis meets it at ±(√2, √2).
         const double h = std::sqrt(0.5);
         // The line starts at the centre and the long semi-axis is 2, so the points lie √2 away in
         // both x and y. The parameters √2 and -√2 fall outside 0 to 1: the line is not cut off at
         // its two points.
         RealPoint p1{1, 1}, p2{2, 2};
         return IntersectEllipseWithLine({1, 1}, {-h, h}, {2 * h, 2 * h}, p1, p2, r);
       },
       {0, 0},
       true,
       {{1 + std::sqrt(2.0), 1 + std::sqrt(2.0), std::sqrt(2.0)},
        {1 - std::sqrt(2.0), 1 - std::sqrt(2.0), -std::sqrt(2.0)}},
       {1 - std::sqrt(2.0), 1 - std::sqrt(2.0)}},
      {"ellipse with a semi-axis of 5e-8",
       [](RealPoint& r) {
         RealPoint p1{-3, 0}, p2{3, 0};
         // The line runs along the long axis and does cross this thin ellipse, but a semi-axis
         // this small makes the routine answer false.
         return IntersectEllipseWithLine({0, 0}, {0, 5e-8}, {2, 0}, p1, p2, r);
       },
       {1, 1},
       false,
       {},
       {1, 1}},
      {"line missing the ellipse",
       [](RealPoint& r) {
         RealPoint p1{-3, 5}, p2{3, 5};
         return IntersectEllipseWithLine({0, 0}, {0, 2}, {2, 0}, p1, p2, r);
       },
       {1, 1},
       false,
       {},
       {1, 1}},
      {"two equally near points: the first in solver order",
       [](RealPoint& r) {
         RealPoint p1{-3, 0}, p2{3, 0};
         // Both points are 2 away from the reference, and the tie leaves the earlier entry chosen.
         return IntersectEllipseWithLine({0, 0}, {0, 2}, {2, 0}, p1, p2, r);
       },
       {0, 0},
       true,
       {{2, 0, 5.0 / 6}, {-2, 0, 1.0 / 6}},
       {2, 0}},
      {"line across a parabola",
       [](RealPoint& r) {
         // The parameter belongs to the curve: x = 0.5 gives t = (0.5 + 1) / 2 = 0.75, whereas
         // along the line it would be 2.5 / 4 = 0.625.
         return IntersectLineWithQuadratic({-2, 0.25}, {2, 0.25}, kP0, kP1, kP2, r);
       },
       {-1, 0},
       true,
       {{0.5, 0.25, 0.75}, {-0.5, 0.25, 0.25}},
       {-0.5, 0.25}},
      {"line parallel to the parabola's axis meets it once",
       [](RealPoint& r) {
         // For a line along the axis the squared term drops out of the equation, so there is a
         // single root, t = 0.75.
         return IntersectLineWithQuadratic({0.5, -5}, {0.5, 5}, kP0, kP1, kP2, r);
       },
       {0, 0},
       true,
       {{0.5, 0.25, 0.75}},
       {0.5, 0.25}},
      {"line parallel to a straight curve beside it",
       [](RealPoint& r) {
         // The curve stays on x = 0 for every t and the line on x = 1, so the equation in t has
         // neither a squared nor a linear term left and no solution.
         return IntersectLineWithQuadratic({1, 0}, {1, 1}, {0, 0}, {0, 1}, {0, 3}, r);
       },
       {7, 7},
       false,
       {},
       {7, 7}},
      {"circle of radius sqrt 2 and a parabola",
       [](RealPoint& r) {
         // With y = x² the circle gives y + y² = 2, so y = 1 and x is 1 or -1. These are the
         // curve's end points, with t = 1 and t = 0, and both ends count.
         const double k = std::sqrt(2.0);
         RealPoint q0 = kP0, q1 = kP1, q2 = kP2;
         return IntersectEllipseWithQuadratic({0, 0}, {0, k}, {k, 0}, q0, q1, q2, r);
       },
       {0.9, 1.2},
       true,
       {{1, 1, 1}, {-1, 1, 0}},
       {1, 1}},
      {"ellipse with a degenerate axis and a parabola",
       [](RealPoint& r) {
         RealPoint q0 = kP0, q1 = kP1, q2 = kP2;
         return IntersectEllipseWithQuadratic({0, 0}, {0, 1e-8}, {1, 0}, q0, q1, q2, r);
       },
       {3, 3},
       false,
       {},
       {3, 3}},
      {"two parabolas",
       [](RealPoint& r) {
         // The second curve is y = 2 - x², which meets y = x² where x² = 1.
         return IntersectQuadratics(kP0, kP1, kP2, {-1, 1}, {0, 3}, {1, 1}, r);
       },
       {0.8, 1.1},
       true,
       {{1, 1, 1}, {-1, 1, 0}},
       {1, 1}},
      {"straight second curve",
       [](RealPoint& r) {
         // The line y = 0.25 does cross the parabola at x = 0.5 and x = -0.5, yet a straight
         // second curve makes the routine answer false. A caller has to pass the straight curve
         // first.
         return IntersectQuadratics(kP0, kP1, kP2, {-2, 0.25}, {0, 0.25}, {2, 0.25}, r);
       },
       {3, 3},
       false,
       {},
       {3, 3}},
      {"straight first curve: the exchanged call",
       [](RealPoint& r) {
         // The parameter is that of the first curve, here the straight one: x = -2 + 4t gives
         // 0.625 for x = 0.5 and 0.375 for x = -0.5.
         return IntersectQuadratics({-2, 0.25}, {0, 0.25}, {2, 0.25}, kP0, kP1, kP2, r);
       },
       {0.4, 0.3},
       true,
       {{0.5, 0.25, 0.625}, {-0.5, 0.25, 0.375}},
       {0.5, 0.25}},
      {"second curve opening along x: entries in world axes",
       [](RealPoint& r) {
         // The second curve is x = y², so the two meet at (0, 0) and (1, 1).
         return IntersectQuadratics(kP0, kP1, kP2, {1, -1}, {-1, 0}, {1, 1}, r);
       },
       {0.9, 0.8},
       true,
       {{0, 0, 0.5}, {1, 1, 1}},
       {1, 1}},
      {"unit circles one apart",
       [](RealPoint& r) {
         return IntersectEllipses({0, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 1}, {1, 0}, r);
       },
       {0.5, 1},
       true,
       {{0.5, s3, kNoParameter}, {0.5, -s3, kNoParameter}},
       {0.5, s3}},
      {"concentric circles",
       [](RealPoint& r) {
         return IntersectEllipses({0, 0}, {0, 1}, {1, 0}, {0, 0}, {0, 0.5}, {0.5, 0}, r);
       },
       {2, 2},
       false,
       {},
       {2, 2}},
      {"ellipse 2 by 1 and a circle of radius 1.5: four points, each once",
       [](RealPoint& r) {
         // The reference (1, -1) is in the lower right quadrant, so the crossing there must be the
         // one chosen out of the four.
         return IntersectEllipses({0, 0}, {0, 1}, {2, 0}, {0, 0}, {0, 1.5}, {1.5, 0}, r);
       },
       {1, -1},
       true,
       {{ex, ey, kNoParameter},
        {ex, -ey, kNoParameter},
        {-ex, ey, kNoParameter},
        {-ex, -ey, kNoParameter}},
       {ex, -ey}},
      {"ellipses turned a quarter turn to each other",
       [](RealPoint& r) {
         // The ellipse 2 by 1 and the ellipse 1 by 2 about the same centre
         // meet where |x| = |y| = 2/√5.
         return IntersectEllipses({1, 1}, {0, 1}, {2, 0}, {1, 1}, {0, 2}, {1, 0}, r);
       },
       {3, 3},
       true,
       {{1 + k, 1 + k, kNoParameter},
        {1 + k, 1 - k, kNoParameter},
        {1 - k, 1 + k, kNoParameter},
        {1 - k, 1 - k, kNoParameter}},
       {1 + k, 1 + k}},
      {"the same pair turned by 45 degrees",
       [h](RealPoint& r) {
         // The crossings now lie straight above, below and beside the centre, two of them with the
         // same x and two with the same y.
         return IntersectEllipses({1, 1}, {-h, h}, {2 * h, 2 * h}, {1, 1}, {-2 * h, 2 * h}, {h, h},
                                  r);
       },
       {1.1, 3},
       true,
       {{1, 1 + k2, kNoParameter},
        {1, 1 - k2, kNoParameter},
        {1 + k2, 1, kNoParameter},
        {1 - k2, 1, kNoParameter}},
       {1, 1 + k2}},
      // Touching ellipses: a line of the pencil only touches the unit
      // circle there, so the substitution method of axis-aligned ellipses
      // finds the contact, side by side and one above the other.
      {"circles touching side by side",
       [](RealPoint& r) {
         return IntersectEllipses({0, 0}, {0, 1}, {1, 0}, {2, 0}, {0, 1}, {1, 0}, r);
       },
       {1, 3},
       true,
       {{1, 0, kNoParameter}},
       {1, 0}},
      {"ellipses touching one above the other",
       [](RealPoint& r) {
         return IntersectEllipses({0, 0}, {0, 1}, {2, 0}, {0, 2}, {0, 1}, {3, 0}, r);
       },
       {5, 5},
       true,
       {{0, 1, kNoParameter}},
       {0, 1}},
      {"ellipse with a semi-axis of 5e-8 against a circle",
       [](RealPoint& r) {
         // The circle does cross this thin ellipse near (0, 0); as with a line, the tiny semi-axis
         // alone is enough for a false answer.
         return IntersectEllipses({0, 0}, {0, 5e-8}, {2, 0}, {1, 0}, {0, 1}, {1, 0}, r);
       },
       {2, 2},
       false,
       {},
       {2, 2}},
  };
}

TEST(CurveIntersections, TableOfCases) {
  for (const IntersectionCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Without this entry, a routine that forgot to clear the list could still pass the cases that
    // expect nothing.
    FillListWithOneEntry();
    RealPoint reference = c.reference;
    EXPECT_EQ(c.call(reference), c.found);
    std::int16_t count = -1;
    const IntersectionEntry* entries = GetIntersectionResults(count);
    ASSERT_EQ(count, std::int16_t(c.entries.size()));
    // An expected entry can be matched once. As the counts are equal, a point reported twice
    // leaves its second copy unmatched and fails the test.
    std::vector<bool> used(c.entries.size(), false);
    for (int i = 0; i < count; ++i) {
      bool matched = false;
      for (size_t j = 0; j < c.entries.size() && !matched; ++j) {
        const IntersectionEntry& want = c.entries[j];
        if (used[j] || std::fabs(entries[i].x - want.x) > 1e-7 ||
            std::fabs(entries[i].y - want.y) > 1e-7)
          continue;
        if (!std::isnan(want.parameter)) {
          EXPECT_NEAR(entries[i].parameter, want.parameter, 1e-7);
        }
        used[j] = matched = true;
      }
      EXPECT_TRUE(matched) << "unexpected entry " << entries[i].x << ", " << entries[i].y;
    }
    // A case that finds nothing is checked here too, since its chosen point is the reference it
    // passed in.
    EXPECT_NEAR(reference.x, c.chosen.x, 1e-7);
    EXPECT_NEAR(reference.y, c.chosen.y, 1e-7);
  }
}

TEST(CurveIntersections, ParallelLinesLeaveTheOutPointAlone) {
  RealPoint out{4, 5};
  EXPECT_FALSE(IntersectLinesToList({0, 0}, {1, 0}, {0, 1}, {3, 1}, out));
  EXPECT_EQ(out, (RealPoint{4, 5}));
}

TEST(CurveIntersections, EllipseRoutinesHandBackFramedCopies) {
  // The line's points come back in the ellipse's axis frame (x along B, y
  // along A, about the centre): for a frame turned a quarter turn, (x, y)
  // becomes (y, −x) about the centre.
  RealPoint p1{1, 0}, p2{3, 0}, reference;
  // A points along x and B along y, so (1, 0) comes back as (0, 1) and (3, 0) gets y = 3. Lengths
  // are kept: the semi-axis of 2 does not scale them.
  IntersectEllipseWithLine({0, 0}, {2, 0}, {0, 1}, p1, p2, reference);
  EXPECT_NEAR(p1.x, 0, 1e-12);
  EXPECT_NEAR(p1.y, 1, 1e-12);
  EXPECT_NEAR(p2.y, 3, 1e-12);
}

TEST(ConicHelpers, TransformsAndConicsAgree) {
  const EllipseRecord e{2, -1, 3, 1.5, 0.7};
  AffineTransform2D toUnit, fromUnit;
  EllipseToUnitCircleTransform(e, toUnit);
  UnitCircleToEllipseTransform(e, fromUnit);
  ConicCoefficients q;
  EllipseToConic(e, q);
  // Steps through 13 points of the unit circle. Each is carried onto the ellipse, must satisfy the
  // conic there, and must return to distance 1 from the origin.
  for (double angle = 0; angle < 6.2; angle += 0.5) {
    RealPoint p{std::cos(angle), std::sin(angle)};
    AffineApplyToPoint(p, fromUnit);
    // B, D and E are stored as half the coefficients of xy, x and y, hence the factors of 2.
    EXPECT_NEAR(q.A * p.x * p.x + 2 * q.B * p.x * p.y + q.C * p.y * p.y + 2 * q.D * p.x +
                    2 * q.E * p.y + q.F,
                0, 1e-12);
    AffineApplyToPoint(p, toUnit);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1, 1e-12);
  }
  // The conic mapped into the unit circle is x² + y² − 1.
  TransformConic(q, toUnit);
  const double want[6] = {1, 0, 1, 0, 0, -1};
  // A conic keeps its shape under any common factor, but here the coefficients themselves must
  // match, so the transform may not rescale them.
  const double got[6] = {q.A, q.B, q.C, q.D, q.E, q.F};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

TEST(ConicHelpers, SmallHelpers) {
  const double pi = 3.141592653589793;
  const struct {
    double u, v, angle;
  } angles[] = {{0, 0, 0},   {1, 0, 0},         {0, 2, pi / 2},
                {-1, 0, pi}, {0, -1, 1.5 * pi}, {1, -1, 1.75 * pi}};
  // Angles run from 0 up to 2π, so (0, -1) gives 1.5π and not -π/2. The zero vector gives 0.
  for (const auto& a : angles) EXPECT_NEAR(AngleOfVector(a.u, a.v), a.angle, 1e-15);
  EXPECT_TRUE(IsAxisAligned({3, 1e-13}));
  EXPECT_TRUE(IsAxisAligned({0, 4}));
  EXPECT_FALSE(IsAxisAligned({1e-6, 4}));
  // The 3 is measured along x: (4, 1) is 3 from the centre and lies on the ellipse, while (3, 1)
  // is 2 away and does not.
  EXPECT_TRUE(IsPointOnEllipse({1, 1}, 2, 3, {4, 1}));  // b along x
  EXPECT_FALSE(IsPointOnEllipse({1, 1}, 2, 3, {3, 1}));
  RealPoint p{3, 4};
  const RealPoint origin{1, 1};
  // From the origin (1, 1) the point is 2 along the first axis and 3 along the second. The result
  // (3, 2) shows that the second axis supplies x and the first one y.
  ProjectOntoAxes(&origin, {1, 0}, {0, 1}, p);
  EXPECT_EQ(p, (RealPoint{3, 2}));
  RealPoint out[2];
  EXPECT_EQ(IntersectLineWithCircle(out, {0, 0}, 1, {-2, 1}, {2, 1}), 0);  // tangent
  EXPECT_EQ(IntersectLineWithCircle(out, {0, 0}, 1, {-2, 0}, {2, 0}), 2);
}

}  // namespace

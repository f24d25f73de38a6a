/*
 * Checks the mapping between plane coordinates and 3D points, the in-place 3x3 inversion and the
 * axes built from two angles. The plane functions read the global CurrentViewTransform, so tests
 * that need a rotation install one through a scoped helper that puts the former record back.
 * Expected values are either written out by hand or follow from a property, such as a round trip,
 * a product that must be the identity, or axes that must be perpendicular.
 */
#include "core/geometry_numerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/view_transform.h"

namespace {

// Installs a rotation view transform (two angles and an origin) for one test
// and restores the identity afterwards.
class ScopedViewTransform {
 public:
  // Fills both directions of the transform, since the record stores the inverse beside the matrix
  // instead of deriving it. For a rotation the inverse is the transpose, so inv holds the rows of
  // m as its columns; a change to one needs the same change to the other.
  ScopedViewTransform(double angle1, double angle2, Coord3 origin) {
    saved_ = CurrentViewTransform;
    const double a = std::cos(angle1), b = std::sin(angle1);
    const double c = std::cos(angle2), d = std::sin(angle2);
    const double m[9] = {a, b * c, -b * d, -b, a * c, -a * d, 0, d, c};
    const double inv[9] = {a, -b, 0, b * c, a * c, d, -b * d, -a * d, c};
    ViewTransformRecord r;
    r.nonIdentity = 1;
    r.angle1 = angle1;
    r.angle2 = angle2;
    std::memcpy(r.origin, origin.c, sizeof r.origin);
    std::memcpy(r.matrix, m, sizeof m);
    std::memcpy(r.inverse, inv, sizeof inv);
    CurrentViewTransform = r;
  }
  // Puts back whatever was in force at construction, also when a failed ASSERT leaves the test
  // early.
  ~ScopedViewTransform() { CurrentViewTransform = saved_; }

 private:
  ViewTransformRecord saved_;
};

void ExpectCoords(const Coord3& got, const Coord3& want, double tol, const char* what) {
  // A tolerance of 0 demands equal values, which the plain reordering of coordinates can meet.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " component " << i;
}

TEST(PlaneMapping, TableOfKindsWithoutTransform) {
  struct {
    std::int16_t kind;
    Coord3 want;  // of (u, v, d) = (1, 2, 3)
  } cases[] = {
      {1, {{1, 2, 3}}}, {2, {{1, 2, 3}}}, {3, {{3, 2, 1}}}, {4, {{3, 2, 1}}},
      {5, {{2, 3, 1}}}, {6, {{2, 3, 1}}}, {0, {{0, 0, 0}}}, {7, {{0, 0, 0}}},
  };
  // Kinds come in pairs with the same order: 1 and 2 keep (u, v, d), 3 and 4 give (d, v, u), 5 and
  // 6 give (v, d, u). Kinds outside 1 to 6 give zeros in both directions.
  for (const auto& k : cases) {
    Coord3 p;
    PlanePointTo3D(1, 2, p, k.kind, 3);
    ExpectCoords(p, k.want, 0, "PlanePointTo3D");
    Coord3 back;
    Point3DToPlane(p, back, k.kind);
    if (k.kind >= 1 && k.kind <= 6)
      ExpectCoords(back, Coord3{{1, 2, 3}}, 0, "Point3DToPlane");
    else
      ExpectCoords(back, Coord3{}, 0, "Point3DToPlane bad kind");
  }
}

TEST(PlaneMapping, RoundTripsThroughAnActiveViewTransform) {
  ScopedViewTransform view(0.7, -0.4, Coord3{{10, -5, 2}});
  for (std::int16_t kind = 1; kind <= 6; ++kind) {
    Coord3 p, uvd;
    PlanePointTo3D(1.25, -3.5, p, kind, 4.75);
    Point3DToPlane(p, uvd, kind);
    ExpectCoords(uvd, Coord3{{1.25, -3.5, 4.75}}, 1e-12, "round trip");
  }
}

TEST(PlaneMapping, TransformInPlaneRotatesAboutTheCentre) {
  // A quarter turn about (1, 1) in plane 3 (u = third, v = second).
  Coord3 p{{7, 1, 2}};  // plane 3: u = 2, v = 1, d = 7
  // The row for v goes in before the row for u. From the offset (1, 0), v' = 1 + 1·1 = 2 and u' =
  // 1 + 0·1 = 1; with the rows exchanged the point would stay where it was.
  TransformPointInPlane(p, 3, 1, 1, /*m10*/ 1, /*m11*/ 0, /*m00*/ 0, /*m01*/ -1);
  // (u, v) − centre = (1, 0) → (0, 1): u' = 1, v' = 2.
  ExpectCoords(p, Coord3{{7, 2, 1}}, 1e-15, "in plane");
}

TEST(PlaneMapping, PlaneVectorIgnoresTheViewOrigin) {
  ScopedViewTransform view(std::numbers::pi / 2, 0, Coord3{{100, 200, 300}});
  Coord3 p{{1, 1, 1}};
  // A unit vector stays one unit long under rotation, so the point must move by exactly 1. Had the
  // origin been added, it would move by hundreds.
  AddPlaneVectorTo3D(p, 1, Coord3{{1, 0, 0}});
  // Rotation only: the origin must not move the point, and is put back.
  EXPECT_NEAR(std::hypot(p[0] - 1, p[1] - 1, p[2] - 1), 1.0, 1e-12);
  double origin[3];
  std::memcpy(origin, CurrentViewTransform.origin, sizeof origin);
  EXPECT_EQ(origin[0], 100);
  EXPECT_EQ(origin[2], 300);
}

// One order of multiplication is enough, because for square matrices a right inverse is also the
// left inverse.
void ExpectIdentityProduct(const double (&a)[3][3], const double (&inv)[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a[i][k] * inv[k][j];
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12) << i << "," << j;
    }
}

TEST(Invert3x3Matrix, QuarterTurnGivesTheTranspose) {
  double m[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  ASSERT_TRUE(Invert3x3Matrix(m));
  const double want[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(m[i][j], want[i][j]);
}

TEST(Invert3x3Matrix, ViewRotationsAndAwkwardMatrices) {
  const double a = std::cos(0.3), b = std::sin(0.3), c = std::cos(1.1), d = std::sin(1.1);
  const double cases[][3][3] = {
      {{a, b * c, -b * d}, {-b, a * c, -a * d}, {0, d, c}},
      // Scaled below 0.5 everywhere: the exchange search never settles.
      {{0.1, 0.02, 0}, {0.01, 0.2, 0.03}, {0, 0.04, 0.3}},
      // Large diagonal but a pivot that vanishes during elimination.
      {{1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
      {{0, 0, 2}, {0, 3, 0}, {4, 0, 0}},
  };
  // The inversion overwrites its argument, so it works on a copy and the original is kept for the
  // product. In the third case, taking row one from row two leaves 0 as the middle pivot although
  // the determinant is -1, so rows or columns have to be exchanged.
  for (const auto& original : cases) {
    double m[3][3];
    std::memcpy(m, original, sizeof m);
    ASSERT_TRUE(Invert3x3Matrix(m));
    ExpectIdentityProduct(original, m);
  }
}

TEST(Invert3x3Matrix, SingularMatricesAreRefusedAndKept) {
  const double cases[][3][3] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},         {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
      {{1, 2, 3}, {2, 4, 6}, {0, 1, 0}},         {{0.1, 0.1, 0}, {0.1, 0.1, 0}, {0, 0, 0.1}},
      {{1, 2, 3}, {4, 5, 6}, {7, 8, 9 + 1e-15}},
  };
  // In the last case the sum rounds to the next double above 9, which makes the matrix nearly
  // singular rather than exactly so; it must be refused too. The byte comparison demands that a
  // refusal leaves no half-finished elimination behind.
  for (const auto& original : cases) {
    double m[3][3];
    std::memcpy(m, original, sizeof m);
    EXPECT_FALSE(Invert3x3Matrix(m));
    EXPECT_EQ(std::memcmp(m, original, sizeof m), 0);
  }
}

TEST(PlaneAxes, UnitAndPerpendicular) {
  for (double a : {0.0, 0.4, 2.0}) {
    for (double b : {0.0, 1.0, -2.5}) {
      Coord3 n, u, w;
      PlaneAxesFromAngles(a, b, n, u, w);
      auto dot = [](const Coord3& x, const Coord3& y) {
        return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
      };
      EXPECT_NEAR(dot(n, n), 1, 1e-15);
      EXPECT_NEAR(dot(u, u), 1, 1e-15);
      EXPECT_NEAR(dot(w, w), 1, 1e-15);
      EXPECT_NEAR(dot(n, u), 0, 1e-15);
      EXPECT_NEAR(dot(n, w), 0, 1e-15);
      EXPECT_NEAR(dot(u, w), 0, 1e-15);
    }
  }
  Coord3 n, u, w;
  // Fixes the direction that the products above leave open: with both angles zero the normal
  // points down the third axis, not up.
  PlaneAxesFromAngles(0, 0, n, u, w);
  ExpectCoords(n, Coord3{{0, 0, -1}}, 0, "normal");
  ExpectCoords(u, Coord3{{1, 0, 0}}, 0, "first axis");
}

}  // namespace

/*
 * Checks the record that holds a view's rotation and origin: building it from two angles, applying
 * it and its inverse to a point, installing it as the current one, suspending it, and swapping its
 * byte order. The angles and origin give the two matrices and the nonIdentity flag, and installing
 * copies the record into the global CurrentViewTransform. The fixture resets that global after
 * each test.
 */
#include "core/view_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "layout_stream_helpers.h"

namespace {

using layout_test::Bytes;
using layout_test::ReverseRun;

// The tolerance is absolute because the cosine of pi / 2 comes out near 6e-17 and not as 0.
void ExpectMatrix(const double (&actual)[9], std::initializer_list<double> expected) {
  int i = 0;
  for (double e : expected) {
    EXPECT_NEAR(actual[i], e, 1e-15) << "entry " << i;
    ++i;
  }
}

class ViewTransforms : public ::testing::Test {
 protected:
  void TearDown() override { CurrentViewTransform = ViewTransformRecord{}; }
};

TEST_F(ViewTransforms, AnglesBuildTheMatrixItsInverseAndTheFlag) {
  struct Case {
    double angle1, angle2;
    Coord3 origin;
    std::uint8_t nonIdentity;
  };
  // The flag has no tolerance: an origin of 1e-300 with both angles 0 already sets it.
  const Case cases[] = {
      {0, 0, Coord3{}, 0},
      {0, 0, Coord3{{0, 0, 1e-300}}, 1},
      {std::numbers::pi / 2, 0, Coord3{}, 1},
      {0.3, -1.1, Coord3{{1, 2, 3}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle1);
    ViewTransformRecord r;
    SetViewTransformFromAngles(r, &c.origin, c.angle1, c.angle2);
    EXPECT_EQ(r.nonIdentity, c.nonIdentity);
    double m[9], inv[9];
    // The reals start at byte 34 of the record, which is no multiple of 8, so they are copied out
    // before use.
    std::memcpy(m, r.matrix, sizeof m);
    std::memcpy(inv, r.inverse, sizeof inv);
    const double a = std::cos(c.angle1), b = std::sin(c.angle1);
    const double cc = std::cos(c.angle2), d = std::sin(c.angle2);
    ExpectMatrix(m, {a, b * cc, -b * d, -b, a * cc, -a * d, 0, d, cc});
    // The matrix is a pure rotation, so its inverse is its transpose.
    ExpectMatrix(inv, {a, -b, 0, b * cc, a * cc, d, -b * d, -a * d, cc});
    // The transform and its inverse undo each other about the origin.
    Coord3 p{{4, -5, 6}};
    TransformPointByView(r, p);
    TransformPointByViewInverse(r, p);
    EXPECT_NEAR(p[0], 4, 1e-12);
    EXPECT_NEAR(p[1], -5, 1e-12);
    EXPECT_NEAR(p[2], 6, 1e-12);
  }
  ViewTransformRecord quarter;
  SetViewTransformFromAngles(quarter, nullptr, std::numbers::pi / 2, 0);
  double m[9];
  std::memcpy(m, quarter.matrix, sizeof m);
  ExpectMatrix(m, {0, 1, 0, -1, 0, 0, 0, 0, 1});
}

TEST_F(ViewTransforms, WithoutAnOriginTheStoredOneIsKept) {
  ViewTransformRecord r;
  const Coord3 origin{{1, 2, 3}};
  SetViewTransformFromAngles(r, &origin, 0.5, 0);
  // The zero angles alone would clear the flag.
  SetViewTransformFromAngles(r, nullptr, 0, 0);
  EXPECT_EQ(r.nonIdentity, 1);  // the origin is still there
  double o[3];
  std::memcpy(o, r.origin, sizeof o);
  EXPECT_EQ(o[2], 3);
}

TEST_F(ViewTransforms, InstallFetchSuspendAndResume) {
  ViewTransformRecord r;
  SetViewTransformFromAngles(r, nullptr, 0.25, 0.5);
  r.name[0] = 3;
  std::memcpy(r.name + 1, "Top", 3);
  InstallViewTransform(r);
  ViewTransformRecord fetched;
  FetchViewTransform(fetched);
  EXPECT_EQ(0, std::memcmp(&fetched, &r, sizeof r));

  for (std::uint8_t flag : {0, 1}) {
    CurrentViewTransform.nonIdentity = flag;
    // 7 is neither flag value, so Suspend has to write the saved one for Resume to bring it back.
    std::uint8_t saved = 7;
    SuspendViewTransform(saved);
    EXPECT_EQ(CurrentViewTransform.nonIdentity, 0);
    ResumeViewTransform(saved);
    EXPECT_EQ(CurrentViewTransform.nonIdentity, flag);
  }
  ViewTransformRecord copy;
  CopyViewTransform(copy, r);
  EXPECT_EQ(0, std::memcmp(&copy, &r, sizeof r));
}

TEST_F(ViewTransforms, SwapReversesTheRealsOnly) {
  ViewTransformRecord r;
  const Coord3 origin{{1.5, -2, 1e9}};
  SetViewTransformFromAngles(r, &origin, 0.7, -0.2);
  r.name[0] = 4;
  std::memcpy(r.name + 1, "Iso1", 4);
  Bytes native(sizeof r);
  std::memcpy(native.data(), &r, sizeof r);
  Bytes foreign = native;
  // 23 reals of 8 bytes: two angles, three origin coordinates and two matrices of nine. The name
  // must come through unreversed.
  ReverseRun(foreign, 34, 8, 2 + 3 + 18);
  ViewTransformRecord swapped;
  std::memcpy(&swapped, foreign.data(), sizeof swapped);
  SwapViewTransform(swapped);
  EXPECT_EQ(0, std::memcmp(&swapped, native.data(), sizeof swapped));
}

}  // namespace

// The ellipse point generators: where the run starts, which way it turns,
// the closing pair of a pie outline, and the bytes they leave alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "tools2d/ellipse_points.h"

namespace {

using XY = std::vector<std::pair<double, double>>;

XY Coordinates(const Point2DRecord* v, int n) {
  XY out;
  for (int i = 0; i < n; ++i) {
    const double x = v[i].first, y = v[i].second;  // packed fields: copy out
    out.emplace_back(x, y);
  }
  return out;
}

void ExpectNear(const XY& got, const XY& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].first, want[i].first, 1e-12);
    EXPECT_NEAR(got[i].second, want[i].second, 1e-12);
  }
}

TEST(EllipsePoints, Table) {
  const double h = std::sqrt(0.5);
  struct Case {
    const char* what;
    double box[4];
    double step;
    std::int16_t count;
    XY want;
  };
  const Case cases[] = {
      {"quarter steps on a circle start at largest y, turn to larger x",
       {0, 0, 2, 2},
       std::numbers::pi / 2,
       4,
       {{1, 2}, {2, 1}, {1, 0}, {0, 1}}},
      {"an oval keeps its half sizes per axis",
       {-4, 10, 4, 12},
       std::numbers::pi / 2,
       4,
       {{0, 12}, {4, 11}, {0, 10}, {-4, 11}}},
      {"eighth steps", {-1, -1, 1, 1}, std::numbers::pi / 4, 3, {{0, 1}, {h, h}, {1, 0}}},
      {"one point", {0, 0, 6, 2}, 1.0, 1, {{3, 2}}},
      {"a flat box gives its segment",
       {0, 5, 4, 5},
       std::numbers::pi / 2,
       3,
       {{2, 5}, {4, 5}, {2, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Point2DRecord> v(c.want.size());
    EllipsePoints(c.box, c.step, c.count, v.data());
    ExpectNear(Coordinates(v.data(), c.count), c.want);
  }
}

TEST(EllipseArcPoints, Table) {
  const double h = std::sqrt(0.5);
  struct Case {
    const char* what;
    double box[4];
    std::int16_t count;
    double start, end;
    bool close;
    XY want;  // count vertices, then the closing pair when close is set
  };
  const Case cases[] = {
      {"0 to 90 degrees", {0, 0, 2, 2}, 2, 0, 90, false, {{0, 1}, {1, 2}}},
      {"angle a gives (cx - rx cos a, cy + ry sin a)",
       {0, 0, 4, 2},
       3,
       0,
       180,
       false,
       {{0, 1}, {2, 2}, {4, 1}}},
      {"the middle of a quarter", {-1, -1, 1, 1}, 3, 90, 180, false, {{0, 1}, {h, h}, {1, 0}}},
      {"a sweep past 360 keeps going",
       {-1, -1, 1, 1},
       3,
       270,
       450,
       false,
       {{0, -1}, {-1, 0}, {0, 1}}},
      {"closed: the centre, then the first point again",
       {0, 0, 2, 2},
       2,
       0,
       90,
       true,
       {{0, 1}, {1, 2}, {1, 1}, {0, 1}}},
      {"one point is the start", {0, 0, 2, 2}, 1, 90, 270, false, {{1, 2}}},
      {"one point closed", {0, 0, 2, 2}, 1, 180, 270, true, {{2, 1}, {1, 1}, {2, 1}}},
      {"end before start runs backwards", {0, 0, 2, 2}, 2, 90, 0, false, {{1, 2}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Point2DRecord> v(c.want.size());
    EllipseArcPoints(c.box, c.count, v.data(), c.start, c.end, c.close);
    ExpectNear(Coordinates(v.data(), int(v.size())), c.want);
  }
}

TEST(EllipseArcPoints, WritesOnlyCoordinatesAndNothingForNoCount) {
  const double box[4] = {0, 0, 2, 2};
  Point2DRecord v[4];
  std::memset(static_cast<void*>(v), 0xAB, sizeof v);
  EllipseArcPoints(box, 2, v, 0, 90, true);
  EllipsePoints(box, 1.0, 0, v);
  for (const Point2DRecord& p : v) {
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&p)[16], 0xAB);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&p)[17], 0xAB);
  }
  Point2DRecord untouched[3];
  std::memset(static_cast<void*>(untouched), 0xCD, sizeof untouched);
  EllipseArcPoints(box, 0, untouched, 0, 90, true);
  EllipsePoints(box, 1.0, 0, untouched);
  for (const auto byte :
       std::vector<std::uint8_t>(reinterpret_cast<std::uint8_t*>(untouched),
                                 reinterpret_cast<std::uint8_t*>(untouched) + sizeof untouched))
    EXPECT_EQ(byte, 0xCD);
}

}  // namespace

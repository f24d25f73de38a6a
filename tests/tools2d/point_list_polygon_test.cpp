// The polygon test of point rings (world point pairs) that the closed kinds
// with computed outlines use: the filled poly-morph and the parallel
// polyline's outline.
#include <gtest/gtest.h>

#include <vector>

#include "core/layout.h"
#include "geometry/polygon_crossings.h"

namespace {

TEST(PointListPolygon, ClosesTheListAndCountsCornersOnTheLineOnce) {
  // A diamond given open (the closing edge is the test's), and the same
  // diamond stored closed.
  const std::vector<RealPair> open{{0, 5}, {5, 10}, {10, 5}, {5, 0}};
  const std::vector<RealPair> closed{{0, 5}, {5, 10}, {10, 5}, {5, 0}, {0, 5}};
  const std::vector<RealPair> empty;
  struct Case {
    const char* what;
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {"centre", 5, 5, true},
      {"level with the top and bottom corners", 5, 9, true},
      {"near the left corner", 0.5, 5, true},
      {"outside a side", 9, 9, false},
      {"on a side", 2.5, 7.5, false},
      {"left of everything", -1, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double p[2] = {c.x, c.y};
    EXPECT_EQ(PointInClosedPolygon(p, open.data(), std::int32_t(open.size())), c.inside);
    EXPECT_EQ(PointInClosedPolygon(p, closed.data(), std::int32_t(closed.size())), c.inside);
  }
  const double p[2] = {0, 0};
  EXPECT_FALSE(PointInClosedPolygon(p, empty.data(), 0));
}

}  // namespace

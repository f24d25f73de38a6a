#include "geometry/tangent_circle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TangentCase {
  const char* name;
  RealPoint c1;
  double r1;
  RealPoint c2;
  double r2;
  RealPoint c3;
  double r3;
  double radius;     // 0: none found
  RealPoint centre;  // when found; else the centre passed in must stay
};

TEST(CircleTangentToThreeCircles, Cases) {
  const TangentCase cases[] = {
      {"equal first two radii", {0, 0}, 1, {4, 0}, 1, {2, 4}, 1, 1.5, {2, 1.5}},
      {"different radii, turned frame",
       {1, 1},
       1,
       {1, 5},
       2,
       {-3, 3},
       0.5,
       1.4916101656289924,
       {-1.1541525414072482, 2.2520974585927518}},
      {"no outer circle: the third inside the first", {0, 0}, 10, {30, 0}, 1, {1, 1}, 1, 0, {}},
      {"third centre on the line of the first two", {0, 0}, 1, {4, 0}, 1, {8, 0}, 1, 0, {}},
      {"first two centres equal", {0, 0}, 1, {0, 0}, 2, {3, 3}, 1, 0, {}},
  };
  for (const TangentCase& c : cases) {
    SCOPED_TRACE(c.name);
    RealPoint centre{-77, -77};
    double radius = -5;
    CircleTangentToThreeCircles(c.c1, c.r1, c.c2, c.r2, c.c3, c.r3, centre, radius);
    if (c.radius == 0) {
      EXPECT_EQ(radius, 0);
      EXPECT_EQ(centre, (RealPoint{-77, -77}));
      continue;
    }
    EXPECT_NEAR(radius, c.radius, 1e-9);
    EXPECT_NEAR(centre.x, c.centre.x, 1e-9);
    EXPECT_NEAR(centre.y, c.centre.y, 1e-9);
    for (auto [p, r] : {std::pair{c.c1, c.r1}, std::pair{c.c2, c.r2}, std::pair{c.c3, c.r3}})
      EXPECT_NEAR(std::hypot(centre.x - p.x, centre.y - p.y), radius + r, 1e-9);
  }
}

}  // namespace

// The polygon test of point lists (the drawing context's layout) that the
// closed kinds with computed outlines use.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "tools2d/kind_operations.h"

namespace {

// A point list in a buffer of its own: the 40-byte header, then the points.
class OwnedPointList {
 public:
  explicit OwnedPointList(std::initializer_list<PointVH> points)
      : bytes_(sizeof(ScratchPointList) + points.size() * sizeof(PointVH)) {
    list_ = new (bytes_.data()) ScratchPointList();
    list_->capacity = list_->count = std::int32_t(points.size());
    std::int32_t i = 0;
    for (const PointVH& p : points) list_->Points()[i++] = p;
  }
  const ScratchPointList& List() const { return *list_; }

 private:
  std::vector<double> bytes_;  // doubles keep the points aligned
  ScratchPointList* list_ = nullptr;
};

TEST(PointListPolygon, ClosesTheListAndCountsCornersOnTheLineOnce) {
  // A diamond given open (the closing edge is the test's), and the same
  // diamond stored closed.
  const OwnedPointList open({{0, 5}, {5, 10}, {10, 5}, {5, 0}});
  const OwnedPointList closed({{0, 5}, {5, 10}, {10, 5}, {5, 0}, {0, 5}});
  const OwnedPointList empty({});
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
    EXPECT_EQ(PointInPointListPolygon(p, open.List()), c.inside);
    EXPECT_EQ(PointInPointListPolygon(p, closed.List()), c.inside);
  }
  const double p[2] = {0, 0};
  EXPECT_FALSE(PointInPointListPolygon(p, empty.List()));
}

}  // namespace

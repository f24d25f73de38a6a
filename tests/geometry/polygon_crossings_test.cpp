// The crossing test of points and polygons: one table of worked cases, the
// kernel's outline test on many crossings, and a check that a test allocates
// nothing.
#include "geometry/polygon_crossings.h"

#include "core/layout.h"
#include "geometry/figure_orientation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Counts the allocations made through operator new while armed.
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};

void* CountedAllocate(std::size_t size) {
  if (gCountAllocations.load(std::memory_order_relaxed)) ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Ring = std::vector<Point2DRecord>;

Point2DRecord V(double x, double y) { return Point2DRecord{x, y, 0}; }

// The 10 x 10 square from the origin, stored closed.
const Ring kSquare = {V(0, 0), V(10, 0), V(10, 10), V(0, 10), V(0, 0)};
// A triangle with its apex at x = 5.
const Ring kTriangle = {V(0, 0), V(5, 10), V(10, 0), V(0, 0)};
// The square's chain without its closing edge.
const Ring kOpenChain = {V(0, 0), V(10, 0), V(10, 10), V(0, 10)};

// A comb whose 150 teeth each cross the vertical line x = 0.5 twice, 300
// crossings in all, at y = 0, 1, 2, ... The point between crossings 255 and
// 256 (y = 255.5) is inside the pair (255, 256) once every crossing counts,
// and outside of the first 255.
Ring Comb() {
  Ring r;
  for (int k = 0; k < 150; ++k) {
    const double y0 = 2.0 * k, y1 = 2.0 * k + 1;
    r.push_back(V(0, y0));
    r.push_back(V(1, y0));
    r.push_back(V(1, y1));
    r.push_back(V(0, y1));
  }
  r.push_back(r.front());
  return r;
}

struct CrossingCase {
  std::string name;
  const Ring* ring;
  double x, y;
  bool inside;
};

TEST(PolygonCrossings, TableOfCases) {
  static const Ring comb = Comb();
  const CrossingCase cases[] = {
      {"inside", &kSquare, 5, 5, true},
      {"outside above", &kSquare, 5, 12, false},
      {"outside below", &kSquare, 5, -3, false},
      {"vertical line misses", &kSquare, 15, 5, false},
      {"on a crossing", &kSquare, 5, 10, false},
      {"just below a crossing", &kSquare, 5, 10 - 5e-11, true},
      // The apex lies on the line: the half-open test meets the right side
      // once, so the point is inside.
      {"vertex on the line", &kTriangle, 5, 2, true},
      {"vertex on the line, above the apex", &kTriangle, 5, 11, false},
      // Open: the left side (the closing edge) is missing. x = 5 still
      // meets bottom and top; the point tests close the ring themselves.
      {"open chain, line through both sides", &kOpenChain, 5, 5, true},
      {"open chain left of everything", &kOpenChain, -1, 5, false},
      {"300 crossings, pair 255-256", &comb, 0.5, 254.5, true},
      {"300 crossings, between pairs", &comb, 0.5, 255.5, false},
      {"300 crossings, last pair", &comb, 0.5, 298.5, true},
      {"300 crossings, above them all", &comb, 0.5, 400, false},
  };
  for (const CrossingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double p[2] = {c.x, c.y};
    const std::int32_t n = std::int32_t(c.ring->size());
    EXPECT_EQ(PointInElementPolygon(p, c.ring->data(), n), c.inside);
  }
}

TEST(PolygonCrossings, AnOpenChainIsClosedBackToItsFirstVertex) {
  // The bottom and right sides only: closed, the diagonal back to the origin
  // is met as well as the bottom.
  const Ring twoSides = {V(0, 0), V(10, 0), V(10, 10)};
  const double p[2] = {5, 3};
  EXPECT_TRUE(PointInElementPolygon(p, twoSides.data(), 3));
}

TEST(PolygonCrossings, TheKernelsOutlineTestCountsEveryCrossingToo) {
  // The boolean engine's own test (edges ending on the line count once)
  // judges the comb's 300 crossings alike.
  const Ring comb = Comb();
  const std::int32_t n = std::int32_t(comb.size());
  EXPECT_EQ(ClassifyPointAgainstOutline(0.5, 254.5, comb.data(), n), 1);
  EXPECT_EQ(ClassifyPointAgainstOutline(0.5, 255.5, comb.data(), n), -1);
  EXPECT_EQ(ClassifyPointAgainstOutline(0.5, 298.5, comb.data(), n), 1);
}

TEST(PolygonCrossings, TestsAllocateNothing) {
  // A closed polygon of 10,000 vertices (a circle) and many points.
  Ring circle;
  for (int i = 0; i < 10000; ++i) {
    const double a = 2 * std::numbers::pi * i / 10000;
    circle.push_back(V(std::cos(a), std::sin(a)));
  }
  circle.push_back(circle.front());
  const Ring comb = Comb();
  gAllocations = 0;
  gCountAllocations = true;
  int inside = 0;
  for (int i = 0; i < 50; ++i) {
    const double p[2] = {-1 + i * 0.04, 0.1};
    inside += PointInElementPolygon(p, circle.data(), std::int32_t(circle.size())) ? 1 : 0;
  }
  const double q[2] = {0.5, 254.5};
  inside += PointInElementPolygon(q, comb.data(), std::int32_t(comb.size())) ? 1 : 0;
  gCountAllocations = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_GT(inside, 25);
}

}  // namespace

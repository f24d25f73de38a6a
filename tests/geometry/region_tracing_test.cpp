/*
 * Feeds loose line segments to the region tracer and checks the figures it joins them into by
 * signed area and vertex count. TraceRegions empties the segment element it is given, returns a
 * code and sets an optional shape, which has no value when there is no result. Engine state and
 * tolerance are shared between calls, so the fixture resets the state before each test and
 * restores the default tolerance after it. The last tests cover the cancelling of overlaps and the
 * retracing of a finished element.
 */
#include "geometry/region_tracing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "geometry/engine_tolerance.h"
#include "shape_helpers.h"

namespace {

// Each group of four numbers is x and y of one end, then x and y of the other; the vertices are
// stored flat, two to a segment.
SegmentElement Segments(std::initializer_list<std::array<double, 4>> list) {
  SegmentElement s;
  for (const auto& q : list) {
    s.vertices.push_back(MakeVertex(q[0], q[1]));
    s.vertices.push_back(MakeVertex(q[2], q[3]));
  }
  return s;
}

class RegionTracing : public ::testing::Test {
 protected:
  void SetUp() override { BooleanResetState({}); }
  void TearDown() override { SetTolerance(kDefaultEngineTolerance); }
};

TEST_F(RegionTracing, Cases) {
  const struct {
    const char* name;
    SegmentElement segments;
    std::int16_t code;
    // Outer boundaries run counterclockwise and count as positive, holes as negative: a unit hole
    // in a 3 by 3 square gives 9 and -1, not a net 8.
    std::vector<double> areas;  // signed, table order; empty: no result
    // A figure repeats its first vertex at the end, and a vertex in the middle of a straight side
    // is dropped. The hole touching its outer boundary gives 9: five for the square, without (2,
    // 1), and four for the triangle.
    std::int32_t vertices;
  } cases[] = {
      {"square sides in arbitrary order and direction",
       Segments({{1, 1, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 1, 1}}),
       0,
       {1},
       5},
      {"two separate squares",
       Segments({{0, 0, 1, 0},
                 {1, 0, 1, 1},
                 {1, 1, 0, 1},
                 {0, 1, 0, 0},
                 {5, 5, 6, 5},
                 {6, 5, 6, 6},
                 {6, 6, 5, 6},
                 {5, 6, 5, 5}}),
       0,
       {1, 1},
       10},
      {"a square inside another turns clockwise",
       Segments({{1, 1, 2, 1},
                 {2, 1, 2, 2},
                 {2, 2, 1, 2},
                 {1, 2, 1, 1},
                 {0, 0, 3, 0},
                 {3, 0, 3, 3},
                 {3, 3, 0, 3},
                 {0, 3, 0, 0}}),
       0,
       {9, -1},
       10},
      {"squares touching at a corner, walked through it in one go",
       Segments({{0, 0, 1, 0},
                 {1, 0, 1, 1},
                 {1, 1, 2, 1},
                 {2, 1, 2, 2},
                 {2, 2, 1, 2},
                 {1, 2, 1, 1},
                 {1, 1, 0, 1},
                 {0, 1, 0, 0}}),
       0,
       {1, 1},
       10},
      {"a hole touching its outer boundary at a corner",
       Segments({{0, 0, 2, 0},
                 {2, 0, 2, 1},
                 {2, 1, 1, 1.5},
                 {1, 1.5, 1, 0.5},
                 {1, 0.5, 2, 1},
                 {2, 1, 2, 2},
                 {2, 2, 0, 2},
                 {0, 2, 0, 0}}),
       0,
       {4, -0.5},
       9},
      {"duplicates, same and reversed, count once",
       Segments(
           {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 0, 0, 0}, {1, 1, 0, 1}, {0, 1, 0, 0}, {1, 1, 0, 1}}),
       0,
       {1},
       5},
      {"a zero-length segment is ignored",
       Segments({{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}}),
       0,
       {1},
       5},
      {"an open chain fails",
       Segments({{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}}),
       kBooleanTraceFailed,
       {},
       0},
      {"two loose ends are not closed by a straight edge",
       Segments({{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0.5}}),
       kBooleanTraceFailed,
       {},
       0},
      {"one vertex", SegmentElement{{MakeVertex(1, 1)}}, 0, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SegmentElement segments = c.segments;
    // Starts with a value so that the cases without a result prove that the call clears it.
    std::optional<PolygonShape> result = PolygonShape{};
    EXPECT_EQ(TraceRegions(segments, result, false), c.code);
    EXPECT_TRUE(segments.vertices.empty()) << "the segment element is consumed";
    // Checked after failures too: a tolerance left changed would alter the cases that follow.
    EXPECT_EQ(EngineTolerance(), kDefaultEngineTolerance);
    if (c.areas.empty()) {
      EXPECT_FALSE(result.has_value());
      continue;
    }
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->figures.size(), c.areas.size());
    EXPECT_EQ(result->VertexCount(), c.vertices);
    for (size_t f = 0; f < c.areas.size(); ++f)
      EXPECT_DOUBLE_EQ(shapes::FigureArea(*result, f), c.areas[f]);
  }
}

// With the last argument true, two joined segments give a figure of three vertices. The chain is
// not closed, which would have added a fourth.
TEST_F(RegionTracing, OpenChainsWhenAllowed) {
  SegmentElement segments = Segments({{0, 0, 1, 0}, {1, 0, 1, 1}});
  std::optional<PolygonShape> result;
  ASSERT_EQ(TraceRegions(segments, result, true), 0);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->VertexCount(), 3);
}

// The segments 0 to 2 and 1 to 3 on y = 0 share the stretch 1 to 2. It is removed from both,
// leaving 0 to 1 and 2 to 3 in the same four vertices.
TEST_F(RegionTracing, CancelCollinearOverlaps) {
  SegmentElement segments = Segments({{0, 0, 2, 0}, {1, 0, 3, 0}, {0, 5, 0, 6}});
  CancelCollinearOverlaps(segments);
  // Each segment is stored as its smaller and larger x in a set, so neither direction nor order
  // matters.
  std::set<std::pair<double, double>> got;
  for (size_t i = 0; i + 1 < 4; i += 2)
    got.insert({std::min(X(segments.vertices[i]), X(segments.vertices[i + 1])),
                std::max(X(segments.vertices[i]), X(segments.vertices[i + 1]))});
  EXPECT_EQ(got, (std::set<std::pair<double, double>>{{0, 1}, {2, 3}}));
  // The segment on another line is left alone.
  EXPECT_EQ(Y(segments.vertices[4]), 5);
  EXPECT_EQ(Y(segments.vertices[5]), 6);
}

// The side at x = 1 is in both squares and disappears, leaving a 2 by 1 rectangle. Its five
// vertices show that (1, 0) and (1, 1), now in the middle of straight sides, are gone as well;
// keeping them would give seven.
TEST_F(RegionTracing, RetraceMergesFiguresSharingAnEdge) {
  std::optional<PolygonShape> element =
      shapes::FromRings({shapes::Rect(0, 0, 1, 1), shapes::Rect(1, 0, 2, 1)});
  element->header[82] = 7;
  RetraceElementRegions(element);
  ASSERT_TRUE(element.has_value());
  ASSERT_EQ(element->figures.size(), 1u);
  EXPECT_DOUBLE_EQ(shapes::FigureArea(*element, 0), 2);
  EXPECT_EQ(element->VertexCount(), 5);
  EXPECT_EQ(element->header[82], 7) << "the working field is taken over";
  // Six vertices or fewer are left alone.
  std::optional<PolygonShape> small = shapes::Square(0, 0, 1, 1);
  RetraceElementRegions(small);
  EXPECT_EQ(small->VertexCount(), 5);
}

}  // namespace

/*
 * Checks how one edge of a shape is cut against another shape in the boolean engine. The edge
 * lives in the shared state returned by Boolean(), so SetEdge must run before the calls that use
 * it. CollectEdgeCrossings gathers where the edge's line meets the indexed shape, and
 * ClassifyCrossings reduces these events to the crossings that count. MergeIntervals combines such
 * pairs with the intervals found so far, and the emit functions write the remaining parts of the
 * edge into the open result. Positions are distances from the start of the edge.
 */
#include "geometry/edge_crossings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/engine_tolerance.h"
#include "shape_helpers.h"

namespace {

class EdgeCrossings : public ::testing::Test {
 protected:
  void SetUp() override { BooleanResetState({}); }
  // The scratch capacity and the tolerance are set by single tests and would otherwise carry over
  // to later ones.
  void TearDown() override {
    BooleanResetState({});
    SetScratchPointCapacity();
    SetTolerance(kDefaultEngineTolerance);
  }

  // Fills in the length and the frame along with the ends, since all of them must describe the
  // same edge. The ends must differ, because the length is a divisor here.
  static void SetEdge(double x0, double y0, double x1, double y1) {
    BooleanState& s = Boolean();
    s.edgeStart[0] = x0, s.edgeStart[1] = y0, s.edgeEnd[0] = x1, s.edgeEnd[1] = y1;
    s.edgeLength = std::hypot(x1 - x0, y1 - y0);
    const double c = (x1 - x0) / s.edgeLength, sn = (y1 - y0) / s.edgeLength;
    // The four values are a rotation by the direction of the edge: an edge going straight up has c
    // = 0 and sn = 1, which gives 0, -1, 1, 0.
    s.edgeFrame[0] = c, s.edgeFrame[1] = -sn, s.edgeFrame[2] = sn, s.edgeFrame[3] = c;
  }
};

PolygonShape Diamond() { return shapes::FromRings({{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}}); }

TEST_F(EdgeCrossings, EventsOfOneEdgeLine) {
  const PolygonShape diamond = Diamond();
  const ShapeLineIndex index(diamond);
  // The edges start at -3, so the corners at x = -1 and x = 1 are at positions 2 and 4. At x = 0.5
  // the boundary is met at y = -0.5 and 0.5, positions 2.5 and 3.5.
  const struct {
    const char* name;
    double x0, y0, x1, y1;
    std::vector<double> positions;  // of the crossings left after classifying
  } cases[] = {
      {"through two vertices where the boundary crosses", -3, 0, 3, 0, {2, 4}},
      {"touching a corner only", -3, 1, 3, 1, {}},
      {"across two edges", 0.5, -3, 0.5, 3, {2.5, 3.5}},
      {"missing the shape", -3, 5, 3, 5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetEdge(c.x0, c.y0, c.x1, c.y1);
    std::vector<BooleanCrossingRecord> list;
    // The answer is false when the list ran out of room, so it has to be checked before the
    // crossings are used.
    ASSERT_TRUE(CollectEdgeCrossings(index, list));
    ClassifyCrossings(true, true, true, kBooleanUnion, list);
    ASSERT_EQ(list.size(), c.positions.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].kind, kCrossingProper);
      EXPECT_NEAR(list[i].position, c.positions[i], 1e-12);
    }
  }
}

// Two squares touching at a corner, the line running up along the right side
// of the first (lying to the line's left) and the left side of the second
// (to its right): each stretch counts by the flag of its side.
TEST_F(EdgeCrossings, StretchesAlongTheBoundaryCountByTheirSide) {
  const PolygonShape touching =
      shapes::FromRings({shapes::Rect(0, 0, 1, 1), shapes::Rect(1, 1, 2, 2)});
  const ShapeLineIndex index(touching);
  const struct {
    bool left, right;
    std::vector<double> positions;
  } cases[] = {
      {true, true, {1, 3}},
      {true, false, {1, 2}},
      {false, true, {2, 3}},
      {false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right));
    // The line starts at y = -1, so the first square's side covers positions 1 to 2 and the
    // second's 2 to 3. With both flags set the stretches join, and nothing is left at position 2.
    SetEdge(1, -1, 1, 4);
    std::vector<BooleanCrossingRecord> list;
    ASSERT_TRUE(CollectEdgeCrossings(index, list));
    ClassifyCrossings(c.left, c.right, true, kBooleanUnion, list);
    ASSERT_EQ(list.size(), c.positions.size());
    for (size_t i = 0; i < list.size(); ++i) EXPECT_NEAR(list[i].position, c.positions[i], 1e-12);
  }
}

TEST_F(EdgeCrossings, OpenAndSmallFiguresHaveNoCrossings) {
  PolygonShape open;
  // The zigzag passes through y = 0 three times, so the empty list comes from the figure being
  // open and not from the line missing it.
  open.vertices = {MakeVertex(0, -1), MakeVertex(1, 1), MakeVertex(2, -1), MakeVertex(3, 1)};
  SetSingleFigure(open);
  PolygonShape triangle;
  // The last vertex repeats the first: the figure is closed but goes out and back along one
  // segment.
  triangle.vertices = {MakeVertex(0, -1), MakeVertex(1, 1), MakeVertex(0, -1)};
  SetSingleFigure(triangle);
  SetEdge(-5, 0, 5, 0);
  for (const PolygonShape* s : {&open, &triangle}) {
    const ShapeLineIndex index(*s);
    std::vector<BooleanCrossingRecord> list;
    ASSERT_TRUE(CollectEdgeCrossings(index, list));
    EXPECT_TRUE(list.empty());
  }
}

TEST_F(EdgeCrossings, AFullListIsReported) {
  SetScratchPointCapacity(28 * 2);  // room for one record
  const PolygonShape diamond = Diamond();
  const ShapeLineIndex index(diamond);
  // This line crosses the diamond twice, one record more than the list can hold.
  SetEdge(0.5, -3, 0.5, 3);
  std::vector<BooleanCrossingRecord> list;
  EXPECT_FALSE(CollectEdgeCrossings(index, list));
}

TEST_F(EdgeCrossings, IntervalMerging) {
  SetEdge(0, 0, 10, 0);
  // Wraps plain positions as proper crossings. They are read two at a time, as the start and end
  // of a stretch inside the shape.
  auto pairs = [](std::vector<double> p) {
    std::vector<BooleanCrossingRecord> a;
    for (double v : p) a.push_back({v, 0, kCrossingProper, 0, 1});
    return a;
  };
  // A tolerance that is a power of two makes a gap of exactly the tolerance.
  SetTolerance(1.0 / 1024);
  const double tol = EngineTolerance();
  const struct {
    const char* name;
    std::int16_t mode;
    // The intervals held before the call, the crossings of the next shape, and the intervals
    // expected afterwards. Intersecting 1-4 and 6-9 with 3-7, for example, leaves 3-4 and 6-7.
    std::vector<double> before, pairs, after;
  } cases[] = {
      {"first shape taken as it is", kIntervalUnite, {}, {-1, 2, 4, 5}, {-1, 2, 4, 5}},
      {"overlapping intervals unite", kIntervalUnite, {1, 3}, {2, 5}, {1, 5}},
      {"gaps of exactly the tolerance close", kIntervalUnite, {1, 3}, {3 + tol, 5}, {1, 5}},
      {"pairs beside the edge are not used", kIntervalUnite, {1, 3}, {-5, -1, 11, 12}, {1, 3}},
      {"intersection with each of several stretches",
       kIntervalIntersect,
       {0, 10},
       {1, 2, 5, 6},
       {1, 2, 5, 6}},
      {"intersection of partly overlapping",
       kIntervalIntersect,
       {1, 4, 6, 9},
       {3, 7},
       {3, 4, 6, 7}},
      {"subtraction", kIntervalSubtract, {1, 9}, {3, 5}, {1, 3, 5, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // MergeIntervals takes its mode from the shared state, so it must be set before each call.
    Boolean().intervalMode = c.mode;
    std::vector<BooleanCrossingRecord> a = pairs(c.pairs);
    std::vector<double> b = c.before;
    ASSERT_TRUE(MergeIntervals(nullptr, a, b));
    ASSERT_EQ(b.size(), c.after.size());
    for (size_t i = 0; i < b.size(); ++i) EXPECT_DOUBLE_EQ(b[i], c.after[i]);
  }
}

TEST_F(EdgeCrossings, EmittedPieces) {
  SetEdge(0, 0, 10, 0);
  const struct {
    const char* name;
    // Outside keeps what the intervals leave of the edge: 2-3 and 5-12 on an edge of length 10
    // leave 0-2 and 3-5, with nothing after 12. Inside keeps the intervals themselves, cut to 0
    // and 10.
    bool outside;
    std::vector<double> intervals;
    std::vector<double> pieces;  // x of each emitted end, in order
  } cases[] = {
      {"no intervals, outside: the whole edge", true, {}, {0, 10}},
      {"no intervals, inside: nothing", false, {}, {}},
      {"outside two intervals", true, {2, 3, 5, 12}, {0, 2, 3, 5}},
      {"inside, clamped to the edge", false, {-1, 3, 8, 12}, {0, 3, 8, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The emit functions return nothing and add their pieces to the open result, so it must be
    // opened first and finished before it is read.
    BooleanNewResult({});
    if (c.outside)
      EmitOutsidePieces(c.intervals);
    else
      EmitInsidePieces(c.intervals);
    const SegmentElement result = ConsumeResultElement(BooleanFinishResult());
    ASSERT_EQ(result.vertices.size(), c.pieces.size());
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_DOUBLE_EQ(X(result.vertices[i]), c.pieces[i]);
      EXPECT_EQ(Y(result.vertices[i]), 0);
    }
  }
}

}  // namespace

/*
 * Runs the plane boolean engine on small shapes and compares the outcome with fixed signed areas
 * and vertex counts. The usual path is to fill a ShapeList, call BooleanOf2DElements and read the
 * result from slot 0; on success the other slots are empty, while a failed trace leaves the
 * operands in place and sets BooleanResultCode. BooleanOfTwo is tried as well, which returns a new
 * shape and keeps its operands. The engine works with global state, a tolerance, a scratch
 * capacity and the drawing's view transform, so the fixture resets the first three and one test
 * checks that the last is put back.
 */
#include "geometry/boolean_engine.h"
#include "geometry/edge_crossings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/view_transform.h"
#include "geometry/engine_tolerance.h"
#include "geometry/polyline_record.h"
#include "shape_helpers.h"

namespace {

using shapes::FromRings;
using shapes::Rect;
using shapes::Reversed;
using shapes::Square;

// The engine's global state and tolerance are reset around every test.
class BooleanEngine : public ::testing::Test {
 protected:
  // A result code left by an earlier test must not be read as this one's.
  void SetUp() override { BooleanResetState({}); }
  void TearDown() override {
    // Called without an argument this brings back the default capacity, which one test lowers so
    // far that later operations would fail.
    SetScratchPointCapacity();
    SetTolerance(kDefaultEngineTolerance);
  }
};

// Written in the table as {{areas}, vertices}: {{16, -4}, 10} is an outer boundary of area 16 with
// a hole of 4 and ten vertices in all, {{38, -1, -1}} leaves the count unchecked, and {{}} expects
// no result.
struct Expected {
  // Signed figure areas (outer boundaries positive), in any order after the
  // first, which must be an outer boundary. Empty: no result.
  std::vector<double> areas;
  std::int32_t vertices = -1;  // total vertex count when checked
};

// The order of the operands matters: `subtract` is a minus b.
struct OperandPair {
  std::string name;
  PolygonShape a, b;
  Expected unite, subtract, intersect;
};

// Vertex counts include the closing repeat of each figure. For the offset squares the overlap is
// 1, so the union is 4 + 4 - 1 = 7 with eight corners and nine vertices, and the difference is 4 -
// 1 = 3 with six corners and seven vertices. Vertices left in the middle of a straight side must
// be gone: two unit squares sharing an edge unite to a rectangle of 5 vertices, not 7.
std::vector<OperandPair> Pairs() {
  const PolygonShape squareWithHole = FromRings({Rect(0, 0, 4, 4), Rect(1, 1, 3, 3)});
  // Area 36 - 4 = 32. The bar used with it adds 1 beyond each side, so the union's outer boundary
  // is 38, and it leaves two strips of 2 by 0.5 of the hole, the two areas of -1. Subtracting it
  // takes 2 from each side of the hole, which parts the shape into 14 and 14.
  const PolygonShape ringWithHole = FromRings({Rect(0, 0, 6, 6), Rect(2, 2, 4, 4)});
  return {
      {"offset squares", Square(0, 0, 2, 2), Square(1, 1, 3, 3), {{7}, 9}, {{3}, 7}, {{1}, 5}},
      {"square with a hole and the square filling it",
       squareWithHole,
       Square(1, 1, 3, 3),
       {{16}, 5},
       {{16, -4}, 10},
       {{}}},
      {"square with a hole and a square over its hole",
       squareWithHole,
       Square(0.5, 0.5, 3.5, 3.5),
       {{16}, 5},
       {{16, -9}, 10},
       {{9, -4}, 10}},
      {"shared edge", Square(0, 0, 1, 1), Square(1, 0, 2, 1), {{2}, 5}, {{1}, 5}, {{}}},
      {"collinear overlapping edges",
       Square(0, 0, 2, 1),
       Square(1, 0, 3, 1),
       {{3}, 5},
       {{1}, 5},
       {{1}, 5}},
      {"partly shared edge", Square(0, 0, 2, 1), Square(1, 1, 3, 2), {{4}, 9}, {{2}, 5}, {{}}},
      {"equal squares", Square(0, 0, 1, 1), Square(0, 0, 1, 1), {{1}, 5}, {{}}, {{1}, 5}},
      {"squares touching at a corner",
       Square(0, 0, 1, 1),
       Square(1, 1, 2, 2),
       {{1, 1}, 10},
       {{1}, 5},
       {{}}},
      {"shape with a hole against a bar crossing it",
       ringWithHole,
       Square(-1, 2.5, 7, 3.5),
       {{38, -1, -1}},
       {{14, 14}},
       {{2, 2}, 10}},
      {"diamond with its four corners on the square's edges",
       Square(-1, -1, 1, 1),
       FromRings({{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}}),
       {{4}, 5},
       {{4, -2}, 10},
       {{2}, 5}},
      {"operand of two squares touching at a corner, square touching both",
       FromRings({Rect(0, 0, 1, 1), Rect(1, 1, 2, 2)}),
       Square(1, 0, 2, 1),
       {{3}, 7},
       {{1, 1}, 10},
       {{}}},
      {"triangles meeting at a corner that lies on the other operand's edge",
       FromRings({{{4, 6}, {4, 5}, {5, 5}}, {{3, 6}, {3, 5}, {4, 5}}}),
       FromRings({{{6, 2}, {6, 5}, {7, 5}, {7, 6}, {5, 6}, {5, 5}, {4, 5}}}),
       {{5.5, 0.5}},
       {{0.5, 0.5}, 8},
       {{}}},
      {"clockwise operand",
       FromRings({Reversed(Rect(0, 0, 2, 2))}),
       Square(1, 1, 3, 3),
       {{7}, 9},
       {{3}, 7},
       {{1}, 5}},
  };
}

void ExpectResult(const std::optional<PolygonShape>& result, const Expected& want,
                  const std::string& what) {
  SCOPED_TRACE(what);
  // Empty areas mean that the operation must yield no shape at all, not a shape without figures.
  if (want.areas.empty()) {
    EXPECT_FALSE(result.has_value());
    return;
  }
  ASSERT_TRUE(result.has_value());
  // Fatal, because got[0] and the pairwise loop below rely on equal, non-zero sizes.
  ASSERT_EQ(result->figures.size(), want.areas.size());
  EXPECT_TRUE(FigureTableIsSound(*result));
  std::vector<double> got;
  for (size_t f = 0; f < result->figures.size(); ++f) {
    got.push_back(shapes::FigureArea(*result, f));
    // Every figure is closed: its last vertex repeats its first exactly.
    EXPECT_TRUE(
        SameXY(result->Vertex(result->figures[f].first), result->Vertex(result->figures[f].last)));
  }
  // Has to come before the sort, which puts holes first: {100, -25} becomes {-25, 100}.
  EXPECT_GT(got[0], 0) << "the first figure is an outer boundary";
  std::vector<double> expected = want.areas;
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << i;
  // The default of -1 leaves the count unchecked.
  if (want.vertices >= 0) {
    EXPECT_EQ(result->VertexCount(), want.vertices);
  }
}

TEST_F(BooleanEngine, FixtureTableOfOperandPairs) {
  for (const OperandPair& p : Pairs()) {
    SCOPED_TRACE(p.name);
    // `want` refers into `p`, which lives in the vector that the range-for keeps alive for the
    // whole loop.
    const struct {
      std::int16_t op;
      const Expected& want;
      const char* name;
    } runs[] = {{kBooleanUnion, p.unite, "union"},
                {kBooleanDifference, p.subtract, "difference"},
                {kBooleanIntersection, p.intersect, "intersection"}};
    for (const auto& run : runs) {
      BooleanResetState({});
      // The list gets copies, because the call empties its slots and the same pair is needed for
      // the next operation.
      ShapeList list{p.a, p.b};
      const std::int16_t made = BooleanOf2DElements(list, 2, run.op, true, false);
      EXPECT_EQ(BooleanResultCode(), 0) << run.name;
      // An empty result is no error: the call returns 0 while the result code stays 0, as for the
      // intersection of squares that share just an edge.
      EXPECT_EQ(made, run.want.areas.empty() ? 0 : 1) << run.name;
      ExpectResult(list[0], run.want, run.name);
      EXPECT_FALSE(list[1].has_value()) << run.name << ": inputs consumed";
      // The tolerance must be at its default again after the call, or the next operation would run
      // with another one.
      EXPECT_EQ(EngineTolerance(), kDefaultEngineTolerance) << run.name;
    }
  }
}

// The bounds lie apart, from x = 1 to x = 3, so nothing can cross. The union is then both squares,
// the intersection nothing, and the difference the first operand vertex for vertex.
TEST_F(BooleanEngine, DisjointSquaresThroughBooleanOfTwo) {
  std::optional<PolygonShape> a = Square(0, 0, 1, 1), b = Square(3, 0, 4, 1);
  std::optional<PolygonShape> u = BooleanOfTwo(a, b, kBooleanUnion, false);
  ExpectResult(u, {{1, 1}, 10}, "union: both as figures of one polyline");
  EXPECT_FALSE(BooleanOfTwo(a, b, kBooleanIntersection, false).has_value());
  std::optional<PolygonShape> d = BooleanOfTwo(a, b, kBooleanDifference, false);
  // Fatal, since the lines below dereference the result.
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->vertices.size(), a->vertices.size());
  EXPECT_TRUE(std::equal(d->vertices.begin(), d->vertices.end(), a->vertices.begin(), SameXY));
  // The operands are kept.
  EXPECT_TRUE(a.has_value() && b.has_value());
  // Bounds that only touch go through the full cut.
  std::optional<PolygonShape> c = Square(1, 0, 2, 1);
  // The common edge at x = 1 disappears and its ends drop out of the straight sides, which leaves
  // a 2 by 1 rectangle: area 2 and five vertices.
  ExpectResult(BooleanOfTwo(a, c, kBooleanUnion, false), {{2}, 5}, "touching bounds");
}

// Slot 0 is the shape that is cut, and the others are taken from it. The three cutters have area 9
// each and overlap in two unit squares, at (3,3) and (5,5), so the hole is 27 - 2 = 25.
TEST_F(BooleanEngine, OneShapeMinusThree) {
  ShapeList list{Square(0, 0, 10, 10), Square(1, 1, 4, 4), Square(3, 3, 6, 6), Square(5, 5, 8, 8)};
  ASSERT_EQ(BooleanOf2DElements(list, 4, kBooleanDifference, true, false), 1);
  EXPECT_EQ(BooleanResultCode(), 0);
  // One hole: the union of the three (25), cut out of the first.
  ExpectResult(list[0], {{100, -25}}, "difference");
  for (size_t i = 1; i < list.size(); ++i) EXPECT_FALSE(list[i].has_value()) << i;
}

TEST_F(BooleanEngine, TheDrawingsViewTransformIsPutBack) {
  ViewTransformRecord saved;
  // The view transform is global, so the one in force is kept and installed again at the end for
  // the tests that follow.
  FetchViewTransform(saved);
  ViewTransformRecord turned;
  SetViewTransformFromAngles(turned, nullptr, 0.5, 0.25);
  InstallViewTransform(turned);
  // Without a turned view in force the checks below would prove nothing.
  ASSERT_EQ(CurrentViewTransform.nonIdentity, 1);
  // The result is that of the plane shapes, whatever the drawing's view.
  ShapeList list{Square(0, 0, 10, 10), Square(1, 1, 4, 4), Square(3, 3, 6, 6), Square(5, 5, 8, 8)};
  ASSERT_EQ(BooleanOf2DElements(list, 4, kBooleanDifference, true, false), 1);
  ExpectResult(list[0], {{100, -25}}, "difference");
  EXPECT_EQ(CurrentViewTransform.nonIdentity, 1);
  // Also when the operation fails.
  ShapeList lone{Square(0, 0, 1, 1)};
  // One operand is too few to combine, so the call returns 0.
  EXPECT_EQ(BooleanOf2DElements(lone, 1, kBooleanUnion, true, false), 0);
  EXPECT_EQ(CurrentViewTransform.nonIdentity, 1);
  InstallViewTransform(saved);
}

TEST_F(BooleanEngine, UnusableOperandsAreSkipped) {
  // A two-vertex figure cannot be made a closed polygon: with one usable
  // shape left the operation yields nothing.
  PolygonShape line;
  line.vertices = {MakeVertex(0, 0), MakeVertex(5, 5)};
  // Makes both vertices one figure, so the record itself is complete and the operand drops out for
  // its shape alone.
  SetSingleFigure(line);
  ShapeList list{Square(0, 0, 2, 2), line};
  EXPECT_EQ(BooleanOf2DElements(list, 2, kBooleanUnion, true, false), 0);
  EXPECT_EQ(BooleanResultCode(), 0);

  // An operand whose record the reader refused is absent from the list: the
  // engine skips it and combines the others.
  ShapeList read{Square(0, 0, 2, 2), std::nullopt, Square(1, 0, 3, 2)};
  ASSERT_EQ(BooleanOf2DElements(read, 3, kBooleanUnion, true, false), 1);
  // The rectangles 0 to 2 and 1 to 3 overlap and unite to 3 by 2 = 6. The result lands in slot 0,
  // whichever slots were empty.
  ExpectResult(read[0], {{6}, 5}, "the two sound operands");
}

// The four-iterator form of std::equal also compares the lengths, so shapes of different size give
// false instead of reading past an end.
bool SameShape(const PolygonShape& a, const PolygonShape& b) {
  return a.figures == b.figures && std::equal(a.vertices.begin(), a.vertices.end(),
                                              b.vertices.begin(), b.vertices.end(), SameXY);
}

// A star of `count` corners alternating between radius 1 and 0.9.
PolygonShape Star(double cx, double cy, int count) {
  shapes::Ring ring;
  for (int i = 0; i < count; ++i) {
    // An even `count` is needed for the radii to alternate all the way round; with an odd one the
    // last and the first corner would both have radius 1.
    const double angle = 2 * M_PI * i / count, r = i % 2 ? 0.9 : 1.0;
    ring.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  return FromRings({ring});
}

// The centres are 1.5 apart and the radii at least 0.9, so the outlines do cross. A failed trace
// must return 0, set the code and leave both slots as they were, which the kept originals `a` and
// `b` show.
TEST_F(BooleanEngine, PassingTheResultRoomFailsWithInputsKept) {
  // Two overlapping stars of 9,000 corners: the union's pieces pass the
  // result element's 32,000 vertices.
  const PolygonShape a = Star(0, 0, 9000), b = Star(1.5, 0, 9000);
  ShapeList list{a, b};
  EXPECT_EQ(BooleanOf2DElements(list, 2, kBooleanUnion, true, false), 0);
  EXPECT_EQ(BooleanResultCode(), kBooleanTraceFailed);
  ASSERT_TRUE(list[0].has_value() && list[1].has_value());
  EXPECT_TRUE(SameShape(*list[0], a));
  EXPECT_TRUE(SameShape(*list[1], b));
}

TEST_F(BooleanEngine, FullCrossingListFailsInsteadOfDroppingEvents) {
  // Room for three crossing records: the edges of the first square meet the
  // second shape's five-square comb more often.
  SetScratchPointCapacity(28 * 4);
  // Each rectangle reaches from y = -1 to 5, past both the bottom and the top of the square. The
  // bottom edge alone is met six times, at x = 1 to 6, twice the room set above.
  PolygonShape comb = FromRings({Rect(1, -1, 2, 5), Rect(3, -1, 4, 5), Rect(5, -1, 6, 5)});
  ShapeList list{Square(0, 0, 8, 4), comb};
  EXPECT_EQ(BooleanOf2DElements(list, 2, kBooleanUnion, true, false), 0);
  EXPECT_EQ(BooleanResultCode(), kBooleanTraceFailed);
  EXPECT_TRUE(list[0].has_value() && list[1].has_value());
  // The tolerance has to come back on the failure path too.
  EXPECT_EQ(EngineTolerance(), kDefaultEngineTolerance);
}

// The flags depend on the order of k and j as well as on the operation: for a union, `left` is
// true for 2 and 1 but false for 1 and 2, while `right` and `outside` stay true.
TEST_F(BooleanEngine, TieFlagsTable) {
  const struct {
    std::int16_t op;
    std::int32_t k, j;
    bool left, right, outside;
    std::int16_t mode;
  } rows[] = {
      {kBooleanUnion, 2, 1, true, true, true, kIntervalUnite},
      {kBooleanUnion, 1, 2, false, true, true, kIntervalUnite},
      {kBooleanDifference, 1, 2, true, false, true, kIntervalUnite},
      {kBooleanDifference, 2, 1, false, false, false, kIntervalUnite},
      {kBooleanDifference, 2, 3, true, true, false, kIntervalUnite},
      {kBooleanIntersection, 1, 2, true, false, false, kIntervalIntersect},
      {kBooleanIntersection, 2, 1, false, false, false, kIntervalIntersect},
      {kBooleanOuterPieces, 1, 2, false, false, true, kIntervalUnite},
  };
  for (const auto& r : rows) {
    // Each flag starts as the opposite of what is expected, so one that SetTieFlags leaves unset
    // shows up as a failure.
    bool left = !r.left, right = !r.right, outside = !r.outside;
    std::int16_t mode = 0;
    // The call takes `right` before `left`, the other way round from the table's columns.
    SetTieFlags(r.op, r.k, r.j, right, left, outside, mode);
    EXPECT_EQ(left, r.left) << r.op << " " << r.k << " " << r.j;
    EXPECT_EQ(right, r.right) << r.op << " " << r.k << " " << r.j;
    EXPECT_EQ(outside, r.outside) << r.op << " " << r.k << " " << r.j;
    EXPECT_EQ(mode, r.mode) << r.op << " " << r.k << " " << r.j;
  }
}

}  // namespace

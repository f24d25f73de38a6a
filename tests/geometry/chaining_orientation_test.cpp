/*
 * Checks how loose vertex runs are linked into polylines and how the figures of a shape are then
 * turned and ordered. A chainer is driven by Begin, then AddPiece for each run, then Finish, while
 * LinkPiecesIntoPolylines takes a whole set of runs at once. Joining depends on the engine
 * tolerance, a setting shared by the tests. The orientation tests pass shapes through
 * PreparePolylineElement, which changes them in place, and read back signed areas, the figure
 * table and the vertices. Vertex numbers and figure spans count from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "geometry/engine_tolerance.h"
#include "geometry/figure_orientation.h"
#include "geometry/polyline_chainer.h"
#include "shape_helpers.h"

namespace {

using Piece = std::vector<Point2DRecord>;

Piece Segment(double x0, double y0, double x1, double y1) {
  return {MakeVertex(x0, y0), MakeVertex(x1, y1)};
}

class Chaining : public ::testing::Test {
 protected:
  // The tolerance is engine-wide state, so a value left behind by one test would decide which ends
  // meet in the next.
  void TearDown() override { SetTolerance(kDefaultEngineTolerance); }
};

// In each row but the first, the first two pieces are opposite sides with no common end. The
// second row starts with side 3 and then side 1, so side 1 has to wait until side 0 or 2 has
// extended the chain.
TEST_F(Chaining, FourSidesOfASquareInAnyOrderAndDirection) {
  const Piece sides[4] = {Segment(0, 0, 1, 0), Segment(1, 0, 1, 1), Segment(1, 1, 0, 1),
                          Segment(0, 1, 0, 0)};
  const struct {
    int order[4];
    bool reversed[4];
  } cases[] = {{{0, 1, 2, 3}, {false, false, false, false}},
               {{3, 1, 0, 2}, {false, true, false, true}},
               {{2, 0, 3, 1}, {true, true, true, true}},
               {{1, 3, 2, 0}, {false, false, true, false}}};
  for (const auto& c : cases) {
    std::vector<Piece> pieces;
    for (int i = 0; i < 4; ++i) {
      Piece p = sides[c.order[i]];
      // The flag belongs to the position in the order, not to the side: in the second row the flag
      // at index 1 reverses side 1, and the one at index 3 reverses side 2.
      if (c.reversed[i]) std::reverse(p.begin(), p.end());
      pieces.push_back(p);
    }
    const std::vector<PolygonShape> out = LinkPiecesIntoPolylines(pieces, {});
    ASSERT_EQ(out.size(), 1u);
    const PolygonShape& s = out[0];
    // The four corners and the first one repeated at the end.
    ASSERT_EQ(s.VertexCount(), 5);
    ASSERT_EQ(s.figures.size(), 1u);
    // Compares both doubles of the two end vertices byte for byte, so an end that is merely within
    // tolerance of the start would fail.
    EXPECT_EQ(std::memcmp(&s.Vertex(1), &s.Vertex(5), 16), 0) << "ends bitwise equal";
    EXPECT_GT(shapes::FigureArea(s, 0), 0) << "oriented counter-clockwise";
  }
}

TEST_F(Chaining, JoinRules) {
  TLinkGIPtsArr chainer;
  chainer.SetDocument({});
  chainer.Begin();
  // The chain runs from (0, 0) to (1, 1), which leaves both ends free for the pieces that follow.
  const Piece first{MakeVertex(0, 0), MakeVertex(1, 0), MakeVertex(1, 1)};
  ASSERT_TRUE(chainer.AddPiece(first.data(), 3));
  // A segment retracing the chain's last segment is refused.
  const Piece back = Segment(1, 1, 1, 0);
  EXPECT_FALSE(chainer.AddPiece(back.data(), 2));
  // A piece meeting both ends joins at the front.
  const Piece both{MakeVertex(1, 1), MakeVertex(0, 1), MakeVertex(0, 0)};
  // The last vertex of the piece meets the front of the chain, giving (1, 1), (0, 1), (0, 0), (1,
  // 0), (1, 1). Joined at the back instead, the chain would start at (0, 0) and have (1, 1) as its
  // third vertex, so the checks on vertices 1 and 3 tell the two apart.
  ASSERT_TRUE(chainer.AddPiece(both.data(), 3));
  EXPECT_TRUE(chainer.Closed());
  const PolygonShape* chain = chainer.Chain();
  ASSERT_EQ(chain->VertexCount(), 5);
  EXPECT_EQ(X(chain->Vertex(1)), 1);
  EXPECT_EQ(Y(chain->Vertex(1)), 1);
  EXPECT_EQ(X(chain->Vertex(3)), 0);
  EXPECT_EQ(Y(chain->Vertex(3)), 0);
  // A closed chain takes nothing more.
  const Piece more = Segment(1, 1, 5, 5);
  // The piece does start at the chain's end point (1, 1), so the refusal comes from the chain
  // being closed and not from a gap.
  EXPECT_FALSE(chainer.AddPiece(more.data(), 2));
  std::optional<PolygonShape> done = chainer.Finish();
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->figures, (std::vector<FigureSpan>{{1, 5}}));

  // A chain of one vertex yields no element.
  chainer.Begin();
  // AddPiece accepts a single vertex as a start; it is Finish that turns the chain down.
  const Piece dot{MakeVertex(3, 3)};
  ASSERT_TRUE(chainer.AddPiece(dot.data(), 1));
  EXPECT_FALSE(chainer.Finish().has_value());
}

TEST_F(Chaining, ToleranceOfTheJoiningCommandIsRestored) {
  // The ends are 5e-7 apart. The linking call bridges that gap, so it must work with a wider
  // tolerance than the default and put the default back before it returns.
  const std::vector<Piece> pieces = {Segment(0, 0, 1, 0), Segment(1 + 5e-7, 0, 2, 1)};
  const std::vector<PolygonShape> joined = LinkPiecesIntoPolylines(pieces, {});
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].VertexCount(), 3);
  EXPECT_EQ(EngineTolerance(), kDefaultEngineTolerance);
  // At the engine's own tolerance the same ends stay apart.
  TLinkGIPtsArr chainer;
  chainer.SetDocument({});
  chainer.Begin();
  ASSERT_TRUE(chainer.AddPiece(pieces[0].data(), 2));
  EXPECT_FALSE(chainer.AddPiece(pieces[1].data(), 2));
}

// The runs share the vertex (31999, 1), so a join adds one vertex less than the tail holds. With
// 1000 vertices the result would be 32999, which is refused; with 700 it is 32699, which is
// accepted.
TEST_F(Chaining, AJoinPastTheVertexLimitIsRefused) {
  Piece longRun;
  for (int i = 0; i < 32000; ++i) longRun.push_back(MakeVertex(i, i % 2));
  Piece tail;
  for (int i = 0; i < 1000; ++i) tail.push_back(MakeVertex(31999 + i, 1 + 2 * i));
  TLinkGIPtsArr chainer;
  chainer.SetDocument({});
  chainer.Begin();
  ASSERT_TRUE(chainer.AddPiece(longRun.data(), std::int32_t(longRun.size())));
  EXPECT_FALSE(chainer.AddPiece(tail.data(), std::int32_t(tail.size())));
  // A refused join leaves the chain as it was, so a shorter piece can still be added to it.
  EXPECT_EQ(chainer.Chain()->VertexCount(), 32000);
  tail.resize(700);
  EXPECT_TRUE(chainer.AddPiece(tail.data(), std::int32_t(tail.size())));
  EXPECT_EQ(chainer.Chain()->VertexCount(), 32699);
  // The buffer keeps room for at least 30 vertices beyond those in use.
  EXPECT_GE(chainer.Capacity(), 32699 + 30);
}

// The expected values agree with ten to the power of the extent's decimal logarithm, its fraction
// dropped, less nine: 0.05 has the logarithm -1.3, which gives -1 - 9 = -10. In the last box the
// largest extent is the 20 along z, so depth counts too.
TEST(ModelTolerance, FollowsTheLargestExtent) {
  const struct {
    RealBox3D box;
    double tolerance;
  } cases[] = {{{{0, 0, 0}, {1234, 10, 0}}, 1e-6},
               {{{0, 0, 0}, {0.05, 0.01, 0}}, 1e-10},
               {{{0, 0, -20}, {1, 1, 0}}, 1e-8}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ModelTolerance(c.box), c.tolerance);
}

using shapes::FromRings;
using shapes::Rect;
using shapes::Reversed;

// A figure inside an even number of others ends up with a positive area, one inside an odd number
// with a negative area. The island lies inside two, so it is positive again. An outer boundary
// also moves ahead of its hole in the table, as in the case that lists the hole first.
TEST(FigureOrientation, Cases) {
  const struct {
    const char* name;
    PolygonShape shape;
    std::vector<double> areas;  // signed, in table order afterwards
  } cases[] = {
      {"clockwise square", FromRings({Reversed(Rect(0, 0, 1, 1))}), {1}},
      {"counter-clockwise square", FromRings({Rect(0, 0, 1, 1)}), {1}},
      {"hole listed first", FromRings({Rect(1, 1, 2, 2), Rect(0, 0, 3, 3)}), {9, -1}},
      {"island in a hole",
       FromRings({Rect(0, 0, 10, 10), Rect(1, 1, 9, 9), Rect(3, 3, 4, 4)}),
       {100, -64, 1}},
      {"hole whose every corner lies on the outer boundary",
       FromRings({{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, Rect(-1, -1, 1, 1)}),
       {4, -2}},
      // Its first two corners lie on the outer left side; the third decides.
      {"hole sharing a side with the outline",
       FromRings({Rect(0, 0, 10, 10), {{0, 2}, {0, 8}, {5, 5}}}),
       {100, -15}},
      {"squares sharing a corner", FromRings({Rect(0, 0, 1, 1), Rect(1, 1, 2, 2)}), {1, 1}},
      {"two separate squares, one clockwise",
       FromRings({Reversed(Rect(0, 0, 1, 1)), Rect(5, 5, 7, 7)}),
       {1, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PolygonShape s = c.shape;
    PreparePolylineElement(s, true);
    // Stops here on a wrong count, as the loop below indexes the figures by the expected areas.
    ASSERT_EQ(s.figures.size(), c.areas.size());
    EXPECT_TRUE(FigureTableIsSound(s));
    for (size_t f = 0; f < c.areas.size(); ++f)
      EXPECT_DOUBLE_EQ(shapes::FigureArea(s, f), c.areas[f]);
  }
}

// Both the spans and the vertices must move: the larger square, listed second, has to supply
// vertices 1 to 5, and the hole vertices 6 to 10.
TEST(FigureOrientation, ReorderedVerticesFollowTheTable) {
  PolygonShape s = FromRings({Rect(1, 1, 2, 2), Rect(0, 0, 3, 3)});
  PreparePolylineElement(s, true);
  EXPECT_EQ(s.figures, (std::vector<FigureSpan>{{1, 5}, {6, 10}}));
  EXPECT_EQ(X(s.Vertex(1)), 0);
  EXPECT_EQ(X(s.Vertex(6)), 1);
}

TEST(FigureOrientation, SmallAndOpenFigures) {
  // A two-vertex figure is neither turned nor taken for an outer boundary.
  PolygonShape s;
  s.vertices = {MakeVertex(2, 0), MakeVertex(0, 0)};
  s.figures = {{1, 2}};
  PreparePolylineElement(s, true);
  EXPECT_EQ(X(s.Vertex(1)), 2);
  // An open run is closed by an edge back to its first vertex for the test.
  PolygonShape open;
  // The run goes up, right and down, which is clockwise, so the sign test answers false. Turning
  // it makes the last vertex (1, 0) the first.
  open.vertices = {MakeVertex(0, 0), MakeVertex(0, 1), MakeVertex(1, 1), MakeVertex(1, 0)};
  SetSingleFigure(open);
  EXPECT_FALSE(PolygonSignedAreaSign(1, 4, open));
  PreparePolylineElement(open, true);
  EXPECT_TRUE(PolygonSignedAreaSign(1, 4, open));
  EXPECT_EQ(X(open.Vertex(1)), 1);
  EXPECT_EQ(Y(open.Vertex(1)), 0);
}

TEST(FigureOrientation, PointInPolygonClassification) {
  const PolygonShape sq = FromRings({Rect(0, 0, 2, 2)});
  const Point2DRecord* v = sq.vertices.data();
  // The answer is 1 inside, -1 outside and 0 when the vertical line through the point cannot
  // decide. So 0 does not mean on the boundary: (5, 1) is well outside and still gives 0, because
  // its line misses the square.
  const struct {
    double x, y;
    std::int16_t want;
  } points[] = {{1, 1, 1}, {1, 3, -1},        {5, 1, 0},   // the vertical line misses it
                {1, 2, 0}, {1, 2 - 5e-11, 0}, {0, 1, 0}};  // on the boundary; on a vertex line
  for (const auto& p : points)
    EXPECT_EQ(ClassifyPointAgainstOutline(p.x, p.y, v, sq.VertexCount()), p.want)
        << p.x << "," << p.y;
  // The vertical line through a vertex: the boundary passing through it
  // crosses once, a corner touching it from one side twice or not at all.
  const PolygonShape diamond = FromRings({{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}});
  // Corners worked out as crossings, at large coordinates: the left side
  // leans off the vertical by less than the rounding of its ends.
  const double big = 4194304;
  // Doubles of this size are 2^-30, about 9.3e-10, apart, so adding 5e-10 rounds up to the next
  // one and the left side leans by a single step.
  const PolygonShape leaning =
      FromRings({{{big, big}, {2 * big, big}, {2 * big, 2 * big}, {big + 5e-10, 2 * big}}});
  const struct {
    const PolygonShape* shape;
    double x, y;
    std::int16_t want;
  } more[] = {{&diamond, 0, 0.5, 1},
              {&diamond, 0, -0.5, 1},
              {&diamond, 0, 2, -1},
              {&diamond, 1, 0, 0},
              {&diamond, -0.5, 0.5, 0},
              {&leaning, big, 1.5 * big, 0},
              {&leaning, 1.5 * big, 1.5 * big, 1}};
  for (const auto& p : more)
    EXPECT_EQ(
        ClassifyPointAgainstOutline(p.x, p.y, p.shape->vertices.data(), p.shape->VertexCount()),
        p.want)
        << p.x << "," << p.y;
}

}  // namespace

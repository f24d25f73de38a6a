// Arcs by centre: the direction byte and the bounds, mirrors and moves, the
// end on the circle (also when the third point lies on the centre), the
// split with the option key, and the rubber band's turning sense. Then the
// intersections of both arc kinds.
#include "tests/tools2d/arc_test_support.h"

namespace tools2d_test {
namespace {

TEST_F(CircularArcTest, DirectionByteChoosesWhichWayTheArcRuns) {
  struct Case {
    std::uint8_t direction;
    double start, end;
    RealRect bounds;
  };
  const Case cases[] = {{0, 180, 450, {-10, -10, 10, 10}}, {1, 90, 180, {0, 0, 10, 10}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.direction));
    tb::Handle& h = MakeArc(ArcC(), {0, 0}, {10, 0}, {0, 5}, 0, c.direction);
    const ArcElementRecord& a = *CircularArcRecord(h);
    EXPECT_EQ(double(a.startAngle), c.start);
    EXPECT_EQ(double(a.endAngle), c.end);
    const RealRect b = Bounds(h);
    EXPECT_NEAR(b.minFirst, c.bounds.minFirst, 1e-12);
    EXPECT_NEAR(b.minSecond, c.bounds.minSecond, 1e-12);
    EXPECT_NEAR(b.maxFirst, c.bounds.maxFirst, 1e-12);
    EXPECT_NEAR(b.maxSecond, c.bounds.maxSecond, 1e-12);
    EXPECT_EQ((RealRect{a.circleMinX, a.circleMinY, a.circleMaxX, a.circleMaxY}),
              (RealRect{-10, -10, 10, 10}));
    // The ends: the start point and the end on the circle.
    double first[2], last[2];
    ArcC().GetEndPoints(h, first, last);
    EXPECT_EQ((ToolPoint{first[0], first[1]}), (ToolPoint{10, 0}));
    EXPECT_EQ((ToolPoint{last[0], last[1]}), (ToolPoint{0, 10}));
    EXPECT_FALSE(ArcC().IsThroughThreePoints());
  }
}

TEST_F(CircularArcTest, MirrorTogglesTheDirectionAndAMoveDoesNot) {
  struct Case {
    const char* name;
    std::int16_t code;
    double m1, m2, m3, m4;
    std::uint8_t direction;
  };
  const Case cases[] = {
      {"move", 1, 0, 1, 1, 0, 0},         {"copy", 2, 0, 1, 1, 0, 0},
      {"mirror in x", 3, 0, 1, -1, 0, 1}, {"mirror in y", 4, 0, -1, 1, 0, 1},
      {"half turn", 3, 0, -1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle& h = MakeArc(ArcC(), {0, 0}, {10, 0}, {0, 5});
    SetSelectedAll(h);
    TransformRecord t;
    t.code = c.code;
    t.v = 1;
    t.m1 = c.m1, t.m2 = c.m2, t.m3 = c.m3, t.m4 = c.m4;
    EXPECT_TRUE(ArcC().TransformVertices(&h, t, nullptr, nullptr));
    ASSERT_EQ(ToolOfElement(h), &ArcC());
    EXPECT_EQ(CircularArcRecord(h)->direction, c.direction);
    // A mirrored arc covers the mirrored range: the sweep stays 270.
    EXPECT_EQ(CircularArcRecord(h)->endAngle - CircularArcRecord(h)->startAngle, 270.0f);
  }
  tb::Handle& h = MakeArc(ArcC(), {0, 0}, {10, 0}, {0, 5});
  ArcC().ReverseSense(h);
  EXPECT_EQ(CircularArcRecord(h)->direction, 1);
  ArcC().ReverseSense(h);
  EXPECT_EQ(CircularArcRecord(h)->direction, 0);
}

TEST_F(CircularArcTest, ThirdPointOnTheCentreEndsAtTheStartPoint) {
  tb::Handle& h = MakeArc(ArcC(), {0, 0}, {10, 0}, {0, 0});
  double first[2], last[2];
  ArcC().GetEndPoints(h, first, last);
  EXPECT_EQ((ToolPoint{last[0], last[1]}), (ToolPoint{10, 0}));
  double best = 100, out[2] = {9, 9};
  const double near[2] = {9, 1};
  EXPECT_TRUE(ArcC().NearestVertex(h, near, &best, out));
  EXPECT_EQ((ToolPoint{out[0], out[1]}), (ToolPoint{10, 0}));
  EXPECT_TRUE(std::isfinite(CircularArcRecord(h)->endAngle));
  const double pick[2] = {0, 9}, cut[2] = {0, 10};
  ArcC().MoveEndToPoint(&h, 1, pick, cut, false);
  if (h) {
    for (const ToolPoint& p : Vertices(h)) EXPECT_TRUE(std::isfinite(p.v) && std::isfinite(p.h));
  }
}

TEST_F(CircularArcTest, CentreArcSplitWithTheOptionKeyLeavesTheHandleOnTheCutOffPiece) {
  // A quarter from (10, 0) (angle 180) to (0, 10) (angle 90).
  for (bool option : {false, true}) {
    SCOPED_TRACE(option);
    tb::Handle h = AddArc(ArcC(), {0, 0}, {10, 0}, {0, 5});
    CircularArcRecord(h)->direction = 1;
    ArcC().ComputeElementBounds(h);
    const tb::Handle changed = h;
    const std::int32_t before = List().ElementCount();
    gOptionKeyAtMouseDown = option ? 1 : 0;
    const ToolPoint cut = OnCircle({0, 0}, 10, 135);
    const double x[2] = {cut.v, cut.h};
    const ToolPoint s = OnCircle({0, 0}, 9, 160);  // on the start point's piece
    const double pick[2] = {s.v, s.h};
    EXPECT_TRUE(ArcC().MoveEndToPoint(&h, 1, pick, x, false));
    gOptionKeyAtMouseDown = 0;
    EXPECT_EQ((ToolPoint{gLastMovedEnd[0], gLastMovedEnd[1]}), (ToolPoint{10, 0}));
    EXPECT_NEAR(CircularArcRecord(changed)->startAngle, 90, 1e-4);
    EXPECT_NEAR(CircularArcRecord(changed)->endAngle, 135, 1e-4);
    ASSERT_EQ(List().ElementCount(), before + (option ? 1 : 0));
    EXPECT_EQ(h == changed, !option);
    if (option) {
      EXPECT_EQ(List().ElementAt(List().ElementCount() - 1), h);
      EXPECT_NEAR(CircularArcRecord(h)->startAngle, 135, 1e-4);
      EXPECT_NEAR(CircularArcRecord(h)->endAngle, 180, 1e-4);
    }
  }
}

TEST_F(CircularArcTest, IntersectionsWithASegmentAnArcAndAQuadratic) {
  // The upper half of the circle about (5, 0) of radius 5.
  tb::Handle& arc = MakeArc(Arc3(), {0, 0}, {10, 0}, {5, 5});
  IntersectionResult results[4];
  struct SegmentCase {
    const char* name;
    ToolPoint a, b;
    std::int16_t capacity;
    std::int16_t found;
    std::vector<IntersectionResult> want;  // each result is one of these
  };
  const SegmentCase segments[] = {
      {"through the top only", {5, -10}, {5, 10}, 4, 1, {{5, 5, 0.75}}},
      {"across twice", {-1, 3}, {11, 3}, 4, 2, {{1, 3, 2.0 / 12}, {9, 3, 10.0 / 12}}},
      {"capacity one", {-1, 3}, {11, 3}, 1, 1, {{1, 3, 2.0 / 12}, {9, 3, 10.0 / 12}}},
      {"below the chord", {-1, -3}, {11, -3}, 4, 0, {}},
      {"short of the circle", {5, -10}, {5, 4}, 4, 0, {}},
  };
  for (const SegmentCase& c : segments) {
    SCOPED_TRACE(c.name);
    std::int16_t count = c.capacity;
    Arc3().IntersectWithSegment(arc, c.a, c.b, results, count);
    ASSERT_EQ(count, c.found);
    for (std::int16_t i = 0; i < count; ++i) {
      // Results come in the kernel's order: match each wanted point.
      bool found = false;
      for (const IntersectionResult& w : c.want) {
        found |= std::fabs(results[i].v - w.v) < 1e-9 && std::fabs(results[i].h - w.h) < 1e-9 &&
                 std::fabs(results[i].parameter - w.parameter) < 1e-9;
      }
      EXPECT_TRUE(found) << results[i].v << " " << results[i].h;
    }
  }

  // Another upper half circle, about (10, 0), as its hit test leaves it in
  // the pick record: they cross at (7.5, 4.33) only.
  tb::Handle& other = MakeArc(Arc3(), {5, 0}, {15, 0}, {10, 5});
  PickRecord g;
  ClearPickRecord(g);
  g.pickPoint[0] = 10;
  g.pickPoint[1] = 5;
  g.pickDistance = 0.1;
  ASSERT_TRUE(Arc3().HitTest(other, g));
  std::int16_t count = 4;
  Arc3().IntersectWithArc(arc, g, results, count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(results[0].v, 7.5, 1e-9);
  EXPECT_NEAR(results[0].h, std::sqrt(18.75), 1e-9);
  EXPECT_NEAR(results[0].parameter, 60, 1e-6);  // the angle on the other arc
  count = 1;
  Arc3().IntersectWithArc(arc, g, results, count);
  EXPECT_EQ(count, 1);

  // The parabola x = 10t, y = 28t² - 28t + 10 meets the half circle at
  // t = 0.5 ± 0.22768.
  PickRecord q;
  ClearPickRecord(q);
  const double controls[6] = {0, 10, 5, -4, 10, 10};
  std::copy(controls, controls + 6, q.geometry);
  q.pickPoint[0] = 5;
  q.pickPoint[1] = 3;
  count = 4;
  Arc3().IntersectWithQuadratic(arc, q, results, count);
  ASSERT_EQ(count, 2);
  const double u = std::sqrt((-268 + std::sqrt(122000.0)) / 1568);
  for (std::int16_t i = 0; i < count; ++i) {
    const double t = results[i].parameter;
    EXPECT_NEAR(std::fabs(t - 0.5), u, 1e-6);
    EXPECT_NEAR(results[i].v, 10 * t, 1e-6);
    EXPECT_NEAR(results[i].h, 28 * t * t - 28 * t + 10, 1e-6);
  }
  count = 1;
  Arc3().IntersectWithQuadratic(arc, q, results, count);
  EXPECT_EQ(count, 1);
  // The arc by centre answers through the same operations.
  tb::Handle& byCentre = MakeArc(ArcC(), {5, 0}, {0, 0}, {10, 0}, 0, 0);
  count = 4;
  ArcC().IntersectWithSegment(byCentre, {5, -10}, {5, 10}, results, count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(results[0].h, 5, 1e-9);
}

}  // namespace
}  // namespace tools2d_test

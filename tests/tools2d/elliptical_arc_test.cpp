// The elliptical arc (kind 57): angles from the points and the direction
// byte, bounds, end points and directions, conversion, trimming and the
// reversal of its sense.
#include <cmath>
#include <numbers>

#include "core/preferences.h"
#include "tests/tools2d/ellipse_test_support.h"

namespace tools2d_test {
namespace {

constexpr double kRad = std::numbers::pi / 180;

// The ellipse of every case: centre (0, 0), A = (2, 0), B = (0, 1).
ToolPoint OnCurve(double degrees) {
  return {2 * std::cos(degrees * kRad), std::sin(degrees * kRad)};
}

class ArcTest : public EllipseTest {
 protected:
  // S = (0, 5) lies in the direction of C + B (parameter 90), E = (-7, 0)
  // in that of C - A (parameter 180).
  tb::Handle& Quarter(std::uint8_t direction) {
    return MakeArc({0, 0}, {2, 0}, {2, 1}, {0, 5}, {-7, 0}, direction);
  }
  std::pair<double, double> Angles(tb::Handle h) {
    double s = 0, e = 0;
    TFreeOvalArcTool::StoredAngles(h, s, e);
    return {s, e};
  }
};

TEST_F(ArcTest, DirectionByteChoosesTheArcBetweenTheEnds) {
  struct Case {
    std::uint8_t direction;
    double start, end;
    double box[4];
    ToolPoint first, last;
  };
  const Case cases[] = {
      {1, 90, 180, {-7, 0, 2, 5}, {0, 1}, {-2, 0}},
      // The complementary three quarters also reach C - B at (0, -1).
      {0, 180, 450, {-7, -1, 2, 5}, {-2, 0}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.direction));
    tb::Handle& h = Quarter(c.direction);
    EXPECT_EQ(Angles(h), std::make_pair(c.start, c.end));
    const RealRect b = Bounds(h);
    EXPECT_NEAR(b.minFirst, c.box[0], 1e-9);
    EXPECT_NEAR(b.minSecond, c.box[1], 1e-9);
    EXPECT_NEAR(b.maxFirst, c.box[2], 1e-9);
    EXPECT_NEAR(b.maxSecond, c.box[3], 1e-9);
    EXPECT_TRUE(Arc().IsOpenPath(h));
    // The ends are the ellipse's points at the two angles, not the clicks.
    double first[2] = {99, 99}, last[2] = {99, 99};
    Arc().GetEndPoints(h, first, last);
    EXPECT_NEAR(first[0], c.first.v, 1e-6);
    EXPECT_NEAR(first[1], c.first.h, 1e-6);
    EXPECT_NEAR(last[0], c.last.v, 1e-6);
    EXPECT_NEAR(last[1], c.last.h, 1e-6);
    // Reversing the sense gives the other arc between the same ends.
    Arc().ReverseSense(h);
    Arc().ComputeElementBounds(h);
    EXPECT_EQ(ArcOf(h)->direction, 1 - c.direction);
    EXPECT_EQ(Angles(h),
              c.direction == 1 ? std::make_pair(180.0, 450.0) : std::make_pair(90.0, 180.0));
  }
}

TEST_F(ArcTest, EndsOnOneRayMakeTheWholeEllipse) {
  for (std::uint8_t direction : {0, 1}) {
    tb::Handle& h = MakeArc({0, 0}, {2, 0}, {2, 1}, {0, 5}, {0, 10}, direction);
    EXPECT_EQ(float(ArcOf(h)->startAngle), 0.0f);
    EXPECT_EQ(float(ArcOf(h)->endAngle), 360.0f);
    EXPECT_FALSE(Arc().IsOpenPath(h));
    PickRecord r;
    ClearPickRecord(r);
    r.pickDistance = 0.05;
    r.pickPoint[0] = 0;
    r.pickPoint[1] = -1;
    EXPECT_TRUE(Arc().HitTest(h, r));
  }
}

TEST_F(ArcTest, HitsOnlyWithinTheSweepAndAMissLeavesNoTrace) {
  tb::Handle& h = Quarter(1);
  struct Case {
    double at;  // parameter
    bool hit;
  };
  for (const Case c : {Case{135, true}, Case{91, true}, Case{60, false}, Case{270, false}}) {
    SCOPED_TRACE(c.at);
    PickRecord r;
    ClearPickRecord(r);
    r.pickDistance = 0.01;
    const ToolPoint p = OnCurve(c.at);
    r.pickPoint[0] = p.v;
    r.pickPoint[1] = p.h;
    r.geometry[6] = 7;  // left by an earlier pick
    const PickRecord before = r;
    EXPECT_EQ(Arc().HitTest(h, r), c.hit);
    if (c.hit) {
      EXPECT_NEAR(r.geometry[8], c.at + 90, 1e-9);
      EXPECT_EQ(r.geometry[6], 180);
      EXPECT_EQ(r.geometry[7], 270);
    } else {
      EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    }
  }
}

TEST_F(ArcTest, ConversionGivesTheArcPointsOrAClosedSector) {
  struct Case {
    const char* what;
    std::int16_t fill, setting, points;
  };
  const Case cases[] = {
      {"open", 0, 36, 36},
      {"filled", 2, 36, 38},
      {"a point count below 2 from a preferences file", 0, 1, 2},
  };
  const std::int16_t saved = gPreferences.arcSegments;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle& h = Quarter(1);
    ElementHeader(h)->fillPattern = c.fill;
    gPreferences.arcSegments = c.setting;
    Arc().ConvertToPolyline(&h);
    gPreferences.arcSegments = saved;
    ASSERT_TRUE(h);
    ASSERT_EQ(ToolOfElement(h), &Polyline());
    const std::vector<ToolPoint> v = Vertices(h);
    ASSERT_EQ(v.size(), std::size_t(c.points));
    const std::size_t m = c.fill ? v.size() - 2 : v.size();
    EXPECT_NEAR(v[0].v, 0, 1e-12);
    EXPECT_NEAR(v[0].h, 1, 1e-12);
    EXPECT_NEAR(v[m - 1].v, -2, 1e-12);
    EXPECT_NEAR(v[m - 1].h, 0, 1e-12);
    if (c.fill) {
      EXPECT_EQ(v[m], (ToolPoint{0, 0}));
      EXPECT_EQ(v[m + 1], v[0]);
    }
    for (const ToolPoint& p : v) {
      EXPECT_LE(p.v, 1e-12);
      EXPECT_GE(p.h, -1e-12);
    }
  }
}

// A cut at P takes away the piece with the pick point Q, as for circular
// arcs: the end on Q's side moves to P. The reverse flag keeps Q's piece and
// moves the other end.
TEST_F(ArcTest, CuttingMovesTheEndOnThePickPointsSide) {
  struct Case {
    const char* what;
    std::uint8_t direction;
    double q, p;  // parameters
    bool reverse;
    bool movesE;
    double start, end;
  };
  const Case cases[] = {
      {"growing arc, Q before P", 1, 100, 150, false, false, 150, 180},
      {"growing arc, Q before P, reversed", 1, 100, 150, true, true, 90, 150},
      {"growing arc, Q after P", 1, 170, 120, false, true, 90, 120},
      // Falling: from S at 90 back to E at 180, the angles 180 .. 450.
      {"falling arc, Q before P", 0, 200, 300, false, true, -60, 90},
      {"falling arc, Q before P, reversed", 0, 200, 300, true, false, 180, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle& h = Quarter(c.direction);
    const ToolPoint q = OnCurve(c.q), p = OnCurve(c.p);
    const double pick[2] = {q.v, q.h}, to[2] = {p.v, p.h};
    gOptionKeyAtMouseDown = 0;
    EXPECT_TRUE(Arc().MoveEndToPoint(&h, 0, pick, to, c.reverse));
    ASSERT_TRUE(h);
    const EllipticalArcElement& r = *ArcOf(h);
    const Point2DRecord& moved = c.movesE ? r.end : r.start;
    const Point2DRecord& kept = c.movesE ? r.start : r.end;
    EXPECT_EQ(double(moved.first), p.v);
    EXPECT_EQ(double(moved.second), p.h);
    EXPECT_EQ(double(kept.first), c.movesE ? 0 : -7);
    EXPECT_EQ(gLastMovedEnd[0], c.movesE ? -7 : 0);
    EXPECT_NEAR(double(r.startAngle), c.start, 1e-4);
    EXPECT_NEAR(double(r.endAngle), c.end, 1e-4);
  }
}

TEST_F(ArcTest, TrimToTheOtherEndRemovesTheArcAndTheOptionKeyKeepsThePiece) {
  {
    tb::Handle& h = Quarter(1);
    const ToolPoint q = OnCurve(100);
    // Cut at the ray of E with Q before it, the piece with Q is the whole
    // arc: S moves onto the ray of E and nothing of the arc is left.
    const double pick[2] = {q.v, q.h}, to[2] = {-3, 0};
    EXPECT_FALSE(Arc().MoveEndToPoint(&h, 0, pick, to, false));
    EXPECT_FALSE(h);
  }
  TLayerHandler& space = *doc_->Space(1);
  const std::int32_t before = space.list2D->ElementCount();
  tb::Handle& h = Quarter(1);
  const ToolPoint q = OnCurve(100), p = OnCurve(150);
  const double pick[2] = {q.v, q.h}, to[2] = {p.v, p.h};
  gOptionKeyAtMouseDown = 1;
  const tb::Handle original = h;
  EXPECT_TRUE(Arc().MoveEndToPoint(&h, 0, pick, to, false));
  gOptionKeyAtMouseDown = 0;
  ASSERT_TRUE(h);
  EXPECT_NE(h, original);
  // The handle now names the cut-off piece from the old start to P, with
  // Q on it, which the store holds; the cut arc from P on is still the
  // caller's.
  EXPECT_EQ(space.list2D->ElementCount(), before + 1);
  EXPECT_EQ(float(ArcOf(h)->startAngle), 90.0f);
  EXPECT_EQ(float(ArcOf(h)->endAngle), 150.0f);
  EXPECT_EQ(float(ArcOf(original)->startAngle), 150.0f);
  EXPECT_EQ(float(ArcOf(original)->endAngle), 180.0f);
  h = original;  // the fixture frees the trimmed arc; the store its copy
}

TEST_F(ArcTest, EndDirectionsPointIntoTheArcAndVerticesFollowTheirEnds) {
  tb::Handle& h = Quarter(1);
  struct Case {
    ToolPoint at;
    double v, h;
  };
  for (const Case c : {Case{{0, 1}, -1, 0}, Case{{-2, 0}, 0, 1}}) {
    double point[2] = {c.at.v, c.at.h}, out[2] = {9, 9};
    Arc().EndDirectionAt(h, point, out);
    EXPECT_NEAR(out[0], c.v, 1e-9);
    EXPECT_NEAR(out[1], c.h, 1e-9);
  }
  const double old[2] = {-7, 0}, now[2] = {0, -3};
  Arc().ReplaceMatchingVertex(h, old, now);
  EXPECT_EQ(double(ArcOf(h)->end.first), 0);
  EXPECT_EQ(double(ArcOf(h)->end.second), -3);
  EXPECT_EQ(double(ArcOf(h)->start.first), 0);
  EXPECT_EQ(double(ArcOf(h)->start.second), 5);
  EXPECT_EQ(float(ArcOf(h)->endAngle), 270.0f);
}

}  // namespace
}  // namespace tools2d_test

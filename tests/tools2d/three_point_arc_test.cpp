// Arcs through three points: the circle, angles and bounds from the points,
// the half circle of a repeated point, hits, the polyline form, the change
// into an elliptic arc, splitting and the end operations.
#include <cstring>

#include "core/preferences.h"
#include "tests/tools2d/arc_test_support.h"

namespace tools2d_test {
namespace {

// Makes arcs through three points, mostly the half circle over (0, 0) and (10, 0) through (5, 5),
// runs tool operations on them and compares the record, the hit result or the element list with
// worked values. Angles are in degrees, counted from the side of the smaller first coordinate: on
// that circle, with centre (5, 0) and radius 5, 0 is (0, 0), 90 is (5, 5) and 180 is (10, 0).
// Operations that may replace or dispose of the element take the handle's address. PickAt clears a
// pick record before filling it, so hit fields start out cleared.
PickRecord PickAt(ToolPoint p, double distance) {
  PickRecord r;
  ClearPickRecord(r);
  r.pickPoint[0] = p.v;
  r.pickPoint[1] = p.h;
  r.pickDistance = distance;
  return r;
}

TEST_F(CircularArcTest, CircleAnglesAndBoundsFollowTheThreePoints) {
  const ToolPoint c350{0, 0};
  struct Case {
    const char* name;
    ToolPoint p1, p2, p3;
    double start, end;
    RealRect bounds;
    ToolPoint third;  // as stored after the bounds computation
  };
  // Both points have a first coordinate of about -9.85. The expected box runs from -10, the
  // extreme point at 0 degrees, up to 0, the centre's first coordinate, so it takes in the centre
  // as well as the arc.
  const ToolPoint a350 = OnCircle(c350, 10, 350), a10 = OnCircle(c350, 10, 10);
  // The range runs upward from start to end, whichever point was given first: in the lower half
  // 180 belongs to the second point (10, 0) and 360 to the first. An end of 370 keeps that order
  // for a range that crosses zero.
  const Case cases[] = {
      {"upper half", {0, 0}, {10, 0}, {5, 5}, 0, 180, {0, 0, 10, 5}, {5, 5}},
      {"lower half", {0, 0}, {10, 0}, {5, -5}, 180, 360, {0, -5, 10, 0}, {5, -5}},
      // The range passes 360: the extreme point at 0 degrees is in the box.
      {"350 to 370", a350, a10, {-10, 0}, 350, 370, {-10, a350.h, 0, a10.h}, {-10, 0}},
      // Collinear points: the half circle over the first two, the third
      // becomes the second.
      {"collinear", {0, 0}, {10, 0}, {20, 0}, 0, 180, {0, 0, 10, 5}, {10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle& h = MakeArc(Arc3(), c.p1, c.p2, c.p3);
    const ArcElementRecord& a = *CircularArcRecord(h);
    EXPECT_NEAR(a.startAngle, c.start, 1e-4);
    EXPECT_NEAR(a.endAngle, c.end, 1e-4);
    const RealRect b = Bounds(h);
    EXPECT_NEAR(b.minFirst, c.bounds.minFirst, 1e-9);
    EXPECT_NEAR(b.minSecond, c.bounds.minSecond, 1e-9);
    EXPECT_NEAR(b.maxFirst, c.bounds.maxFirst, 1e-9);
    EXPECT_NEAR(b.maxSecond, c.bounds.maxSecond, 1e-9);
    EXPECT_NEAR(a.third.first, c.third.v, 1e-12);
    EXPECT_NEAR(a.third.second, c.third.h, 1e-12);
    EXPECT_TRUE(Arc3().IsOpenPath(h));
  }
  // The first case in full: the circle square, centre and measures.
  tb::Handle& h = MakeArc(Arc3(), {0, 0}, {10, 0}, {5, 5});
  const ArcElementRecord& a = *CircularArcRecord(h);
  // The circle fields hold the square around the whole circle, hence the -5, while the bounds of
  // this arc stop at 0.
  EXPECT_EQ((RealRect{a.circleMinX, a.circleMinY, a.circleMaxX, a.circleMaxY}),
            (RealRect{0, -5, 10, 5}));
  double centre[2];
  EXPECT_TRUE(Arc3().GetCentre(h, tb::Point{}, centre));
  EXPECT_EQ((ToolPoint{centre[0], centre[1]}), (ToolPoint{5, 0}));
  // Started at -1 so that an output left unset is noticed, above all the one expected to be zero.
  double length = -1, area = -1, third = -1;
  Arc3().MeasureElement(h, false, length, false, area, third);
  // Half of 2 * pi * 5; the area below is half of pi * 25.
  EXPECT_NEAR(length, 5 * std::numbers::pi, 1e-9);
  EXPECT_NEAR(area, 12.5 * std::numbers::pi, 1e-9);
  EXPECT_EQ(third, 0.0);
}

TEST_F(CircularArcTest, ThirdClickOnTheSecondGivesTheHalfCircleOfTheBandsSide) {
  struct Case {
    double orientation;
    ToolPoint third;
    double start, end;
  };
  // Two distinct points do not fix a circle, so gArcOrientation picks the side: -1 gives the half
  // through (5, 5), 0 and 1 the half through (5, -5).
  const Case cases[] = {{1, {5, -5}, 180, 360}, {0, {5, -5}, 180, 360}, {-1, {5, 5}, 0, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    gArcOrientation = c.orientation;
    const ToolPoint clicks[3] = {{0, 0}, {10, 0}, {10, 0}};
    tb::Handle h = Arc3().AddElementFromPoints(clicks, 3, false, tb::Str31("a"));
    ASSERT_TRUE(h);
    const ArcElementRecord& a = *CircularArcRecord(h);
    // The stored third point becomes the middle of the half circle. In the collinear case of the
    // test above it becomes the second point instead.
    EXPECT_EQ((ToolPoint{a.third.first, a.third.second}), c.third);
    EXPECT_NEAR(a.startAngle, c.start, 1e-4);
    EXPECT_NEAR(a.endAngle, c.end, 1e-4);
  }
}

TEST_F(CircularArcTest, HitsInsideTheSectorOrNearTheCircleWithinADegreeOfTheEnds) {
  const ToolPoint centre{5, 0};
  struct Case {
    const char* name;
    std::int16_t fill;
    ToolPoint pick;
    bool hit;
  };
  // The pick distance is 0.25 for all cases. A radius of 5.1 is 0.1 off the circle and hits, 5.5
  // is 0.5 off and misses. A pick 1.5 degrees past an end is only about 5 * 0.026 = 0.13 away from
  // it, so the limit on the angle refuses it and not the distance.
  const Case cases[] = {
      {"filled inside", 1, {5, 2}, true},
      {"filled near the centre", 1, {5.01, 0.01}, true},
      {"filled below the chord", 1, {5, -2}, false},
      {"filled outside the circle", 1, OnCircle(centre, 5.5, 90), false},
      {"open inside", 0, {5, 2}, false},
      {"open on the circle", 0, OnCircle(centre, 5.1, 60), true},
      {"half a degree past the end", 0, OnCircle(centre, 5, 180.5), true},
      {"a degree and a half past the end", 0, OnCircle(centre, 5, 181.5), false},
      {"half a degree before the start", 0, OnCircle(centre, 5, -0.5), true},
      {"a degree and a half before the start", 0, OnCircle(centre, 5, -1.5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle& h = MakeArc(Arc3(), {0, 0}, {10, 0}, {5, 5}, c.fill);
    PickRecord r = PickAt(c.pick, 0.25);
    EXPECT_EQ(Arc3().HitTest(h, r), c.hit);
    if (!c.hit) {
      EXPECT_EQ(r.hitFlag, 0);
      continue;
    }
    EXPECT_EQ(r.hitFlag, 2);
    EXPECT_EQ(r.hitGeometry, 13);
    // The row opens with the centre (5, 0) and closes with the start and end angles.
    const double want[8] = {5, 0, 0, 5, 5, 0, 0, 180};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(r.geometry[i], want[i], 1e-4) << i;
    // The index tells the side of the centre the pick is on. A pick exactly at 5, such as (5, 2),
    // counts as the second side.
    EXPECT_EQ(r.hitIndex, c.pick.v < 5 ? 1 : 2);
  }
}

TEST_F(CircularArcTest, PolylineFormHasTheArcPointCountWithExactEnds) {
  // The preference is global, so it is saved here and put back after the loop for the tests that
  // follow.
  const std::int16_t saved = gPreferences.arcSegments;
  struct Case {
    std::int16_t setting;
    std::int16_t fill;
    std::int16_t points;
  };
  // A setting below two (a damaged preferences file) still gives both ends.
  const Case cases[] = {{36, 0, 36}, {36, 3, 38}, {1, 0, 2}, {-4, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    gPreferences.arcSegments = c.setting;
    // Ends whose computed points differ from the clicks in the last bits.
    const ToolPoint p1{0.1, 0.3}, p2{10.7, -0.2}, p3{5.2, 5.9};
    tb::Handle& h = MakeArc(Arc3(), p1, p2, p3, c.fill);
    ElementHeader(h)->penColour = {1, 2, 3};
    // Copied by value, because the conversion replaces the element this record lies in.
    const ArcElementRecord arc = *CircularArcRecord(h);
    Arc3().ConvertToPolyline(&h);
    ASSERT_TRUE(h);
    EXPECT_EQ(ToolOfElement(h), &Polyline());
    EXPECT_TRUE(Polyline().IsValidElement(h));
    const std::vector<ToolPoint> v = Vertices(h);
    ASSERT_EQ(v.size(), std::size_t(c.points));
    EXPECT_EQ(ElementHeader(h)->penColour.green, 2);
    const ToolPoint centre{(arc.circleMinX + arc.circleMaxX) / 2,
                           (arc.circleMinY + arc.circleMaxY) / 2};
    const double r = (arc.circleMaxX - arc.circleMinX) / 2;
    if (c.fill == 0) {
      // Compared exactly: the ends have to be the clicked points themselves and not points
      // recomputed from centre, radius and angle.
      EXPECT_EQ(v.front(), p1);
      EXPECT_EQ(v.back(), p2);
    } else {
      EXPECT_EQ(v[v.size() - 2], centre);
      EXPECT_EQ(v.back(), v.front());
    }
    // Every computed point lies on the circle, in equal steps.
    const std::size_t along = c.fill == 0 ? v.size() : v.size() - 2;
    // With 36 points there are 35 steps, so k = 35 lands on the end angle. The smallest count, 2,
    // gives one step from start to end, and the divisor stays above zero.
    for (std::size_t k = 0; k < along; ++k) {
      const ToolPoint want = OnCircle(
          centre, r,
          arc.startAngle + (arc.endAngle - arc.startAngle) * double(k) / double(along - 1));
      EXPECT_NEAR(v[k].v, want.v, 1e-4) << k;
      EXPECT_NEAR(v[k].h, want.h, 1e-4) << k;
    }
  }
  gPreferences.arcSegments = saved;
}

TEST_F(CircularArcTest, ScaleDifferingAlongTheAxesTurnsTheArcIntoAnEllipticArc) {
  // Uniform: stays an arc of the doubled circle.
  tb::Handle& kept = MakeArc(Arc3(), {0, 0}, {10, 0}, {5, 5});
  ElementHeader(kept)->fillPattern = 4;
  SetSelectedAll(kept);
  TransformRecord t;
  t.code = 3;
  // m3 scales the first coordinate and m2 the second, as the map with m2 = 1 and m3 = 2 further
  // down shows. With both at 2 the box (0, 0, 10, 5) becomes (0, 0, 20, 10).
  t.m1 = 0, t.m2 = 2, t.m3 = 2, t.m4 = 0;
  EXPECT_TRUE(Arc3().TransformVertices(&kept, t, nullptr, nullptr));
  EXPECT_EQ(ToolOfElement(kept), &Arc3());
  EXPECT_EQ(Bounds(kept), (RealRect{0, 0, 20, 10}));

  // x times 2: the elliptic arc of command 1872 (kind 57), its five points
  // taken from the arc before the map, then mapped.
  tb::Handle& h = MakeArc(Arc3(), {0, 0}, {10, 0}, {5, 5});
  ElementHeader(h)->fillPattern = 4;
  tb::Handle copy = h;
  // HandToHand puts a new handle with the same bytes into copy, so h is still an arc when it is
  // transformed below.
  ASSERT_EQ(tb::HandToHand(&copy), 0);
  Own(copy);
  Arc3().ConvertToEllipticArc(&copy);
  ASSERT_TRUE(copy);
  EXPECT_EQ(ToolOfElement(copy)->kind, 57);
  EXPECT_EQ(ElementHeader(copy)->pointCount, 5);
  EXPECT_EQ(ElementHeader(copy)->fillPattern, 4);
  EXPECT_EQ(tb::Deref(copy)[208], 1);
  const std::vector<ToolPoint> five = Vertices(copy);
  // The centre comes first and the two ends of the arc come last.
  const std::vector<ToolPoint> want{{5, 0}, {5, 5}, {10, 0}, {0, 0}, {10, 0}};
  ASSERT_EQ(five.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(five[i].v, want[i].v, 1e-12) << i;
    EXPECT_NEAR(five[i].h, want[i].h, 1e-12) << i;
  }
  SetSelectedAll(h);
  t.m1 = 0, t.m2 = 1, t.m3 = 2, t.m4 = 0;
  // Counts the callback's calls through the void pointer; turning the arc into the other kind must
  // report exactly one.
  int calls = 0;
  Arc3().TransformVertices(
      &h, t, [](tb::Handle, void* n) { ++*static_cast<int*>(n); }, &calls);
  ASSERT_TRUE(h);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ToolOfElement(h)->kind, 57);
  EXPECT_EQ(tb::Deref(h)[208], 1);
  // The centre (5, 0) and the point (10, 0) from the unmapped list, with the first coordinate
  // doubled and the second kept.
  EXPECT_EQ(Vertices(h)[0], (ToolPoint{10, 0}));
  EXPECT_EQ(Vertices(h)[2], (ToolPoint{20, 0}));
}

TEST_F(CircularArcTest, SplitMovesTheEndOnThePicksSideAndKeepsTheCutOffPieceWithTheOptionKey) {
  const ToolPoint centre{5, 0};
  struct Case {
    const char* name;
    ToolPoint pick;
    bool reverse;
    bool option;
    ToolPoint movedFrom;
    double start, end;  // the arc that stays
  };
  // The cut at (5, 5) lies at 90 degrees and halves the arc. The picks are 4 or 6 from the centre,
  // so off the circle: what counts is the side of the cut, 45 being on the first end's side and
  // 135 on the second's.
  const Case cases[] = {
      {"pick near the first end", OnCircle(centre, 4, 45), false, false, {0, 0}, 90, 180},
      {"pick near the second end", OnCircle(centre, 6, 135), false, false, {10, 0}, 0, 90},
      {"reverse keeps the picked piece", OnCircle(centre, 4, 45), true, false, {10, 0}, 0, 90},
      {"option key keeps both", OnCircle(centre, 4, 45), false, true, {0, 0}, 90, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle h = AddArc(Arc3(), {0, 0}, {10, 0}, {5, 5});
    // Counted after AddArc in each round, because the arcs of earlier rounds stay in the list.
    const std::int32_t before = List().ElementCount();
    gOptionKeyAtMouseDown = c.option ? 1 : 0;
    const double cut[2] = {5, 5};
    const double pick[2] = {c.pick.v, c.pick.h};
    EXPECT_TRUE(Arc3().MoveEndToPoint(&h, 1, pick, cut, c.reverse));
    // Reset right after the call, so the option key does not carry over into the next round.
    gOptionKeyAtMouseDown = 0;
    ASSERT_TRUE(h);
    EXPECT_EQ((ToolPoint{gLastMovedEnd[0], gLastMovedEnd[1]}), c.movedFrom);
    EXPECT_NEAR(CircularArcRecord(h)->startAngle, c.start, 1e-4);
    EXPECT_NEAR(CircularArcRecord(h)->endAngle, c.end, 1e-4);
    ASSERT_EQ(List().ElementCount(), before + (c.option ? 1 : 0));
    if (c.option) {
      // The cut-off piece runs from the old end to the cut, same side.
      const tb::Handle piece = List().ElementAt(List().ElementCount() - 1);
      EXPECT_EQ(ToolOfElement(piece), &Arc3());
      EXPECT_NEAR(CircularArcRecord(piece)->startAngle, 0, 1e-4);
      EXPECT_NEAR(CircularArcRecord(piece)->endAngle, 90, 1e-4);
    }
  }
}

TEST_F(CircularArcTest, SplitThatLeavesNoSweepRemovesTheArc) {
  // The pick is on the first end's side and the cut is the second end itself. The first end would
  // move onto the second, leaving a sweep of zero.
  const double pick[2] = {1, 3}, cut[2] = {10, 0};
  tb::Handle h = AddArc(Arc3(), {0, 0}, {10, 0}, {5, 5});
  // The index is noted beforehand, because h is null after the call and can no longer be looked
  // up.
  const std::int32_t slot = List().ElementCount() - 1;
  EXPECT_FALSE(Arc3().MoveEndToPoint(&h, 1, pick, cut, false));
  EXPECT_FALSE(h);
  EXPECT_FALSE(List().ElementAt(slot)) << "its slot is emptied";
  // Not in a list: it is disposed all the same.
  tb::Handle& loose = MakeArc(Arc3(), {0, 0}, {10, 0}, {5, 5});
  // Without a list, the count has to drop by exactly one, the arc's own handle.
  const std::int64_t live = tb::LiveHandleCount();
  EXPECT_FALSE(Arc3().MoveEndToPoint(&loose, 1, pick, cut, false));
  EXPECT_FALSE(loose);
  EXPECT_EQ(tb::LiveHandleCount(), live - 1);
}

TEST_F(CircularArcTest, MidpointOfOppositeEndsLiesOnTheNamedSide) {
  // The ends are a diameter apart, so (5, 5) and (5, -5) are both equally far from them, and the
  // side argument has to decide between the two.
  const double c[2] = {5, 0}, a[2] = {0, 0}, b[2] = {10, 0};
  for (int side : {1, -1}) {
    double m[2] = {99, 99};
    ArcMidPoint(c, a, b, side, m);
    EXPECT_NEAR(m[0], 5, 1e-12);
    EXPECT_NEAR(m[1], 5.0 * side, 1e-12);
    EXPECT_EQ(SideOfChord(a, b, m), side);
  }
  // An end moved to the point opposite the other: the new third point is
  // on the side the old one was.
  const ToolPoint centre{5, 0};
  for (int side : {1, -1}) {
    SCOPED_TRACE(side);
    // For side 1 the arc is first the quarter from (0, 0) to (5, 5). Moving that end to (10, 0)
    // puts the ends opposite each other, and the old third point at 45 degrees tells which half is
    // meant.
    const ToolPoint moved = OnCircle(centre, 5, side == 1 ? 90 : 270);
    tb::Handle& h = MakeArc(Arc3(), {0, 0}, moved, OnCircle(centre, 5, side == 1 ? 45 : 315));
    // The end is found by its coordinates, so old repeats the very values the arc was made from.
    const double old[2] = {moved.v, moved.h}, now[2] = {10, 0};
    Arc3().ReplaceMatchingVertex(h, old, now);
    const ArcElementRecord& arc = *CircularArcRecord(h);
    EXPECT_NEAR(arc.third.first, 5, 1e-12);
    EXPECT_NEAR(arc.third.second, 5.0 * side, 1e-12);
    EXPECT_NEAR(arc.startAngle, side == 1 ? 0 : 180, 1e-4);
    EXPECT_NEAR(arc.endAngle, side == 1 ? 180 : 360, 1e-4);
  }
}

TEST_F(CircularArcTest, EndsDirectionsAndNearestEnd) {
  tb::Handle& h = MakeArc(Arc3(), {0, 0}, {10, 0}, {5, 5});
  ToolPoint e1, d1, e2, d2;
  EXPECT_TRUE(Arc3().GetOpenEnds(h, e1, d1, e2, d2));
  EXPECT_EQ(e1, (ToolPoint{0, 0}));
  // These directions point away from the centre along the radius: (0, 0) - (5, 0), scaled to
  // length 1, is (-1, 0). EndDirectionAt gives the tangents instead.
  EXPECT_EQ(d1, (ToolPoint{-1, 0}));
  EXPECT_EQ(e2, (ToolPoint{10, 0}));
  EXPECT_EQ(d2, (ToolPoint{1, 0}));
  // Tangents: both point into the arc.
  double out[2] = {9, 9};
  const double start[2] = {0, 0}, end[2] = {10, 0};
  Arc3().EndDirectionAt(h, start, out);
  EXPECT_EQ((ToolPoint{out[0], out[1]}), (ToolPoint{0, 1}));
  Arc3().EndDirectionAt(h, end, out);
  EXPECT_EQ((ToolPoint{out[0], out[1]}), (ToolPoint{0, 1}));
  // best goes in as the limit to beat. From (9, 1) the squared distance is 2 to (10, 0) and 82 to
  // (0, 0), so 100 rules out neither end and the second one wins.
  double best = 100, near[2] = {9, 1}, got[2];
  EXPECT_TRUE(Arc3().NearestVertex(h, near, &best, got));
  EXPECT_EQ((ToolPoint{got[0], got[1]}), (ToolPoint{10, 0}));
  EXPECT_EQ(Arc3().LastPointIndex(h), 1);
  EXPECT_EQ(Arc3().IntersectionClass(h), kIntersectEllipticArc);
}

}  // namespace
}  // namespace tools2d_test

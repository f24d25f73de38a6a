#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/angle_helpers.h"
#include "core/layout.h"
#include "core/layout_links.h"
#include "core/layout_snapping.h"
#include "core/layout_support.h"
#include "core/plane_geometry.h"
#include "layout_fixture.h"
#include "tests/common/angles.h"

namespace {

using layout_test::LayOutFixture;

// The document's side of the seam for a small space: snap-point elements,
// a tool with a first clicked point, a page frame, one line and one circle.
class FakeSpace : public TLayOutLinks {
 public:
  std::vector<RealPair> snapPoints;
  bool hasTool = true;
  RealPair firstClick{2.25, 8.25};
  bool offersClick = true;
  bool hasLastClick = false;
  RealPair lastClick;
  bool hasFrame = true;
  RealRect frame{0.25, 0.25, 10.25, 20.25};
  RealPair lineA{7.75, 11.0}, lineB{7.75, 14.0};
  RealPair circleCentre{3.0, 15.0};
  double circleRadius = 1.1;
  LayOutPick lastPick;
  std::int16_t pickKind = 1;
  std::vector<std::int32_t> commands;

  bool HasToolHandler() const override { return hasTool; }
  bool SnapToDrawingPoints(double point[2], double tolerance) override {
    const RealPair p{point[0], point[1]};
    double best = tolerance;
    bool found = false;
    for (const RealPair& s : snapPoints) {
      const double d = Distance2D(p, s);
      if (d < best) {
        best = d;
        point[0] = s.first;
        point[1] = s.second;
        found = true;
      }
    }
    return found;
  }
  bool SnapToElementLists(double point[2], double tolerance) override {
    RealPair p{point[0], point[1]};
    RealPair foot = p;
    double limit = tolerance, t = 0;
    if (PointNearSegment2D(p, lineA, lineB, limit, t) && limit < tolerance) {
      PerpendicularFoot(lineA, lineB, foot);
    } else {
      const double d = Distance2D(p, circleCentre);
      if (d == 0 || !(std::fabs(d - circleRadius) < tolerance)) return false;
      foot = {circleCentre.first + (p.first - circleCentre.first) * circleRadius / d,
              circleCentre.second + (p.second - circleCentre.second) * circleRadius / d};
    }
    point[0] = foot.first;
    point[1] = foot.second;
    return true;
  }
  bool CurrentToolSnapPoint(double point[2]) override {
    if (!hasTool || !offersClick) return false;
    point[0] = firstClick.first;
    point[1] = firstClick.second;
    return true;
  }
  bool NearestPointOfCurrentTool(double point[2]) override {
    if (!hasLastClick) return false;
    point[0] = lastClick.first;
    point[1] = lastClick.second;
    return true;
  }
  bool PageFrame(RealRect& out) override {
    if (hasFrame) out = frame;
    return hasFrame;
  }
  bool PickElement(tb::Handle, LayOutPick& pick) override {
    lastPick = pick;
    pick.geometryKind = pickKind;
    pick.g0[0] = lineA.first;
    pick.g0[1] = lineA.second;
    pick.g1[0] = lineB.first;
    pick.g1[1] = lineB.second;
    return true;
  }
  void RunDocumentCommand(std::int32_t command) override { commands.push_back(command); }
};

// A layout whose tolerance is exactly 0.125 (4 pixels of 1/32), with a grid
// of 0.5 from the origin and the fake space.
class Snapping : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_test::gFixturePreferences.unitSystem = 1;
    layout.InitForDocument(nullptr);
    layout.LayOutSetResolution({32, 32}, false);
    layout.LayOutSetZoomScale(1, false);
    layout.LayOutSetGridPreset(0.5, 0.5, 1);
    layout.snapToGrid = 1;
    layout.snapToElementLists = true;
    layout.snapSwitches[0] = 0;  // no angle snap unless a test asks
    layout.links = &space;
    // A tool is active and has its first clicked point.
    layout.toolActive = 1;
    layout.firstPointSet = 1;
    space.snapPoints = {{5.25, 5.25}, {2.3, 8.3}};
    for (RealPair r : {RealPair{10.3, 0.25}, RealPair{7.75, 3.25}, RealPair{7.75, 12.5},
                       RealPair{12, 3.0}, RealPair{12, 3.125}})
      layout.LayOutAddReferencePoint(r, false);
    savedShift_ = gLastEventShiftDown;
  }
  void TearDown() override { gLastEventShiftDown = savedShift_; }

  RealPair Snap(RealPair p) {
    SnapWorldPoint(layout, p);
    return p;
  }

  LayOutFixture fixture_;
  FakeSpace space;
  TLayOut layout;
  bool savedShift_ = false;
};

TEST_F(Snapping, EachTargetInTurnAndTheEarlierStepWins) {
  EXPECT_EQ(gSnapTolerance, layout.LayOutScreenToWorldLength(4.0));
  EXPECT_EQ(gSnapTolerance, 0.125);
  struct Case {
    const char* what;
    RealPair point;
    RealPair snapped;
  };
  const Case cases[] = {
      {"snap-point element", {5.3, 5.2}, {5.25, 5.25}},
      {"drawing point before the tool's point", {2.28, 8.28}, {2.3, 8.3}},
      {"the tool's first point", {2.15, 8.2}, {2.25, 8.25}},
      {"the tool's point inside the tolerance", {2.13, 8.25}, {2.25, 8.25}},
      {"the tool's point at the tolerance (strict): grid", {2.125, 8.25}, {2.0, 8.5}},
      {"frame corner", {0.3, 20.2}, {0.25, 20.25}},
      {"frame corner before a reference point", {10.28, 0.25}, {10.25, 0.25}},
      {"reference point", {7.8, 3.3}, {7.75, 3.25}},
      {"reference point at the tolerance (strict): grid", {7.875, 3.25}, {8.0, 3.5}},
      {"equally near reference points: the first recorded", {12, 3.0625}, {12, 3.0}},
      {"reference point before the element", {7.8, 12.45}, {7.75, 12.5}},
      {"line", {7.8, 11.55}, {7.75, 11.55}},
      {"circle", {3.0, 16.15}, {3.0, 16.1}},
      {"circle off its axes",
       {3.0 + 0.8, 15.0 + 0.8},
       {3.0 + 1.1 / std::sqrt(2.0), 15.0 + 1.1 / std::sqrt(2.0)}},
      {"grid, halves away from zero", {14.25, -14.25}, {14.5, -14.5}},
      {"grid", {14.2, 14.3}, {14.0, 14.5}},
  };
  for (const Case& c : cases) {
    const RealPair got = Snap(c.point);
    EXPECT_NEAR(got.first, c.snapped.first, 1e-12) << c.what;
    EXPECT_NEAR(got.second, c.snapped.second, 1e-12) << c.what;
  }
}

// The tool's first point is offered only while the layout says a tool is
// active and has had its first click; clearing the layout's transient state
// withdraws it (the grid takes the point).
TEST_F(Snapping, TheToolsFirstPointFollowsTheLayoutsFlags) {
  struct Case {
    const char* what;
    std::uint8_t active, first;
    bool clear;
    RealPair snapped;
  };
  const Case cases[] = {
      {"both set", 1, 1, false, {2.25, 8.25}},
      {"no tool activated", 0, 1, false, {2.0, 8.0}},
      {"no first point", 1, 0, false, {2.0, 8.0}},
      {"state cleared", 1, 1, true, {2.0, 8.0}},
  };
  for (const Case& c : cases) {
    layout.toolActive = c.active;
    layout.firstPointSet = c.first;
    if (c.clear) {
      layout.snapState = 1;
      layout.LayOutClearState();
      EXPECT_EQ(layout.snapState, 0);
    }
    const RealPair got = Snap({2.15, 8.2});
    EXPECT_NEAR(got.first, c.snapped.first, 1e-12) << c.what;
    EXPECT_NEAR(got.second, c.snapped.second, 1e-12) << c.what;
  }
}

// The elements are reached from further away than the other targets:
// twelve pixels (0.375 at this zoom) instead of four.
TEST_F(Snapping, ElementsAreReachedFromTwelvePixels) {
  layout.snapToGrid = 0;
  struct Case {
    const char* what;
    double off;  // from the line, across it
    bool taken;
  };
  const Case cases[] = {
      {"ten pixels above", 0.3125, true},
      {"just inside, below", -0.37, true},
      {"thirteen pixels above", 0.40625, false},
  };
  for (const Case& c : cases) {
    const RealPair got = Snap({7.75 + c.off, 12.0});
    if (c.taken) {
      EXPECT_EQ(got, (RealPair{7.75, 12.0})) << c.what;
    } else {
      EXPECT_GT(std::fabs(got.first - 7.75), 0.375) << c.what;
    }
  }
  // Four pixels stay the reach of the other steps.
  EXPECT_EQ(gSnapTolerance, 0.125);
}

TEST_F(Snapping, StepsThatDoNotApply) {
  // Reference points recorded in another space are not looked at.
  layout.LayOutSetSpace(2);
  EXPECT_EQ(Snap({7.8, 3.3}), (RealPair{8.0, 3.5}));
  layout.LayOutSetSpace(1);
  EXPECT_EQ(Snap({7.8, 3.3}), (RealPair{7.75, 3.25}));

  // A tool that does not offer its point, no frame, no element snapping.
  space.offersClick = false;
  EXPECT_EQ(Snap({2.15, 8.2}), (RealPair{2.0, 8.0}));
  space.hasFrame = false;
  EXPECT_EQ(Snap({0.3, 20.2}), (RealPair{0.5, 20.0}));
  layout.snapToElementLists = false;
  EXPECT_EQ(Snap({3.0, 16.15}), (RealPair{3.0, 16.0}));
  // Without a tool handler neither drawing points nor elements answer.
  layout.snapToElementLists = true;
  space.hasTool = false;
  EXPECT_EQ(Snap({5.3, 5.2}), (RealPair{5.5, 5.0}));

  // Frame corners are tried in their order: of two in range the first.
  space.hasFrame = true;
  space.frame = {0, 0, 0.1, 0.1};
  RealPair p{0.05, 0.06};
  EXPECT_TRUE(layout.LayOutSnapToFrameCorners(p));
  EXPECT_EQ(p, (RealPair{0, 0}));

  // With the grid off the point keeps what the fields can show.
  layout.snapToGrid = 0;
  layout.decimals = 2;
  RealPair q{14.2345, -14.3456};
  EXPECT_FALSE(layout.LayOutSnapToGrid(q));
  EXPECT_EQ(q, (RealPair{14.23, -14.35}));
  // Grid snap from the origin point on the current plane.
  layout.snapToGrid = 1;
  layout.originPoint[0] = 0.1;  // y
  layout.originPoint[1] = 0.2;  // x
  q = {14.2, 14.3};
  EXPECT_TRUE(layout.LayOutSnapToGrid(q));
  EXPECT_NEAR(q.first, 14.1, 1e-12);
  EXPECT_NEAR(q.second, 14.2, 1e-12);
}

TEST_F(Snapping, Constraints) {
  layout.snapToGrid = 0;
  layout.decimals = 12;
  space.hasFrame = false;
  space.snapPoints.clear();
  layout.LayOutClearReferencePoints();
  space.offersClick = false;
  layout.snapToElementLists = false;

  // Line: the foot of the perpendicular; a line of one point leaves it.
  layout.snapState = 1;
  layout.constraintPoints[0] = {0, 0};
  layout.constraintPoints[1] = {10, 10};
  EXPECT_EQ(Snap({2, 4}), (RealPair{3, 3}));
  layout.constraintPoints[1] = {0, 0};
  EXPECT_EQ(Snap({2, 4}), (RealPair{2, 4}));

  // Ellipse, the circle included: the nearest point of the curve.
  layout.snapState = 2;
  layout.constraintPoints[0] = {1, 1};
  layout.constraintPoints[1] = {2, 0};
  layout.constraintPoints[2] = {0, 2};
  RealPair c = Snap({1 + 3, 1 + 4});
  EXPECT_NEAR(c.first, 1 + 1.2, 1e-9);
  EXPECT_NEAR(c.second, 1 + 1.6, 1e-9);
  struct EllipseCase {
    RealPair a, b, point;
  };
  const EllipseCase ellipses[] = {
      {{3, 0}, {0, 1}, {5, 0}},
      {{3, 0}, {0, 1}, {1, 3}},
      {{1.5, 1.5}, {-0.5, 0.5}, {0.3, 4}},
      {{0, 2}, {1, 0}, {-0.2, 0.1}},  // inside
      // Axes equal but for the last places, as a circle whose clicked
      // corners were rounded to the displayed precision: the quartic's
      // highest terms vanish there.
      {{0, 1.6933362433325}, {1.693337513335, 0}, {-1.2700025, 1.2700029}},
      {{1, 0}, {0, 1.0001}, {70, 100}},
  };
  for (const EllipseCase& e : ellipses) {
    layout.constraintPoints[0] = {0, 0};
    layout.constraintPoints[1] = e.a;
    layout.constraintPoints[2] = e.b;
    const RealPair got = Snap(e.point);
    // On the curve, and no sampled point of the curve is nearer.
    const double la = std::hypot(e.a.first, e.a.second), lb = std::hypot(e.b.first, e.b.second);
    const double u = (got.first * e.a.first + got.second * e.a.second) / (la * la);
    const double v = (got.first * e.b.first + got.second * e.b.second) / (lb * lb);
    EXPECT_NEAR(u * u + v * v, 1, 1e-9);
    const double d = Distance2D(got, e.point);
    for (int k = 0; k < 3600; ++k) {
      const double t = k * kPi / 1800;
      const RealPair s{std::cos(t) * e.a.first + std::sin(t) * e.b.first,
                       std::cos(t) * e.a.second + std::sin(t) * e.b.second};
      ASSERT_GE(Distance2D(s, e.point), d - 1e-9) << t;
    }
  }

  // Quadratic curve: the nearest point may lie beyond the curve's ends.
  layout.snapState = 3;
  layout.constraint = 0;
  layout.constraintPoints[0] = {0, 0};
  layout.constraintPoints[1] = {1, 2};
  layout.constraintPoints[2] = {2, 0};
  RealPair beyond{3.5, -3};
  const double t = NearestPointOnQuadraticBezier({0, 0}, {1, 2}, {2, 0}, beyond);
  EXPECT_GT(t, 1);
  auto q = [](double s) { return RealPair{2 * s, 4 * s - 4 * s * s}; };
  EXPECT_NEAR(beyond.first, q(t).first, 1e-12);
  EXPECT_NEAR(beyond.second, q(t).second, 1e-12);
  EXPECT_LT(Distance2D(beyond, {3.5, -3}), Distance2D(q(t + 1e-3), {3.5, -3}));
  EXPECT_LT(Distance2D(beyond, {3.5, -3}), Distance2D(q(t - 1e-3), {3.5, -3}));
  EXPECT_EQ(Snap({3.5, -3}), beyond);

  // With a constraint element its kind answers the geometry under the point.
  layout.constraint = 77;
  EXPECT_EQ(Snap({8.5, 12}), (RealPair{7.75, 12}));
  EXPECT_EQ(space.lastPick.element, tb::Handle(77));
  EXPECT_EQ(space.lastPick.mode, 1);
  EXPECT_EQ(space.lastPick.pass, 2);
  EXPECT_EQ(space.lastPick.pickDistance, 1e100);
  EXPECT_EQ(space.lastPick.point[0], 8.5);
  space.pickKind = 9;  // a kind without geometry leaves the point
  EXPECT_EQ(Snap({8.5, 12}), (RealPair{8.5, 12}));

  // The fixed point.
  layout.snapState = 4;
  layout.constraintPoints[2] = {-4, 6};
  EXPECT_EQ(Snap({1, 1}), (RealPair{-4, 6}));
}

TEST_F(Snapping, AngleSnapKeepsTheRightDifference) {
  layout.snapToGrid = 0;
  layout.decimals = 15;
  space.hasFrame = false;
  space.snapPoints.clear();
  layout.LayOutClearReferencePoints();
  space.offersClick = false;
  layout.snapToElementLists = false;
  layout.snapSwitches[0] = 1;  // angle snap on, with Shift
  layout.snapSwitches[2] = 1;
  gLastEventShiftDown = true;

  struct Case {
    double theta;    // degrees from south towards east
    double snapped;  // degrees
    bool firstKept;  // else the second difference is kept
  };
  const Case cases[] = {
      {20, 15, true},    {25, 30, true},   {355, 360, true}, {70, 75, false},
      {100, 105, false}, {200, 195, true}, {7.4, 360, true},  // due south is 360
  };
  for (bool fromTool : {false, true}) {
    space.hasLastClick = fromTool;
    space.lastClick = {1, 1};
    const RealPair r = fromTool ? RealPair{1, 1} : RealPair{0, 0};
    for (const Case& c : cases) {
      // South is the negative first direction, east the positive second.
      const RealPair p{r.first - 3 * std::cos(c.theta * kDeg),
                       r.second + 3 * std::sin(c.theta * kDeg)};
      const RealPair got = Snap(p);
      const double d1 = got.first - r.first, d2 = got.second - r.second;
      if (c.firstKept)
        EXPECT_NEAR(d1, p.first - r.first, 1e-12) << c.theta;
      else
        EXPECT_NEAR(d2, p.second - r.second, 1e-12) << c.theta;
      const double direction = AngleBetweenPoints({0, 0}, {d1, d2}) / kDeg;
      EXPECT_NEAR(direction, c.snapped, 1e-9) << c.theta << " from tool " << fromTool;
    }
  }

  // Another Shift state, or the angle snap off, leaves the point.
  const RealPair p{-3 * std::cos(20 * kDeg), 3 * std::sin(20 * kDeg)};
  space.hasLastClick = false;
  gLastEventShiftDown = false;
  EXPECT_NEAR(Snap(p).second, p.second, 1e-15);
  gLastEventShiftDown = true;
  layout.snapSwitches[0] = 0;
  EXPECT_NEAR(Snap(p).second, p.second, 1e-15);
  // The point on the reference itself is left.
  layout.snapSwitches[0] = 1;
  RealPair at{0, 0};
  EXPECT_FALSE(layout.LayOutSnapAngle(at));
}

TEST_F(Snapping, ReferencePointsAreLimitedAndFiltered) {
  layout.LayOutClearReferencePoints();
  EXPECT_EQ(layout.referenceCount, 0);
  EXPECT_EQ(layout.referenceView, nullptr);

  // No duplicates; at most 4096.
  layout.LayOutAddReferencePoint({1, 2}, false);
  layout.LayOutAddReferencePoint({1, 2}, false);
  EXPECT_EQ(layout.referenceCount, 1);
  for (int i = 0; layout.referenceCount < kReferencePointCapacity; ++i)
    layout.LayOutAddReferencePoint({double(i), 100.0}, false);
  layout.LayOutAddReferencePoint({-1, -1}, false);
  EXPECT_EQ(layout.referenceCount, 4096);
  EXPECT_EQ(layout.ReferencePointAt(4095), (RealPair{4094, 100}));

  // The filter may refuse a point; the previous filter comes back.
  layout.LayOutClearReferencePoints();
  auto refuseNegative = [](const RealPair& p, void* data) {
    ++*static_cast<int*>(data);
    return p.first >= 0;
  };
  int asked = 0;
  const ReferencePointFilter previous = SetReferencePointFilter(refuseNegative, &asked);
  layout.LayOutAddReferencePoint({-1, 0}, false);
  layout.LayOutAddReferencePoint({1, 0}, false);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(layout.referenceCount, 1);
  EXPECT_EQ(SetReferencePointFilter(previous, nullptr), refuseNegative);

  // A point collected in another space makes the document redraw (11170)
  // and the list continues in the new space.
  struct AnyView : TLayOutView {
    tb::Point ViewSize() const override { return {100, 100}; }
    Coord3 ReferencePoint() const override { return {}; }
    void SetReferencePoint(const Coord3&) override {}
    tb::Point PortOrigin() const override { return {0, 0}; }
    bool HasSuperView() const override { return false; }
    tb::Point SuperViewSize() const override { return {0, 0}; }
    bool IsShownOnScreen() const override { return false; }
    void ApplySizeRules() override {}
    tb::Point ScrollTranslation() const override { return {0, 0}; }
    tb::Rect ViewBoundsInWindow() const override { return {0, 0, 100, 100}; }
    void FocusView() override {}
    void RestoreFocus() override {}
    bool HasScroller() const override { return false; }
    tb::Point ScrollerSize() const override { return {0, 0}; }
    void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
    void SetVerticalScroll(std::int32_t, bool) override {}
    void SetHorizontalScroll(std::int32_t, bool) override {}
    void InvalidateVisible() override {}
  } view;
  layout.view = &view;
  layout.LayOutAddReferencePoint({2, 0}, false);
  EXPECT_TRUE(space.commands.empty());
  layout.LayOutSetSpace(2);
  layout.LayOutAddReferencePoint({3, 0}, false);
  EXPECT_EQ(space.commands, (std::vector<std::int32_t>{11170}));
  EXPECT_EQ(layout.referenceSpace, 2);
  EXPECT_EQ(layout.referenceView, &view);
  EXPECT_EQ(layout.referenceCount, 3);
  layout.view = nullptr;
}

}  // namespace

namespace {

// With the grid off a point is rounded to what the coordinate fields show:
// the result is the double nearest the shown decimal length, in every unit
// system. Free points that the fields show as they are stay exactly put.
TEST(SnapToDisplayedPrecision, GivesTheDoubleNearestTheShownLength) {
  layout_test::LayOutFixture fixture;
  struct Case {
    const char* label;
    std::int32_t unitSystem;
    std::int16_t decimals;
    RealPair point, snapped;
  };
  const Case cases[] = {
      {"metres", 1, 4, {4, 3}, {4, 3}},
      {"metres, rounded", 1, 2, {0.704, 2.6749}, {0.7, 2.67}},
      {"millimetres", 3, 4, {0.7, 2.675}, {0.7, 2.675}},
      {"millimetres, rounded", 3, 1, {1.15004, -3.30004}, {1.15, -3.3}},
      {"centimetres", 2, 4, {0.7, 1.15}, {0.7, 1.15}},
      {"kilometres", 0, 6, {0.043, -0.7}, {0.043, -0.7}},
      // 4 m shows as 13'-1.4800" (157.48 survey inches of 0.02540005 m) and
      // 3 m as 9'-10.1100": the shown lengths, not the metres, are kept.
      {"feet and decimal inches", 4, 4, {4, 3}, {3.999999874, 2.9999999055}},
      {"decimal inches", 6, 2, {4, -3}, {3.999999874, -2.9999999055}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TLayOut layout;
    layout.InitForDocument(nullptr);
    layout.unitSystem = c.unitSystem;
    layout.decimals = c.decimals;
    layout.snapToGrid = 0;
    RealPair q = c.point;
    EXPECT_FALSE(layout.LayOutSnapToGrid(q));
    EXPECT_EQ(q.first, c.snapped.first);
    EXPECT_EQ(q.second, c.snapped.second);
    // Snapping again keeps the point.
    const RealPair again = q;
    layout.LayOutSnapToGrid(q);
    EXPECT_EQ(q, again);
  }
}

}  // namespace

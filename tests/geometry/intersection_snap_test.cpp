// The intersection snap on a layout whose document side records what the
// current tool is fed.
#include "geometry/intersection_snap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../core/layout_fixture.h"
#include "core/layout_links.h"
#include "core/layout_snapping.h"

namespace {

// A tool that records every move and click it is fed, as the world points
// the layout converts them to, and the cursor the crossing is chosen near.
class RecordingTool : public TLayOutLinks {
 public:
  struct Event {
    bool click = false;
    RealPair world;
    std::int32_t modeDuringEvent = 0;
  };
  TLayOut* layout = nullptr;
  RealPair cursor;
  std::vector<Event> events;
  std::int16_t answer = 2;

  bool HasToolHandler() const override { return true; }
  bool CurrentToolPoint(double point[2]) override {
    point[0] = cursor.first;
    point[1] = cursor.second;
    return true;
  }
  std::int16_t FeedToolClick(std::int16_t v, std::int16_t h) override {
    for (bool click : {false, true}) {
      const RealPair world = layout->LayOutScreenToWorldSnapped(tb::Point{v, h});
      events.push_back({click, world, layout->snapState});
    }
    return answer;
  }
};

// Tolerance 0.125 and a grid of 0.5 that would move every crossing below.
class IntersectionSnap : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_test::gFixturePreferences.unitSystem = 1;
    layout.InitForDocument(nullptr);
    layout.LayOutSetResolution({32, 32}, false);
    layout.LayOutSetZoomScale(1, false);
    layout.LayOutSetGridPreset(0.5, 0.5, 1);
    layout.snapToGrid = 1;
    layout.snapSwitches[0] = 0;
    tool.layout = &layout;
    layout.links = &tool;
  }
  void TearDown() override { layout.links = nullptr; }

  RealPair Snap(RealPair p) {
    SnapWorldPoint(layout, p);
    return p;
  }
  // The one click fed: exactly one move then one click, both at `at`.
  void ExpectFedClick(const RealPair& at, double tolerance) {
    ASSERT_EQ(tool.events.size(), 2u);
    EXPECT_FALSE(tool.events[0].click);
    EXPECT_TRUE(tool.events[1].click);
    // The snapping steps did not move the point: both events got the same
    // bits, the ones computed.
    EXPECT_EQ(tool.events[0].world, tool.events[1].world);
    EXPECT_NEAR(tool.events[1].world.first, at.first, tolerance);
    EXPECT_NEAR(tool.events[1].world.second, at.second, tolerance);
    for (const auto& e : tool.events) EXPECT_EQ(e.modeDuringEvent, kSnapFixedPoint);
    EXPECT_EQ(layout.snapState, kSnapNone);
  }

  layout_test::LayOutFixture fixture_;
  RecordingTool tool;
  TLayOut layout;
};

TEST_F(IntersectionSnap, FirstPickOnALineBindsTheCursorToIt) {
  EXPECT_FALSE(PickLineForIntersection(layout, tb::Handle(7), {0, 0}, {10, 10}, 3));
  EXPECT_EQ(layout.snapState, kSnapLine);
  EXPECT_EQ(layout.constraint, 7);
  EXPECT_EQ(layout.pickCode, 3);
  EXPECT_TRUE(tool.events.empty());
  // Wherever the mouse is, the point lands on the line y = x.
  for (RealPair p : {RealPair{3.3, 1.1}, RealPair{-2.2, 4.9}, RealPair{8.01, 8.3}}) {
    const RealPair s = Snap(p);
    EXPECT_NEAR(s.first, s.second, 1e-12);
  }
}

TEST_F(IntersectionSnap, SecondPickOnACrossingCircleClicksAtTheNearerCrossing) {
  // The circle of radius 3 about (5, 1) meets y = x at x = 3 ± √2 / 2.
  const double h = std::sqrt(2.0) / 2;
  struct Case {
    const char* what;
    RealPair cursor;
    double x;
  };
  const Case cases[] = {{"cursor near the upper crossing", {4, 4}, 3 + h},
                        {"cursor near the lower crossing", {1, 2}, 3 - h}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tool.events.clear();
    tool.cursor = c.cursor;
    PickLineForIntersection(layout, tb::Handle(7), {0, 0}, {10, 10}, 0);
    EXPECT_TRUE(PickEllipseForIntersection(layout, tb::Handle(9), {5, 1}, {3, 0}, {0, 3}, 1));
    ExpectFedClick({c.x, c.x}, 1e-12);
    EXPECT_EQ(layout.constraint, 9);
  }
}

TEST_F(IntersectionSnap, ParallelSecondPickLeavesTheLineBound) {
  tool.cursor = {5, 5};
  PickLineForIntersection(layout, tb::Handle(7), {0, 0}, {10, 10}, 0);
  EXPECT_FALSE(PickLineForIntersection(layout, tb::Handle(8), {0, 1}, {10, 11}, 0));
  EXPECT_TRUE(tool.events.empty());
  EXPECT_EQ(layout.snapState, kSnapLine);
  const RealPair s = Snap({2.2, 6.1});
  EXPECT_NEAR(s.first, s.second, 1e-12);
  // A crossing line picked next still clicks, on the first line.
  EXPECT_TRUE(PickLineForIntersection(layout, tb::Handle(8), {0, 3}, {3, 0}, 0));
  ExpectFedClick({1.5, 1.5}, 1e-12);
}

TEST_F(IntersectionSnap, QuadraticsFindTheirCrossingInExchangedOrder) {
  // y = 2x − x²/2 for t in 0..1, then the straight curve y = 1: the curves
  // meet at x = 2 ± √2.
  tool.cursor = {3, 1};
  PickQuadraticForIntersection(layout, tb::Handle(), {0, 0}, {2, 4}, {4, 0}, 0);
  EXPECT_EQ(layout.snapState, kSnapQuadratic);
  EXPECT_TRUE(PickQuadraticForIntersection(layout, tb::Handle(), {0, 1}, {2, 1}, {4, 1}, 0));
  ExpectFedClick({2 + std::sqrt(2.0), 1}, 1e-9);
}

TEST_F(IntersectionSnap, EveryPairOfKindsMeets) {
  // A line, a circle and a parabola that all pass near (2, 1.5); each pair
  // is picked in both orders, the cursor beside the expected crossing.
  struct Geometry {
    std::int32_t kind;
    RealPair g[3];
  };
  const Geometry line{kSnapLine, {{0, 1.5}, {4, 1.5}, {}}};
  const Geometry circle{kSnapEllipse, {{2, 0}, {1.5, 0}, {0, 1.5}}};
  const Geometry parabola{kSnapQuadratic, {{1, 0}, {2, 3}, {3, 0}}};  // apex (2, 1.5)
  auto pick = [&](const Geometry& g) {
    switch (g.kind) {
      case kSnapLine:
        return PickLineForIntersection(layout, tb::Handle(), g.g[0], g.g[1], 0);
      case kSnapEllipse:
        return PickEllipseForIntersection(layout, tb::Handle(), g.g[0], g.g[1], g.g[2], 0);
      default:
        return PickQuadraticForIntersection(layout, tb::Handle(), g.g[0], g.g[1], g.g[2], 0);
    }
  };
  const Geometry* all[] = {&line, &circle, &parabola};
  tool.cursor = {2.05, 1.45};
  for (const Geometry* first : all) {
    for (const Geometry* second : all) {
      if (first == second) continue;
      SCOPED_TRACE(testing::Message() << first->kind << " then " << second->kind);
      tool.events.clear();
      EXPECT_FALSE(pick(*first));
      EXPECT_TRUE(pick(*second));
      ExpectFedClick({2, 1.5}, 1e-6);
    }
  }
}

TEST_F(IntersectionSnap, APickDuringAFedClickDoesNothing) {
  layout.snapState = kSnapFixedPoint;
  layout.constraintPoints[2] = {1.25, 2.5};
  EXPECT_FALSE(PickLineForIntersection(layout, tb::Handle(7), {0, 0}, {1, 1}, 4));
  EXPECT_EQ(layout.snapState, kSnapFixedPoint);
  EXPECT_EQ(layout.constraint, 0);
  EXPECT_EQ(Snap({7, 7}), (RealPair{1.25, 2.5}));
}

TEST_F(IntersectionSnap, ClickAtWorldPointAnswersTheToolsCode) {
  tool.answer = 3;
  EXPECT_EQ(ClickAtWorldPoint(layout, {0.3, 0.7}), 3);
  ExpectFedClick({0.3, 0.7}, 0);
  layout.links = nullptr;
  EXPECT_EQ(ClickAtWorldPoint(layout, {0.3, 0.7}), 0);
  EXPECT_EQ(layout.snapState, kSnapNone);
}

TEST_F(IntersectionSnap, ReferenceScaleFollowsTheDevicePixelSize) {
  TLayOut fresh;
  fresh.InitForDocument(nullptr);
  fresh.LayOutSetResolution({2834.0, 2834.0}, false);
  EXPECT_DOUBLE_EQ(LayOutReferenceScale(fresh), 1.0);
  // The fixture's layout counts 32 pixels a metre.
  EXPECT_DOUBLE_EQ(LayOutReferenceScale(layout), 32 / 2834.0);
}

}  // namespace

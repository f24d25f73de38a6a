// The tangent, perpendicular and two-circle construction tools: the tangent
// point and its side, the clicks that post a constraint (and the one inside
// the circle that posts nothing), the second-element constructions with
// their beep, the perpendicular foot and end-normal snap, a constraint met
// by a pending one, a line whose second point obeys the constraint, and the
// circle tangent to two circles through the cursor or touching a third.
#include <cmath>

#include "core/layout_snapping.h"
#include "editing/construction_tools.h"
#include "geometry/intersection_snap.h"
#include "tests/editing/trim_test_support.h"

namespace trim_test {
namespace {

class ConstructionToolsTest : public TrimTest {
 protected:
  TTangentRestTool& Tangent() {
    return *dynamic_cast<TTangentRestTool*>(handler_->FindToolById(-753));
  }
  TPerpendicularRestTool& Perpendicular() {
    return *dynamic_cast<TPerpendicularRestTool*>(handler_->FindToolById(-790));
  }
  TCirclTang_to_2CirclRestTool& TwoCircles() {
    return *dynamic_cast<TCirclTang_to_2CirclRestTool*>(handler_->FindToolById(-791));
  }
  // A pick record of the circle piece about c of radius r, picked at p.
  static PickRecord CirclePick(RealPair c, double r, RealPair p) {
    PickRecord pick;
    pick.hitFlag = 2;
    pick.hitGeometry = 8;  // admits a tangent
    const double g[6] = {c.first, c.second, 0, r, r, 0};
    std::copy(g, g + 6, pick.geometry);
    pick.pickPoint[0] = p.first;
    pick.pickPoint[1] = p.second;
    return pick;
  }
  static PickRecord SegmentPick(RealPair a, RealPair b) {
    PickRecord pick;
    pick.hitFlag = 1;
    pick.geometry[0] = a.first;
    pick.geometry[1] = a.second;
    pick.geometry[2] = b.first;
    pick.geometry[3] = b.second;
    return pick;
  }
  // Builds with the tool from one clicked point.
  static void Click(TTool& tool, RealPair p) {
    const ToolPoint point{p.first, p.second};
    tb::Handle none = PerformToolWithPoints(tool, 1, &point);
    EXPECT_FALSE(none);
  }
  static void ExpectPoint(const RealPair& got, const RealPair& want, double tolerance = 1e-12) {
    EXPECT_NEAR(got.first, want.first, tolerance);
    EXPECT_NEAR(got.second, want.second, tolerance);
  }
  // Any element stands for the second element of the constructions.
  tb::Handle Some() { return Add({kPolylineKind, {{-9, 0}, {-9, 1}}}); }
};

TEST_F(ConstructionToolsTest, TheTangentNearerTheReferencePointIsTaken) {
  const double h = std::sqrt(3.0) / 2;
  struct Case {
    const char* name;
    RealPair reference;
    std::int16_t side;
    RealPair want;
    std::int16_t sideAfter;
  } cases[] = {
      {"picked near T1", {0.5, -1}, 0, {0.5, -h}, -1},
      {"picked near T2", {0.5, 1}, 0, {0.5, h}, 1},
      {"equal distances take T2", {5, 0}, 0, {0.5, h}, 1},
      {"side -1 is T1", {0.5, 1}, -1, {0.5, -h}, -1},
      {"side 2 is the farther", {0.5, 1}, 2, {0.5, -h}, 2},
  };
  TTangentRestTool& tool = Tangent();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(tool.TangentSetup(Some(), CirclePick({0, 0}, 1, c.reference)));
    EXPECT_TRUE(tool.ReferenceIsCircle());
    RealPair t;
    std::int16_t side = c.side;
    ASSERT_TRUE(tool.TangentPoint({2, 0}, t, side));
    ExpectPoint(t, c.want);
    EXPECT_EQ(side, c.sideAfter);
  }
  // From inside or on the circle there is none.
  RealPair t;
  std::int16_t side = 0;
  EXPECT_FALSE(tool.TangentPoint({0.5, 0}, t, side));
  EXPECT_FALSE(tool.TangentPoint({1, 0}, t, side));
  // An ellipse: the tangent from (0, 4) to x²/4 + y² = 1 touches at y = 1/4.
  PickRecord ellipse = CirclePick({0, 0}, 1, {1, 1});
  ellipse.geometry[4] = 2;  // B = (2, 0)
  ASSERT_TRUE(tool.TangentSetup(Some(), ellipse));
  EXPECT_FALSE(tool.ReferenceIsCircle());
  side = 0;
  ASSERT_TRUE(tool.TangentPoint({0, 4}, t, side));
  ExpectPoint(t, {2 * std::sqrt(1 - 1.0 / 16), 0.25});
  // A line is no reference.
  EXPECT_FALSE(tool.TangentSetup(Some(), SegmentPick({0, 0}, {1, 0})));
}

TEST_F(ConstructionToolsTest, AClickPostsTheTangentAndInsideTheCirclePostsNothing) {
  TTangentRestTool& tool = Tangent();
  ASSERT_TRUE(tool.TangentSetup(Some(), CirclePick({0, 0}, 1, {0.5, 1})));
  const std::int32_t references = Layout().referenceCount;
  Click(tool, {0.5, 0});
  EXPECT_EQ(Layout().snapState, kSnapNone);
  EXPECT_EQ(Layout().referenceCount, references);
  Click(tool, {2, 0});
  ASSERT_EQ(Layout().snapState, kSnapLine);
  ExpectPoint(Layout().constraintPoints[0], {2, 0});
  ExpectPoint(Layout().constraintPoints[1], {0.5, std::sqrt(3.0) / 2});
  EXPECT_EQ(Layout().referenceCount, references + 1);
}

TEST_F(ConstructionToolsTest, SecondElementConstructions) {
  TTangentRestTool& tool = Tangent();
  struct Case {
    const char* name;
    std::int16_t caseNumber;
    PickRecord second;
    bool posts;
    RealPair from, to;
  } cases[] = {
      {"perpendicular to a vertical line", 1, SegmentPick({3, -5}, {3, 5}), true, {3, 1}, {0, 1}},
      {"parallel to a horizontal line", 3, SegmentPick({-4, 2}, {4, 2}), true, {-2, 1}, {0, 1}},
      {"common tangent of two circles", 2, CirclePick({5, 0}, 1, {5, 1}), true, {5, 1}, {0, 1}},
      {"a step from inside the other circle", 2, CirclePick({0, 0.5}, 1, {0, 1.5}), false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout().LayOutClearState();
    ASSERT_TRUE(tool.TangentSetup(Some(), CirclePick({0, 0}, 1, {0, 1})));
    tb::ResetBeepCount();
    tool.TangentToSecondElement(Some(), c.second, c.caseNumber);
    if (!c.posts) {
      EXPECT_EQ(tb::BeepCount(), 1);
      EXPECT_EQ(Layout().snapState, kSnapNone);
      continue;
    }
    EXPECT_EQ(tb::BeepCount(), 0);
    ASSERT_EQ(Layout().snapState, kSnapLine);
    ExpectPoint(Layout().constraintPoints[0], c.from, 1e-8);
    ExpectPoint(Layout().constraintPoints[1], c.to, 1e-8);
  }
  // An ellipse reference takes neither the perpendicular nor the parallel.
  PickRecord ellipse = CirclePick({0, 0}, 1, {0, 1});
  ellipse.geometry[4] = 2;
  for (std::int16_t k : {1, 3}) {
    Layout().LayOutClearState();
    ASSERT_TRUE(tool.TangentSetup(Some(), ellipse));
    tool.TangentToSecondElement(Some(), SegmentPick({3, -5}, {3, 5}), k);
    EXPECT_EQ(Layout().snapState, kSnapNone);
  }
}

TEST_F(ConstructionToolsTest, PerpendicularFootAndEndNormals) {
  TPerpendicularRestTool& tool = Perpendicular();
  const tb::Handle line = Add({kPolylineKind, {{0, 0}, {10, 0}, {10, 5}}});
  tool.PerpendicularSetup(line, PickRecord{}, nullptr);
  EXPECT_EQ(tool.ConstraintElement(), line);
  const double near = Layout().LayOutScreenToWorldLength(6);
  const double far = Layout().LayOutScreenToWorldLength(12);
  struct Case {
    const char* name;
    ToolPoint in, out;
  } cases[] = {
      {"near the start's normal", {near, 3}, {0, 3}},
      {"near the end's normal", {13, 5 + near}, {13, 5}},
      {"away from both", {far, 3}, {far, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolPoint p = c.in;
    tool.ConstrainPoint(p, -1);
    EXPECT_NEAR(p.v, c.out.v, 1e-12);
    EXPECT_NEAR(p.h, c.out.h, 1e-12);
  }
  Click(tool, {4, 3});
  ASSERT_EQ(Layout().snapState, kSnapLine);
  ExpectPoint(Layout().constraintPoints[0], {4, 3});
  ExpectPoint(Layout().constraintPoints[1], {4, 0});
}

TEST_F(ConstructionToolsTest, ALineToolsNextPointObeysTheConstraints) {
  const SnapWorldPointProc previous =
      SetSnapWorldPointProc([](TLayOut& layout, RealPair& p) { SnapWorldPoint(layout, p); });
  TTangentRestTool& tool = Tangent();
  ASSERT_TRUE(tool.TangentSetup(Some(), CirclePick({0, 0}, 1, {-1, 0})));
  struct Case {
    const char* name;
    bool pending;  // a second line meets the tangent
  } cases[] = {{"a click near the tangent lands on it", false},
               {"a pending vertical line meets the tangent", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout().LayOutClearState();
    // A line begun near (-2, -4); the tangent from its first point is
    // posted.
    ASSERT_TRUE(handler_->SelectToolById(1850, 0));
    TTool& line = *handler_->CurrentTool();
    tb::Point start = Screen({-2, -4});
    handler_->MouseMoved(start);
    handler_->TrackPoint(start);
    ASSERT_EQ(line.clickedCount, 1);
    const RealPair s{line.Points()[0].v, line.Points()[0].h};
    Click(tool, s);
    ASSERT_EQ(Layout().snapState, kSnapLine);
    const RealPair t = Layout().constraintPoints[1];
    EXPECT_NEAR(std::hypot(t.first, t.second), 1, 1e-12) << "T lies on the circle";
    if (c.pending) {
      PickLineForIntersection(Layout(), tb::kNoHandle, {-0.5, -9}, {-0.5, 9}, 0);
    } else {
      tb::Point p = Screen({-0.4, -1.2});
      handler_->MouseMoved(p);
      handler_->TrackPoint(p);
    }
    app_.PerformQueuedCommands();
    const auto points = PointsOf(Elements().back());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].x, s.first, 1e-9);
    EXPECT_NEAR(points[0].y, s.second, 1e-9);
    // The end lies on the line through the start and T.
    const double cross = (t.first - s.first) * (points[1].y - s.second) -
                         (t.second - s.second) * (points[1].x - s.first);
    EXPECT_NEAR(cross, 0, 1e-9);
    if (c.pending) EXPECT_NEAR(points[1].x, -0.5, 1e-9);
  }
  SetSnapWorldPointProc(previous);
}

TEST_F(ConstructionToolsTest, CircleTangentToTwoCirclesThroughTheCursorOrAThird) {
  const tb::Handle a = Add({kCircleKind, {{-3, -1}, {-1, 1}}});        // about (-2, 0), r 1
  const tb::Handle b = Add({kCircleKind, {{1, -1}, {3, 1}}});          // about (2, 0), r 1
  const tb::Handle c = Add({kCircleKind, {{-0.5, 4.5}, {0.5, 5.5}}});  // about (0, 5), r 0.5
  TCirclTang_to_2CirclRestTool& tool = TwoCircles();
  struct Case {
    const char* name;
    tb::Handle third;
    RealPair click;
  } cases[] = {{"through the cursor", tb::kNoHandle, {0, 3}}, {"touching a third", c, {7, 7}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    tool.CircleTangentSetup(a, b);
    tool.thirdCircle = k.third;
    const std::size_t before = Elements().size();
    Click(tool, k.click);
    ASSERT_EQ(Elements().size(), before + 1);
    const RealRect box = ElementBounds(*ElementHeader(Elements().back()));
    const RealPair centre{0.5 * (box.minFirst + box.maxFirst),
                          0.5 * (box.minSecond + box.maxSecond)};
    const double r = 0.5 * (box.maxFirst - box.minFirst);
    ASSERT_GT(r, 0);
    auto touches = [&](RealPair o, double ro) {
      const double d = std::hypot(centre.first - o.first, centre.second - o.second);
      return std::fabs(d - (r + ro)) < 1e-9 || std::fabs(d - std::fabs(r - ro)) < 1e-9;
    };
    EXPECT_TRUE(touches({-2, 0}, 1));
    EXPECT_TRUE(touches({2, 0}, 1));
    if (k.third) {
      EXPECT_TRUE(touches({0, 5}, 0.5));
    } else {
      EXPECT_NEAR(std::hypot(centre.first - 0, centre.second - 3), r, 1e-9);
    }
  }
  // The perpendicular key over a third circle while the tool is current:
  // the tool takes it and finishes at once, without another click.
  ASSERT_TRUE(handler_->SelectToolById(-791, 1));
  tool.CircleTangentSetup(a, b);
  tb::Point somewhere = Screen({0, 2});
  handler_->MouseMoved(somewhere);
  const std::size_t count = Elements().size();
  tool.SetThirdCircle(c);
  app_.PerformQueuedCommands();
  ASSERT_EQ(Elements().size(), count + 1);
  EXPECT_NE(handler_->CurrentTool(), &tool) << "the tool has finished";
  {
    const RealRect box = ElementBounds(*ElementHeader(Elements().back()));
    const RealPair centre{0.5 * (box.minFirst + box.maxFirst),
                          0.5 * (box.minSecond + box.maxSecond)};
    const double r = 0.5 * (box.maxFirst - box.minFirst);
    const double d = std::hypot(centre.first, centre.second - 5);
    EXPECT_TRUE(std::fabs(d - (r + 0.5)) < 1e-9 || std::fabs(d - std::fabs(r - 0.5)) < 1e-9);
  }
  // Without a solution nothing is built.
  tool.CircleTangentSetup(a, a);
  tool.thirdCircle = tb::kNoHandle;
  const std::size_t before = Elements().size();
  Click(tool, {0, 3});
  EXPECT_EQ(Elements().size(), before);
}

}  // namespace
}  // namespace trim_test

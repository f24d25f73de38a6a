// The trim and extend tools driven through the tool handler: a table of
// worked cases (the elements, the clicks with their keys, and the drawing
// after the edit, or a beep and no change), each undone by one Undo; the
// corner of one polyline; and the 256th pick of the extend tool.
#include <cmath>

#include "document/group_tool.h"
#include "tests/editing/trim_test_support.h"

namespace trim_test {
namespace {

class TrimExtendTest : public TrimTest {
 protected:
  void SetUp() override {
    TrimTest::SetUp();
    origin_ = World(300, 400);
    unit_ = Layout().LayOutScreenToWorldLength(10);
  }
  // The world point (x, y) in steps of 10 pixels from the origin.
  W G(double x, double y) const { return {origin_.x + unit_ * x, origin_.y + unit_ * y}; }
  // Empties the drawing for the next case.
  void ClearDrawing() {
    handler_->ResetTools(0);
    store_->SelectAll();
    for (tb::Handle h : Elements()) {
      std::int32_t index = -1;
      store_->list2D->ObjectListIndexOf(h, &index);
      tb::Handle none;
      store_->list2D->ObjectListSetAt(index, &none);
      ToolOfElement(h)->DisposeElement(&h);
    }
    store_->list2D->ObjectListCompact();
  }
  W origin_;
  double unit_ = 1;
};

struct TrimCase {
  const char* name;
  std::int16_t command;
  std::vector<std::pair<std::int16_t, std::vector<std::pair<double, double>>>> elements;
  struct C {
    double x, y;
    bool shift = false, option = false;
  };
  std::vector<C> clicks;
  bool beeps;
  // The drawing after the edit; empty: unchanged.
  std::vector<std::vector<std::pair<double, double>>> after;
};

TEST_F(TrimExtendTest, WorkedCasesAndOneUndoEach) {
  const double s30 = 2 * std::sin(std::acos(-1) / 6);  // 1
  const double c30 = 2 * std::cos(std::acos(-1) / 6);
  const TrimCase cases[] = {
      {"two crossing lines keep their clicked sides",
       kTrim,
       {{kLineKind, {{0, 0}, {10, 0}}}, {kLineKind, {{5, -5}, {5, 5}}}},
       {{2, 0}, {5, 3}},
       false,
       {{{0, 0}, {5, 0}}, {{5, 0}, {5, 5}}}},
      {"two lines that do not meet are brought to their corner",
       kTrim,
       {{kLineKind, {{0, 0}, {4, 0}}}, {kLineKind, {{6, 2}, {6, 8}}}},
       {{2, 0}, {6, 5}},
       false,
       {{{0, 0}, {6, 0}}, {{6, 0}, {6, 8}}}},
      {"a line and an arc",
       kTrim,
       {{kLineKind, {{5, -3}, {5, 3}}}, {kArcKind, {{0, 5}, {10, 5}, {5, 0}}}},
       {{5, -2}, {5 - 5 * std::sin(0.5), 5 - 5 * std::cos(0.5)}},
       false,
       {{{5, -3}, {5, 0}}, {{0, 5}, {5, 0}}}},
      // The ellipse about (5, 0) with half axes 5 and 3, from its top
      // point S to its left point E the long way round (direction 0): the
      // line crosses its lower left quarter at (2, -2.4). The arc keeps the
      // side of its click: E moves to the crossing.
      {"a line and an elliptical arc",
       kTrim,
       {{kLineKind, {{2, -5}, {2, 0}}},
        {kEllipticalArcKind, {{5, 0}, {10, 0}, {10, 3}, {5, 3}, {0, 0}}}},
       {{2, -4}, {5, -3}},
       false,
       {{{2, -5}, {2, -2.4}}, {{5, 0}, {10, 0}, {10, 3}, {5, 3}, {2, -2.4}}}},
      {"a spline is refused by trim",
       kTrim,
       {{kLineKind, {{5, 0}, {5, 2}}}, {kSplineKind, {{0, 0}, {5, 10}, {10, 0}}}},
       {{5, 1}, {2, 3.2}},
       true,
       {}},
      {"a line extended to a spline",
       kExtend,
       {{kLineKind, {{5, 0}, {5, 2}}}, {kSplineKind, {{0, 0}, {5, 10}, {10, 0}}}},
       {{5, 1}, {2, 3.2}},
       false,
       {{{5, 0}, {5, 5}}, {{0, 0}, {5, 10}, {10, 0}}}},
      {"first and last segment of a closed polyline close exactly",
       kTrim,
       {{kPolylineKind, {{1, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1}}}},
       {{5, 0}, {0, 5}},
       false,
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
      {"extend moves only the first-picked segment's end",
       kExtend,
       {{kPolylineKind, {{1, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1}}}},
       {{5, 0}, {0, 5}},
       false,
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1}}}},
      {"parallel first and last segments: alert, the polyline as it was",
       kTrim,
       {{kPolylineKind, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}}},
       {{5, 0}, {5, 5}},
       true,
       {}},
      {"a middle segment of an open polyline is refused by trim",
       kTrim,
       {{kPolylineKind, {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {30, 20}}}},
       {{10, 5}, {15, 10}},
       true,
       {}},
      {"Option keeps each cut-off part",
       kTrim,
       {{kLineKind, {{0, 0}, {10, 0}}}, {kLineKind, {{5, -5}, {5, 5}}}},
       {{2, 0, false, true}, {5, 3, false, true}},
       false,
       {{{0, 0}, {5, 0}}, {{5, 0}, {5, 5}}, {{10, 0}, {5, 0}}, {{5, -5}, {5, 0}}}},
      {"the same segment twice is one pick",
       kTrim,
       {{kLineKind, {{0, 0}, {10, 0}}}},
       {{2, 0}, {3, 0}},
       true,
       {}},
      {"a circle is refused by trim",
       kTrim,
       {{kLineKind, {{0, 0}, {4, 0}}}, {kCircleKind, {{4, -2}, {8, 2}}}},
       {{2, 0}, {6, 2}},
       true,
       {}},
      {"a rectangle is refused by trim",
       kTrim,
       {{kLineKind, {{0, 0}, {4, 0}}}, {kRectangleKind, {{6, -2}, {8, 2}}}},
       {{2, 0}, {6, 1}},
       true,
       {}},
      {"extend to a circle: the crossing nearest the boundary click",
       kExtend,
       {{kLineKind, {{0, 0}, {2, 0}}}, {kCircleKind, {{4, -2}, {8, 2}}}},
       {{1, 0}, {6 - c30, s30}},
       false,
       {{{0, 0}, {4, 0}}, {{4, -2}, {8, 2}}}},
      {"extend of three lines with Shift, one parallel to the boundary",
       kExtend,
       {{kLineKind, {{0, 0}, {2, 0}}},
        {kLineKind, {{5, -5}, {5, -3}}},
        {kLineKind, {{0, 3}, {2, 3}}},
        {kLineKind, {{10, -10}, {10, 10}}}},
       {{1, 0}, {5, -4, true}, {1, 3, true}, {10, 5}},
       false,
       {{{0, 0}, {10, 0}}, {{5, -5}, {5, -3}}, {{0, 3}, {10, 3}}, {{10, -10}, {10, 10}}}},
      {"the last line never meets: beep, the others stay extended",
       kExtend,
       {{kLineKind, {{0, 0}, {2, 0}}},
        {kLineKind, {{0, 3}, {2, 3}}},
        {kLineKind, {{5, -5}, {5, -3}}},
        {kLineKind, {{10, -10}, {10, 10}}}},
       {{1, 0}, {1, 3, true}, {5, -4, true}, {10, 5}},
       true,
       {{{0, 0}, {10, 0}}, {{0, 3}, {10, 3}}, {{5, -5}, {5, -3}}, {{10, -10}, {10, 10}}}},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tb::Handle> made;
    for (const auto& [kind, points] : c.elements) {
      Elem e{kind, {}};
      for (auto [x, y] : points) e.points.push_back(G(x, y));
      made.push_back(Add(e));
      ASSERT_TRUE(made.back());
    }
    const auto before = Snapshot();
    std::vector<Click> clicks;
    for (const TrimCase::C& k : c.clicks) clicks.push_back({G(k.x, k.y), k.shift, k.option});
    tb::ResetBeepCount();
    Run(c.command, clicks);
    EXPECT_EQ(tb::BeepCount() > 0, c.beeps);
    if (c.after.empty()) {
      ExpectSame(Snapshot(), before, 0);
    } else {
      std::vector<std::vector<W>> want;
      for (const auto& points : c.after) {
        want.emplace_back();
        for (auto [x, y] : points) want.back().push_back(G(x, y));
      }
      ExpectSame(Snapshot(), want);
      doc_->UndoLastCommand();
      ExpectSame(Snapshot(), before, 0);
    }
    // Next case on an empty drawing.
    ClearDrawing();
  }
}

TEST_F(TrimExtendTest, MarkingTheCornerOfOnePolyline) {
  struct Case {
    const char* name;
    std::int16_t a, b;
    std::uint32_t variant;
    bool ok;
    std::vector<int> flags;
    std::vector<std::pair<double, double>> points;
  };
  const std::vector<std::pair<double, double>> open = {{0, 0},   {10, 0},  {10, 10},
                                                       {20, 10}, {20, 20}, {30, 20}};
  const std::vector<std::pair<double, double>> nearlyClosed = {
      {1, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1}};
  const Case cases[] = {
      {"segments 2 and 3 flag the shared vertex",
       2,
       3,
       kTrimVariant,
       true,
       {0, 0, 1, 0, 0, 0},
       open},
      {"segments 2 and 5 are no corner", 2, 5, kTrimVariant, false, {}, open},
      {"the same segment twice", 3, 3, kTrimVariant, false, {}, open},
      {"first and last, trim",
       1,
       4,
       kTrimVariant,
       true,
       {1, 0, 0, 0, 1},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"first and last, extend from the last",
       4,
       1,
       kExtendVariant,
       true,
       {1, 0, 0, 0, 1},
       {{1, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& source = c.a == 1 || c.a == 4 ? nearlyClosed : open;
    std::vector<ToolPoint> p;
    for (auto [x, y] : source) p.push_back({x, y});
    tb::Handle& h = Own(PerformToolWithPoints(Polyline(), std::int16_t(p.size()), p.data()));
    const auto before = PointsOf(h);
    EXPECT_EQ(MarkCornerBetweenSegments(h, c.a, c.b, c.variant), c.ok);
    if (!c.ok) {
      ExpectSame({PointsOf(h)}, {before}, 0);
      continue;
    }
    for (std::size_t i = 0; i < c.flags.size(); ++i)
      EXPECT_EQ(ElementVertex(h, std::int32_t(i + 1))->flag, c.flags[i]) << i;
    std::vector<W> want;
    for (auto [x, y] : c.points) want.push_back({x, y});
    ExpectSame({PointsOf(h)}, {want});
  }
  // Parallel first and last segments have no corner.
  const ToolPoint u[] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
  tb::Handle& h = Own(PerformToolWithPoints(Polyline(), 4, u));
  EXPECT_FALSE(MarkCornerBetweenSegments(h, 1, 3, kTrimVariant));
}

TEST_F(TrimExtendTest, TheTwoHundredFiftySixthPickCompletesEvenWithShift) {
  // 255 short lines in a column, each to be extended to a vertical boundary.
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(Add({kLineKind, {G(0, i), G(1, i)}}));
  ASSERT_TRUE(Add({kLineKind, {G(5, -1), G(5, 300)}}));
  std::vector<Click> clicks;
  for (int i = 0; i < 255; ++i) clicks.push_back({G(0.5, i), true});
  clicks.push_back({G(5, 100), true});
  tb::ResetBeepCount();
  Run(kExtend, clicks);
  EXPECT_EQ(tb::BeepCount(), 0);
  const auto after = Snapshot();
  ASSERT_EQ(after.size(), 256u);
  for (int i = 0; i < 255; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(after[std::size_t(i)][1].x, G(5, i).x, 1e-9);
    EXPECT_NEAR(after[std::size_t(i)][1].y, G(5, i).y, 1e-9);
  }
  EXPECT_EQ(handler_->CurrentTool()->clickedCount, 0) << "the tool finished";
}

TEST_F(TrimExtendTest, ExtendingGroupMembersMovesTheGroupBoundsAndUndoesWithTheGroup) {
  struct Case {
    const char* name;
    std::vector<Click> clicks;
    // Each member's far end after the edit.
    double end1, end2;
  };
  const Case cases[] = {
      {"one member", {{G(1, 0)}, {G(10, 5)}}, 10, 2},
      {"both members, the second with Shift", {{G(1, 0)}, {G(1, 3), true}, {G(10, 5)}}, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Add({kLineKind, {G(0, 0), G(2, 0)}}, true));
    ASSERT_TRUE(Add({kLineKind, {G(0, 3), G(2, 3)}}, true));
    tb::Handle g2, g3;
    store_->GroupSelection(true, &g2, &g3);
    ASSERT_TRUE(g2);
    ASSERT_TRUE(Add({kLineKind, {G(10, -5), G(10, 10)}}));
    const auto before = Snapshot();
    const auto memberEnds = [&](tb::Handle g) {
      return std::vector<double>{PointsOf(GroupMember(g, 1))[1].x,
                                 PointsOf(GroupMember(g, 2))[1].x};
    };
    tb::ResetBeepCount();
    Run(kExtend, c.clicks);
    EXPECT_EQ(tb::BeepCount(), 0);
    ASSERT_EQ(Elements().size(), 2u);
    tb::Handle g = Elements()[0];
    EXPECT_EQ(memberEnds(g), (std::vector<double>{G(c.end1, 0).x, G(c.end2, 0).x}));
    // The group covers its extended members: they are picked where they
    // reach, and the group bounds end at the boundary.
    EXPECT_NEAR(ElementHeader(g)->maxV, G(10, 0).x, 1e-9);
    PickRecord r;
    ClearPickRecord(r);
    EXPECT_EQ(store_->HitTest(Screen(G(8, 0)), r, true, false, false), GroupMember(g, 1));
    // One Undo gives the group back as it was.
    doc_->UndoLastCommand();
    ExpectSame(Snapshot(), before, 0);
    g = Elements()[0];
    EXPECT_EQ(memberEnds(g), (std::vector<double>{G(2, 0).x, G(2, 0).x}));
    EXPECT_NEAR(ElementHeader(g)->maxV, G(2, 0).x, 1e-9);
    ClearPickRecord(r);
    EXPECT_FALSE(store_->HitTest(Screen(G(8, 0)), r, true, false, false));
    ClearDrawing();
  }
}

}  // namespace
}  // namespace trim_test

// The break tool driven through the tool handler: the gap between the
// crossings either side of the click (a table of simple, closed and
// compound elements), the refusals with their 60-tick beep, Backspace
// taking breaks back one by one, and one Undo after the use putting every
// broken element back.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/group_tool.h"
#include "editing/break_tool.h"
#include "tools2d/free_oval_arc_tool.h"
#include "tests/editing/trim_test_support.h"

namespace trim_test {
namespace {

std::vector<std::int16_t> gBreakBeeps;
constexpr std::int16_t kBreak = 2134;

class BreakToolTest : public TrimTest {
 protected:
  void SetUp() override {
    TrimTest::SetUp();
    gBreakBeeps.clear();
    tb::SetBeepHook([](std::int16_t d) { gBreakBeeps.push_back(d); });
  }
  void TearDown() override {
    tb::SetBeepHook(nullptr);
    TrimTest::TearDown();
  }
  static W P(double x, double y) { return {-5 + x, 5 + y}; }
  // Clicks with the break tool; the use goes on.
  void Break(const std::vector<W>& clicks) {
    if (!handler_->CurrentTool() || handler_->CurrentTool()->commandNumber != kBreak) {
      ASSERT_TRUE(handler_->SelectToolById(kBreak, 0));
    }
    for (W at : clicks) {
      tb::Point p = Screen(at);
      handler_->MouseMoved(p);
      handler_->TrackPoint(Screen(at));
    }
  }
  // Takes every element out of the drawing, for the next case.
  void ClearDrawing() {
    for (tb::Handle h : Elements()) {
      std::int32_t index = -1;
      store_->list2D->ObjectListIndexOf(h, &index);
      tb::Handle none;
      store_->list2D->ObjectListSetAt(index, &none);
      ToolOfElement(h)->DisposeElement(&h);
    }
    store_->list2D->ObjectListCompact();
  }
  // Ends the use by choosing another tool.
  void EndUse() {
    ASSERT_TRUE(handler_->SelectToolById(1850, 0));
    app_.PerformQueuedCommands();
  }
  // The drawing as sorted point lists, so that the order of the pieces
  // does not matter.
  std::vector<std::vector<W>> Sorted() {
    auto all = Snapshot();
    auto key = [](const std::vector<W>& v) {
      std::vector<std::pair<double, double>> k;
      for (W w : v) k.push_back({std::round(w.x * 1e6), std::round(w.y * 1e6)});
      return k;
    };
    std::sort(all.begin(), all.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    return all;
  }
  static std::vector<std::vector<W>> SortedOf(std::vector<std::vector<W>> all) {
    auto key = [](const std::vector<W>& v) {
      std::vector<std::pair<double, double>> k;
      for (W w : v) k.push_back({std::round(w.x * 1e6), std::round(w.y * 1e6)});
      return k;
    };
    std::sort(all.begin(), all.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    return all;
  }
};

using Points = std::vector<std::pair<double, double>>;

TEST_F(BreakToolTest, TheGapBetweenTheNearestCrossings) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int16_t, Points>> selected;
    std::vector<std::pair<std::int16_t, Points>> unselected;
    std::pair<double, double> click;
    bool breaks;
    std::vector<Points> after;  // of the selected elements' places
  };
  const auto line = [](Points p) { return std::make_pair(kLineKind, p); };
  const Case cases[] = {
      {"between two crossings",
       {line({{0, 0}, {10, 0}}), line({{3, -2}, {3, 2}}), line({{7, -2}, {7, 2}})},
       {},
       {5, 0},
       true,
       {{{3, -2}, {3, 2}}, {{7, -2}, {7, 2}}, {{0, 0}, {3, 0}}, {{7, 0}, {10, 0}}}},
      {"left of both crossings",
       {line({{0, 0}, {10, 0}}), line({{3, -2}, {3, 2}}), line({{7, -2}, {7, 2}})},
       {},
       {1, 0},
       true,
       {{{3, -2}, {3, 2}}, {{7, -2}, {7, 2}}, {{3, 0}, {10, 0}}}},
      {"no crossing", {line({{0, 0}, {10, 0}}), line({{3, 1}, {3, 4}})}, {}, {5, 0}, false, {}},
      {"an unselected line",
       {line({{3, -2}, {3, 2}})},
       {line({{0, 0}, {10, 0}})},
       {5, 0},
       false,
       {}},
      {"a circle becomes the arc away from the click",
       {{kCircleKind, {{-2, -2}, {2, 2}}}, line({{-3, 0}, {3, 0}})},
       {},
       {0, 2},
       true,
       {{{-3, 0}, {3, 0}}, {{-2, 0}, {2, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [kind, points] : c.selected) {
      Elem e{kind, {}};
      for (auto [x, y] : points) e.points.push_back(P(x, y));
      ASSERT_TRUE(Add(e, true));
    }
    for (const auto& [kind, points] : c.unselected) {
      Elem e{kind, {}};
      for (auto [x, y] : points) e.points.push_back(P(x, y));
      ASSERT_TRUE(Add(e, false));
    }
    const auto before = Snapshot();
    gBreakBeeps.clear();
    Break({P(c.click.first, c.click.second)});
    if (!c.breaks) {
      EXPECT_EQ(gBreakBeeps, std::vector<std::int16_t>{kBreakAlertTicks});
      ExpectSame(Snapshot(), before, 0);
    } else {
      EXPECT_TRUE(gBreakBeeps.empty());
      std::vector<std::vector<W>> want;
      for (const Points& points : c.after) {
        want.emplace_back();
        for (auto [x, y] : points) want.back().push_back(P(x, y));
      }
      ExpectSame(Sorted(), SortedOf(want), 1e-9);
    }
    EndUse();
    doc_->UndoLastCommand();
    ExpectSame(Snapshot(), before, 0);
    ClearDrawing();
  }
}

// The break cuts its gap where the user clicks on a curve: the piece at the
// click goes and the rest of the curve stays, for a circle, an ellipse and
// an elliptical arc alike.
TEST_F(BreakToolTest, TheClickedPieceOfACurveGoes) {
  constexpr std::int16_t kEllipseKind = 56, kEllipticalArcKind = 57;
  struct Case {
    const char* name;
    Elem curve;
    std::vector<Points> lines;
    std::pair<double, double> click;
    std::vector<std::pair<double, double>> kept;  // points of the curve that stay
  };
  const double c20 = 2 * std::cos(20 * std::numbers::pi / 180), s20 = std::sin(20 * std::numbers::pi / 180);
  const Case cases[] = {
      {"a circle", {kCircleKind, {P(-2, -2), P(2, 2)}}, {{{-3, 0}, {3, 0}}}, {0, 2}, {{0, -2}}},
      {"an ellipse", {kEllipseKind, {P(0, 0), P(2, 0), P(2, 1)}}, {{{-3, 0}, {3, 0}}}, {0, 1},
       {{0, -1}}},
      // The upper half of the same ellipse, from (2, 0) round to (-2, 0).
      {"an elliptical arc",
       {kEllipticalArcKind, {P(0, 0), P(2, 0), P(2, 1), P(3, 0), P(-3, 0)}},
       {{{-1, -2}, {-1, 2}}, {{1, -2}, {1, 2}}},
       {0, 1},
       {{c20, s20}, {-c20, s20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle curve = Add(c.curve, true);
    ASSERT_TRUE(curve);
    ElementHeader(curve)->fillPattern = 0;
    if (c.curve.kind == kEllipticalArcKind) {
      reinterpret_cast<EllipticalArcElement*>(tb::Deref(curve))->direction = 1;
      ToolOfElement(curve)->ComputeElementBounds(curve);
    }
    for (const Points& line : c.lines) {
      ASSERT_TRUE(Add({kLineKind, {P(line[0].first, line[0].second),
                                   P(line[1].first, line[1].second)}},
                      true));
    }
    // Whether an element of the drawing passes through the point.
    const auto drawn = [&](std::pair<double, double> at) {
      const W w = P(at.first, at.second);
      for (tb::Handle h : Elements()) {
        PickRecord r;
        ClearPickRecord(r);
        r.pickDistance = 0.05;
        r.pickPoint[0] = w.x;
        r.pickPoint[1] = w.y;
        if (ToolOfElement(h)->HitTest(h, r)) return true;
      }
      return false;
    };
    ASSERT_TRUE(drawn(c.click));
    Break({P(c.click.first, c.click.second)});
    EXPECT_TRUE(gBreakBeeps.empty());
    EXPECT_FALSE(drawn(c.click)) << "the clicked piece goes";
    for (auto at : c.kept) EXPECT_TRUE(drawn(at)) << "kept " << at.first << ", " << at.second;
    EndUse();
    doc_->UndoLastCommand();
    EXPECT_TRUE(drawn(c.click)) << "Undo brings the piece back";
    ClearDrawing();
  }
}

TEST_F(BreakToolTest, ARectangleIsWalkedFromTheClickedSideToTheOppositeCrossing) {
  ASSERT_TRUE(Add({kRectangleKind, {P(0, 0), P(4, 3)}}, true));
  ASSERT_TRUE(Add({kLineKind, {P(2, -1), P(2, 4)}}, true));
  const auto before = Snapshot();
  Break({P(1, 0)});
  EXPECT_TRUE(gBreakBeeps.empty());
  const auto elements = Elements();
  ASSERT_EQ(elements.size(), 2u);
  // What remains is one element of the pieces right of the cut: half the
  // bottom, the right side and half the top.
  tb::Handle rest = elements[1];
  EXPECT_FALSE(ToolOfElement(rest)->IsRectangle());
  const RealRect box = ElementBounds(*ElementHeader(rest));
  EXPECT_EQ(ElementHeader(rest)->pointCount, 3) << "three pieces";
  EXPECT_NEAR(box.minFirst, P(2, 0).x, 1e-9);
  EXPECT_NEAR(box.maxFirst, P(4, 0).x, 1e-9);
  EXPECT_NEAR(box.minSecond, P(0, 0).y, 1e-9);
  EXPECT_NEAR(box.maxSecond, P(0, 3).y, 1e-9);
  EndUse();
  doc_->UndoLastCommand();
  ExpectSame(Snapshot(), before, 0);
  EXPECT_TRUE(ToolOfElement(Elements()[0])->IsRectangle());
}

TEST_F(BreakToolTest, BackspaceTakesTheBreaksBackOneByOne) {
  ASSERT_TRUE(Add({kLineKind, {P(0, 0), P(10, 0)}}, true));
  ASSERT_TRUE(Add({kLineKind, {P(0, 2), P(10, 2)}}, true));
  ASSERT_TRUE(Add({kLineKind, {P(5, -1), P(5, 3)}}, true));
  const auto start = Snapshot();
  Break({P(2, 0)});
  const auto afterFirst = Snapshot();
  Break({P(2, 2)});
  ASSERT_TRUE(gBreakBeeps.empty());
  EXPECT_EQ(Snapshot().size(), 3u);
  handler_->RemoveLastPoint();
  ExpectSame(Snapshot(), afterFirst, 0);
  handler_->RemoveLastPoint();
  ExpectSame(Snapshot(), start, 0);
}

TEST_F(BreakToolTest, OneUndoAfterTheUsePutsEveryBrokenElementBack) {
  ASSERT_TRUE(Add({kLineKind, {P(0, 0), P(10, 0)}}, true));
  ASSERT_TRUE(Add({kLineKind, {P(0, 2), P(10, 2)}}, true));
  ASSERT_TRUE(Add({kLineKind, {P(5, -1), P(5, 3)}}, true));
  const auto before = Snapshot();
  Break({P(2, 0), P(8, 2)});
  ASSERT_TRUE(gBreakBeeps.empty());
  EndUse();
  const auto broken = Snapshot();
  ASSERT_EQ(broken.size(), 3u);
  doc_->UndoLastCommand();
  ExpectSame(Snapshot(), before, 0);
}

}  // namespace
}  // namespace trim_test

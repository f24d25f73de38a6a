// Keys typed in a drawing window travel the target chain from the work view
// through the window to the document's drawing keys; command-key presses
// stay with the application's shortcuts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "document/element_record.h"
#include "platform/host/keys.h"
#include "views_test_support.h"

namespace views_test {
namespace {

class DrawingKeysInWindowTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    doc_ = &NewDocument();
    window_ = &OpenDrawing(*doc_);
    tool_ = &InstallTool(*doc_);
    view_ = window_->workView;
    ResetClickCount();
  }
  void Click(int dv, int dh) {
    const fw::VPoint m = VisibleMiddle(*view_);
    const fw::VPoint g = Global(*view_, fw::VPoint{m.v + dv, m.h + dh});
    host_->AdvanceTicks(120);  // never a double click
    host_->MouseDown(g.h, g.v);
    host_->MouseUp(g.h, g.v);
    Settle();
  }
  // Types the key as the program's event loop takes it: key events go
  // through the application to the current target; the posted commands
  // run after.
  void TypeKey(std::uint16_t keyCode, std::uint16_t modifiers = 0) {
    host_->Key(keyCode, modifiers);
    tb::EventRecord ev;
    while (tb::GetNextEvent(tb::everyEvent, &ev)) {
      if (ev.what == tb::keyDown || ev.what == tb::autoKey) app_.DispatchEvent(ev);
    }
    while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
  }
  // A two-point element of the line kind in the current space.
  tb::Handle AddLine(const RealPair& a, const RealPair& b, bool selected) {
    TTool& kind = *doc_->toolHandler->ToolOfKind(5);
    tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    kind.InitElementStyle(h);
    ElementHeader(h)->pointCount = 2;
    ElementVertex(h, 1)->first = a.first;
    ElementVertex(h, 1)->second = a.second;
    ElementVertex(h, 2)->first = b.first;
    ElementVertex(h, 2)->second = b.second;
    doc_->currentSpace->AddElement(h, selected, false, false);
    return h;
  }
  tb::Handle AddSelectedLine() { return AddLine({0, 0}, {1.0, 2.0}, true); }

  TMainDocument* doc_ = nullptr;
  TAppWindow* window_ = nullptr;
  TLoggingTool* tool_ = nullptr;
  TWorkView* view_ = nullptr;
};

TEST_F(DrawingKeysInWindowTest, TabReachesTheDocumentButNotWithTheCommandKey) {
  ASSERT_EQ(fw::GetCurrentTarget(), view_);
  struct Case {
    std::uint16_t modifiers;
    int finishes;
  };
  for (const Case c : {Case{0, 1}, Case{host::kModCommand, 0}}) {
    tool_->ResetClicks();
    tool_->finishes = 0;
    doc_->toolHandler->SelectToolById(kTestToolCommand, 1);
    Click(0, 0);
    Click(30, 40);
    ASSERT_EQ(tool_->clickedCount, 2);
    TypeKey(host::kVK_Tab, c.modifiers);
    EXPECT_EQ(tool_->finishes, c.finishes) << c.modifiers;
  }
}

TEST_F(DrawingKeysInWindowTest, AnArrowKeyMovesTheSelectionByOneGridStep) {
  const tb::Handle line = AddSelectedLine();
  TLayOut& layout = *doc_->layout;
  const std::int16_t preset = layout.gridPreset;
  const double spacing = layout.gridSpacing[preset - 1][1];
  ASSERT_GT(spacing, 0);
  TypeKey(host::kVK_RightArrow);
  EXPECT_DOUBLE_EQ(ElementVertex(line, 1)->second, spacing * layout.secondAxisSign);
  EXPECT_DOUBLE_EQ(ElementVertex(line, 2)->second, 2.0 + spacing * layout.secondAxisSign);
}

// The step follows the modifiers held with the arrow key, whatever was held
// at the last click in the view: the preferences' Shift step, the Option
// step (which wins over Shift), else one grid step.
TEST_F(DrawingKeysInWindowTest, AnArrowKeyStepsByTheModifiersHeldWithIt) {
  const tb::Handle line = AddSelectedLine();
  TLayOut& layout = *doc_->layout;
  const double spacing = layout.gridSpacing[layout.gridPreset - 1][1] * layout.secondAxisSign;
  gPreferences.shiftArrowStep = 10;
  gPreferences.optionArrowStep = 50;
  struct Case {
    std::uint16_t clickModifiers;  // at the last press in the view
    std::uint16_t keyModifiers;
    double steps;
  };
  const Case cases[] = {
      {host::kModShift, 0, 1},
      {host::kModOption, 0, 1},
      {0, host::kModShift, 10},
      {0, host::kModOption, 50},
      {host::kModShift, host::kModShift | host::kModOption, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "click " << c.clickModifiers << " key " << c.keyModifiers);
    const fw::VPoint g = Global(*view_, VisibleMiddle(*view_));
    host_->AdvanceTicks(120);
    host_->MouseDown(g.h, g.v, c.clickModifiers);
    host_->MouseUp(g.h, g.v, c.clickModifiers);
    Settle();
    tool_->ResetClicks();
    ASSERT_EQ(doc_->currentSpace->LastSelectedElement(false), line);
    const double before = ElementVertex(line, 1)->second;
    TypeKey(host::kVK_RightArrow, c.keyModifiers);
    EXPECT_DOUBLE_EQ(ElementVertex(line, 1)->second, before + c.steps * spacing);
  }
}

TEST_F(DrawingKeysInWindowTest, TheSnapMenuShowsTheElementUnderThePress) {
  // A line through the middle of the view; the menu's item 3 shows it.
  const fw::VPoint m = VisibleMiddle(*view_);
  const RealPair w = doc_->layout->LayOutScreenToWorldPoint(TWorkView::ToScreen(m));
  const RealPair a{w.first - 1, w.second - 1}, b{w.first + 1, w.second + 1};
  AddLine(a, b, false);
  tool_->snapMenu = true;
  const fw::VPoint g = Global(*view_, m);
  host_->AdvanceTicks(120);
  host_->MouseDown(g.h, g.v, 0, 1, host::MouseButton::kRight);
  host_->MouseUp(g.h, g.v, 0, host::MouseButton::kRight);
  // Item 1 (end the pending construction) is off with none pending: two
  // steps down reach item 3.
  for (int i = 0; i < 2; ++i) host_->Key(host::kVK_DownArrow);
  host_->Key(host::kVK_Return);
  Settle();
  EXPECT_EQ(SnapActionsApplied(), (SnapActionLog{3}));
  // The line's snap points: its two ends and its middle.
  ASSERT_EQ(doc_->layout->referenceCount, 3);
  std::vector<RealPair> marked;
  for (int i = 0; i < 3; ++i) marked.push_back(doc_->layout->ReferencePointAt(i));
  for (const RealPair& p : {a, w, b}) {
    const bool found = std::any_of(marked.begin(), marked.end(), [&p](const RealPair& q) {
      return std::abs(q.first - p.first) < 1e-9 && std::abs(q.second - p.second) < 1e-9;
    });
    EXPECT_TRUE(found) << p.first << ", " << p.second;
  }
}

}  // namespace
}  // namespace views_test

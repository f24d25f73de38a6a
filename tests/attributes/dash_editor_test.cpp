// The dash editor of the line-type dialog: its drawing at true scale in
// both unit systems, the joining of boundaries, its cursor and its answer.
#include <gtest/gtest.h>

#include <vector>

#include "attributes/attribute_tables.h"
#include "attributes/dash_editor.h"
#include "attributes_fixture.h"
#include "core/layout.h"
#include "editors_fixture.h"
#include "platform/framework/control.h"
#include "platform/framework/menu_command_state.h"
#include "platform/host/keys.h"

namespace attrtest {
namespace {

// Lengths alternate dash, gap, dash and so on, in metres where the drawing matters. At most nine
// are copied, while the count takes the full number given.
LineTypeEntry Pattern(std::vector<float> lengths) {
  LineTypeEntry e;
  e.count = static_cast<std::int16_t>(lengths.size());
  for (std::size_t i = 0; i < lengths.size() && i < 9; ++i) e.lengths[i] = lengths[i];
  return e;
}

// The two layouts differ only in their unit system, 1 for metric and 5 for inches. The editor is
// handed one of them by pointer, so both must outlive the window.
class DashEditor : public EditorsTest {
 protected:
  void SetUp() override {
    EditorsTest::SetUp();
    metric_ = new TLayOut();
    metric_->unitSystem = 1;
    inch_ = new TLayOut();
    inch_->unitSystem = 5;
  }
  void TearDown() override {
    // A test that has closed its window itself sets the pointer to null, which keeps it from being
    // closed twice. The layouts go only after the window that uses them.
    if (window_) window_->Close();
    metric_->Free();
    inch_->Free();
    EditorsTest::TearDown();
  }
  // The dialog with the pattern, drawn.
  THashInView* Show(const LineTypeEntry& pattern, TLayOut* layout) {
    window_ = fw::MakeDialogWindow(kLineTypeDialogView);
    auto* editor = Find<THashInView>(window_, "VW03");
    EXPECT_NE(editor, nullptr);
    // The layout comes first because the choice of ruler depends on its unit system. Ruler and
    // pattern are both in place before the window opens, so the first drawing already shows them.
    editor->SetLayOut(layout);
    editor->ChooseRuler();
    editor->SetPattern(pattern);
    window_->Open();
    Settle();
    return editor;
  }
  // The screen pixel at view coordinates of the editor.
  std::uint32_t At(THashInView* editor, int h, int v) {
    const tb::Rect r = GlobalExtent(editor);
    return Pixel(r.left + h, r.top + v);
  }

  TLayOut* metric_ = nullptr;
  TLayOut* inch_ = nullptr;
  fw::TWindow* window_ = nullptr;
};

TEST_F(DashEditor, DrawsDashesGapsAndHandlesAtTrueScaleInBothUnitSystems) {
  struct Case {
    const char* what;
    bool metric;
    std::vector<float> lengths;
    std::int16_t firstEnd;  // x of the first dash's end, from the view's left
    std::int16_t ruler;
  };
  // The expected ends follow from the scales: 0.005 m is 5 mm, 25 pixels from x 9, giving 34;
  // 0.00635 m is a quarter inch, 40 pixels from x 7, giving 47.
  const Case cases[] = {
      {"5, 2 mm metric: 5 px per mm from 9", true, {0.005f, 0.002f}, 9 + 25, kMetricRulerPicture},
      {"1/4, 1/8 inch: 160 px per inch from 7",
       false,
       {0.00635f, 0.003175f},
       7 + 40,
       kInchRulerPicture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    THashInView* editor = Show(Pattern(c.lengths), c.metric ? metric_ : inch_);
    EXPECT_EQ(Find<fw::TPicture>(window_, "Rulr")->GetPictureId(), c.ruler);
    // Handle 1 ends the first dash and lies at y 9 to 14; handle 2 below it.
    const tb::Rect h1 = editor->handleRects[0];
    // A handle is 5 pixels wide and centred on its boundary. For the metric case it covers x 32 up
    // to, but not including, 37.
    EXPECT_EQ(h1.left, c.firstEnd - 2);
    EXPECT_EQ(h1.right, c.firstEnd + 3);
    EXPECT_EQ(h1.top, 9);
    EXPECT_EQ(h1.bottom, 14);
    // Handle 2 starts two rows below the bottom of handle 1, so handles of close boundaries do not
    // overlap.
    EXPECT_EQ(editor->handleRects[1].top, 16);
    // Points are given as vertical, then horizontal. Row 11 lies within handle 1; four pixels
    // right of the boundary is already outside it, and 0 means no handle.
    EXPECT_EQ(editor->FindHandle({11, c.firstEnd}), 1);
    EXPECT_EQ(editor->FindHandle({11, c.firstEnd + 4}), 0);
    // The dash is drawn on rows 1 and 2; the gap after it is left white.
    EXPECT_EQ(At(editor, c.firstEnd - 3, 1), 0x000000u);
    EXPECT_EQ(At(editor, c.firstEnd - 3, 2), 0x000000u);
    EXPECT_EQ(At(editor, c.firstEnd + 3, 1), 0xFFFFFFu);
    // The guide line starts left of the view, where it cannot be seen, until the mouse moves it.
    EXPECT_EQ(editor->markerX, -20);
    Png(std::string("attributes_dash_editor_") + (c.ruler == kMetricRulerPicture ? "mm" : "inch") +
        ".png");
    // Each case opens a dialog of its own, and the null pointer tells TearDown that nothing is
    // left to close.
    window_->Close();
    window_ = nullptr;
  }
}

TEST_F(DashEditor, APeriodBelowOnePixelDrawsOneSolidLineAndReturns) {
  // 0.0001 m in all: each length rounds to 0 pixels.
  THashInView* editor = Show(Pattern({0.00005f, 0.00005f}), metric_);
  // At 5 pixels per mm each length is 0.25 pixels. Stepping along the view by a rounded period of
  // 0 would never reach the right edge, so getting here at all shows that the drawing ended.
  const int width = editor->GetSize().h;
  EXPECT_EQ(At(editor, 20, 1), 0x000000u);
  EXPECT_EQ(At(editor, width - 10, 1), 0x000000u);
  EXPECT_EQ(At(editor, width - 10, 4), 0xFFFFFFu);
}

TEST_F(DashEditor, ClearJoinsTheSelectedBoundaryAwayWithoutReadingPastTheLengths) {
  struct Case {
    const char* what;
    std::vector<float> before;
    std::int16_t selected;
    std::vector<float> after;
  };
  const std::vector<float> full = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Handle n ends length n. Every change here removes two lengths, so dashes and gaps keep
  // alternating. An even handle merges its length with both neighbours: handle 2 of 5, 2, 0, 2
  // gives 5 + 2 + 0 = 7, and handle 8 of the full pattern gives 7 + 8 + 9 = 24. Handle 9 has no
  // length after it, so the last two are dropped.
  const Case cases[] = {
      {"handle 1 changes nothing", {5, 2}, 1, {5, 2}},
      {"the gap between two dashes joins them", {5, 2, 0, 2}, 2, {7, 2}},
      {"handle 3 joins the gap after it", {5, 2, 0, 2}, 3, {5, 2}},
      {"the last handle of a full pattern", full, 9, {1, 2, 3, 4, 5, 6, 7}},
      {"handle 8 of a full pattern", full, 8, {1, 2, 3, 4, 5, 6, 24}},
      {"nothing selected", {5, 2}, 0, {5, 2}},
      {"a handle past the count", {5, 2}, 5, {5, 2}},
  };
  THashInView* editor = Show(Pattern({5, 2}), metric_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clear edits the pattern in place, so each case has to set its own again.
    editor->SetPattern(Pattern(c.before));
    editor->selectedHandle = c.selected;
    editor->RunMenuCommand(kClearCommand);
    ASSERT_EQ(editor->pattern.count, static_cast<std::int16_t>(c.after.size()));
    for (std::size_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(V(editor->pattern.lengths[i]), c.after[i]);
    // A removed boundary leaves no handle selected, as its number would now mean another boundary
    // or none.
    if (c.after != c.before) {
      EXPECT_EQ(editor->selectedHandle, 0);
    }
  }
  // The editor offers Clear while a handle is selected; its window always.
  struct Enabling {
    fw::TEventHandler* handler;
    std::int16_t selected;
    bool enabled;
  };
  // This editor belongs to no window, so the answer comes from its own selection alone.
  THashInView lone;
  const Enabling enabling[] = {
      {&lone, 0, false}, {&lone, 1, true}, {&lone, 4, true}, {window_, 0, true}};
  for (const Enabling& e : enabling) {
    lone.selectedHandle = e.selected;
    fw::CommandStateTable state;
    // PrepareMenus reports to the state that is installed. The previous one is put back in each
    // pass because this table is local to the loop body.
    fw::MenuCommandState* previous = fw::SetMenuCommandState(&state);
    e.handler->PrepareMenus();
    EXPECT_EQ(state.IsCommandEnabled(kClearCommand), e.enabled) << e.selected;
    fw::SetMenuCommandState(previous);
  }
  // Backspace and delete do the same through the window; tab is swallowed.
  editor->SetPattern(Pattern({5, 2, 0, 2}));
  editor->selectedHandle = 2;
  tb::EventRecord key{};
  key.what = tb::keyDown;
  // The message carries the character code: 9 is tab, 127 is delete. Tab must leave all four
  // lengths even though handle 2 is selected.
  key.message = 9;
  editor->RespondToKeyDown(key);
  EXPECT_EQ(editor->pattern.count, 4);
  key.message = 127;
  // This key goes to the window and not to the editor, so the drop from 4 to 2 shows that the
  // window passes it on.
  window_->RespondToKeyDown(key);
  EXPECT_EQ(editor->pattern.count, 2);
}

TEST_F(DashEditor, TheCursorAddsBoundariesUntilThePatternHoldsEightLengths) {
  THashInView* editor = Show(Pattern({0.005f, 0.002f}), metric_);
  EXPECT_EQ(editor->CursorAt({11, 34}), kDashHandleCursor);  // over handle 1
  EXPECT_EQ(editor->CursorAt({40, 100}), kDashInsertCursor);
  // With two lengths the insert cursor appeared at row 40, column 100. With eight it must not
  // appear there or at the other points, although none of them lies on the first handle.
  editor->SetPattern(Pattern({0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f}));
  editor->DrawNow();
  for (fw::VPoint p : {fw::VPoint{40, 100}, fw::VPoint{1, 1}, fw::VPoint{60, 300}})
    EXPECT_EQ(editor->CursorAt(p), kDashHandleCursor);
  // The guide line follows the mouse on the 5-pixel grid from x0.
  editor->DoSetCursor({30, 52});
  // The grid runs 9, 14, 19 and on. From x 52 the nearest step is the ninth, 9 + 45 = 54.
  EXPECT_EQ(editor->markerX, 54);
}

TEST_F(DashEditor, GetPatternAnswersTheValidityOfTheLineType) {
  struct Case {
    LineTypeEntry pattern;
    bool valid;
    std::int16_t count;
  };
  LineTypeEntry nine = Pattern({1, 1, 1, 1, 1, 1, 1, 1, 1});
  LineTypeEntry tooMany = nine;
  // The count claims more lengths than were filled in. The answer must be cut to 9 and still be
  // refused, as nine lengths are too many.
  tooMany.count = 12;
  const Case cases[] = {
      {Pattern({0.005f, 0.002f}), true, 2},
      {Pattern({0, 0}), false, 2},
      {Pattern({}), false, 0},
      {nine, false, 9},
      {tooMany, false, 9},
  };
  // Setting and reading the pattern need no window and no layout.
  THashInView view;
  for (const Case& c : cases) {
    view.SetPattern(c.pattern);
    LineTypeEntry out;
    EXPECT_EQ(view.GetPattern(out), c.valid);
    EXPECT_EQ(out.count, c.count);
  }
}

TEST_F(DashEditor, CancelChangesNothingAndOkStoresTheEditedPattern) {
  TAttributeTables t(metric_);
  const std::int16_t count = t.LineTypes().CountEntries();
  // A pattern of three lengths is edited: Clear on handle 2 leaves 7, 2.
  LineTypeEntry start = Pattern({0.005f, 0.002f, 0, 0.002f});
  // The handler is set before NewEntry is called, since NewEntry brings up the dialog and returns
  // only once it has been answered.
  OnDialog([&](fw::TWindow* w) {
    auto* editor = Find<THashInView>(w, "VW03");
    editor->SetPattern(start);
    editor->selectedHandle = 2;
    editor->DeleteSelectedBoundary();
    host_->Key(host::kVK_Escape);
  });
  t.LineTypes().NewEntry();
  EXPECT_EQ(t.LineTypes().CountEntries(), count);
  OnDialog([&](fw::TWindow* w) {
    auto* editor = Find<THashInView>(w, "VW03");
    editor->SetPattern(start);
    editor->selectedHandle = 2;
    editor->DeleteSelectedBoundary();
    host_->Key(host::kVK_Return);
  });
  const std::int16_t n = t.LineTypes().NewEntry();
  // The answer is the number of the new entry, which is added at the end of the table.
  ASSERT_EQ(n, count + 1);
  LineTypeEntry stored;
  t.LineTypes().GetEntry(n, &stored);
  // The stored pattern is the edited one: 5 + 2 + 0 mm make the first dash, and the last gap of 2
  // mm is kept.
  EXPECT_EQ(stored.count, 2);
  EXPECT_FLOAT_EQ(V(stored.lengths[0]), 0.007f);
  EXPECT_FLOAT_EQ(V(stored.lengths[1]), 0.002f);
}

}  // namespace
}  // namespace attrtest

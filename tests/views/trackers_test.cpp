// Presses in the 2D drawing view reach the current tool as world points
// through the trackers; the snap menu, undo, Tab and the numeric entry;
// auto-scroll distances and limits; the current view; the dash editor's
// tracker.
#include "attributes/dash_editor.h"
#include "context/drawing_resources.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "platform/host/keys.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/window_manager.h"
#include "ui/look_colors.h"
#include "ui/menus/pallete.h"
#include "views/view_3d.h"
#include "views/work_scroller.h"
#include "views_test_support.h"

namespace views_test {
namespace {

class TrackersTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // The drawing context's buffers, which the program makes at start-up:
    // the measuring arrow that follows the mouse draws through them.
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    doc_ = &NewDocument();
    window_ = &OpenDrawing(*doc_);
    tool_ = &InstallTool(*doc_);
    view_ = window_->workView;
    ResetClickCount();
  }
  // The world point of a point of the view.
  RealPair World(const fw::VPoint& local) {
    return doc_->layout->LayOutScreenToWorldPoint(TWorkView::ToScreen(local));
  }
  fw::VPoint At(int dv, int dh) {
    const fw::VPoint m = VisibleMiddle(*view_);
    return fw::VPoint{m.v + dv, m.h + dh};
  }
  void ExpectLogged(std::size_t i, const fw::VPoint& local) {
    ASSERT_LT(i, tool_->log.size());
    const RealPair w = World(local);
    EXPECT_DOUBLE_EQ(tool_->log[i].first, w.first) << i;
    EXPECT_DOUBLE_EQ(tool_->log[i].second, w.second) << i;
  }
  // Presses at a point of the view (global coordinates for the host).
  void Press(const fw::VPoint& local, std::uint16_t modifiers = 0,
             host::MouseButton button = host::MouseButton::kLeft) {
    const fw::VPoint g = Global(*view_, local);
    host_->MouseDown(g.h, g.v, modifiers, 1, button);
  }
  void Release(const fw::VPoint& local, std::uint16_t modifiers = 0,
               host::MouseButton button = host::MouseButton::kLeft) {
    const fw::VPoint g = Global(*view_, local);
    host_->MouseUp(g.h, g.v, modifiers, button);
  }
  void Move(const fw::VPoint& local) {
    const fw::VPoint g = Global(*view_, local);
    host_->MouseMove(g.h, g.v);
  }
  void Click(const fw::VPoint& local) {
    Press(local);
    Release(local);
    Settle();
  }

  TMainDocument* doc_ = nullptr;
  TAppWindow* window_ = nullptr;
  TLoggingTool* tool_ = nullptr;
  TWorkView* view_ = nullptr;
};

TEST_F(TrackersTest, AClickAddsOneWorldPointAndADragAddsTwo) {
  const fw::VPoint p = At(-40, -60);
  Click(p);
  ASSERT_EQ(tool_->log.size(), 1u);
  ExpectLogged(0, p);
  EXPECT_EQ(tool_->clickedCount, 1);

  // A drag: the press, and on release the last tracked position.
  host_->AdvanceTicks(120);  // no double click
  const fw::VPoint a = At(10, 10), b = At(70, 130);
  Press(a);
  for (int i = 1; i <= 4; ++i)
    Move(fw::VPoint{a.v + (b.v - a.v) * i / 4, a.h + (b.h - a.h) * i / 4});
  Release(b);
  Settle();
  ASSERT_EQ(tool_->log.size(), 3u);
  ExpectLogged(1, a);
  ExpectLogged(2, b);
  EXPECT_FALSE(tool_->log[2].finishing);
  // The drag stays the document's last command, undoable.
  auto* dragger = dynamic_cast<TWorkDragger*>(doc_->GetLastCommand());
  ASSERT_NE(dragger, nullptr);
  EXPECT_TRUE(dragger->CanUndo());
}

TEST_F(TrackersTest, ADoubleClickFinishesThroughTheToolWithoutATracker) {
  tool_->minimumPoints = 1;
  const fw::VPoint p = At(0, 0);
  Click(p);
  fw::TCommand* firstTracker = doc_->GetLastCommand();
  ASSERT_NE(firstTracker, nullptr);
  // The second press within the double-click time: no tracker is posted.
  Press(p);
  ASSERT_TRUE(Step());  // the press
  EXPECT_EQ(app_.QueuedCommandCount(), 0u);
  Release(p);
  Settle();
  EXPECT_EQ(doc_->GetLastCommand(), firstTracker);
  ASSERT_EQ(tool_->log.size(), 2u);
  EXPECT_TRUE(tool_->log[1].finishing);
  EXPECT_EQ(tool_->finishes, 1);
}

TEST_F(TrackersTest, AControlPressOpensTheSnapMenuOnlyForToolsThatWantIt) {
  // The right button is the control press.
  const fw::VPoint p = At(20, -20);
  Press(p, 0, host::MouseButton::kRight);
  ASSERT_TRUE(Step());
  EXPECT_EQ(app_.QueuedCommandCount(), 0u);
  Release(p, 0, host::MouseButton::kRight);
  Settle();
  EXPECT_TRUE(tool_->log.empty());
  EXPECT_TRUE(SnapActionsApplied().empty());

  // A tool that wants the menu: item 2 (the click without snapping) adds
  // the point.
  host_->AdvanceTicks(120);
  tool_->snapMenu = true;
  // The menu stays open after a click without a move; with no pending
  // construction its first item is off, so Down once and Return choose
  // its second item.
  Press(p, 0, host::MouseButton::kRight);
  Release(p, 0, host::MouseButton::kRight);
  host_->Key(host::kVK_DownArrow);
  host_->Key(host::kVK_Return);
  Settle();
  EXPECT_EQ(SnapActionsApplied(), (SnapActionLog{2}));
  ASSERT_EQ(tool_->log.size(), 1u);
  ExpectLogged(0, p);
  // Choosing nothing applies nothing.
  host_->AdvanceTicks(120);
  Press(At(40, 40), 0, host::MouseButton::kRight);
  Release(At(40, 40), 0, host::MouseButton::kRight);
  host_->Key(host::kVK_Escape);
  Settle();
  EXPECT_EQ(tool_->log.size(), 1u);
  // A command press (control with the left button) reaches the tool.
  host_->AdvanceTicks(120);
  Press(At(60, 60), host::kModCommand);
  Release(At(60, 60), host::kModCommand);
  Settle();
  EXPECT_EQ(SnapActionsApplied().size(), 1u);
}

TEST_F(TrackersTest, UndoOfADragDropsItsLastPointAndEndsWithTheLastPoint) {
  const fw::VPoint a = At(0, 0), b = At(50, 80);
  Press(a);
  Move(At(25, 40));
  Move(b);
  Release(b);
  Settle();
  ASSERT_EQ(tool_->clickedCount, 2);
  doc_->UndoLastCommand();
  EXPECT_EQ(tool_->clickedCount, 1);
  auto* dragger = dynamic_cast<TWorkDragger*>(doc_->GetLastCommand());
  ASSERT_NE(dragger, nullptr);
  EXPECT_TRUE(dragger->CanUndo());  // the tool still has a point
  // Redo gives the last point again.
  doc_->RedoLastCommand();
  EXPECT_EQ(tool_->clickedCount, 2);
  ExpectLogged(tool_->log.size() - 1, b);

  // A single click undone leaves no point: the command is no longer undoable.
  tool_->ResetClicks();
  host_->AdvanceTicks(120);
  Click(At(-30, 10));
  ASSERT_EQ(tool_->clickedCount, 1);
  doc_->UndoLastCommand();
  EXPECT_EQ(tool_->clickedCount, 0);
  EXPECT_FALSE(doc_->GetLastCommand()->CanUndo());
}

TEST_F(TrackersTest, TabInADragFinishesTheToolButShiftTabDoesNot) {
  tool_->minimumPoints = 1;
  struct Case {
    std::uint16_t modifiers;
    int finishes;
  };
  for (const Case c : {Case{host::kModShift, 0}, Case{0, 1}}) {
    tool_->ResetClicks();
    tool_->finishes = 0;
    doc_->toolHandler->SelectToolById(kTestToolCommand, 1);
    host_->AdvanceTicks(120);
    const fw::VPoint a = At(0, 0), b = At(40, 40);
    Press(a);
    Move(At(20, 20));
    host_->Key(host::kVK_Tab, c.modifiers);
    Move(b);
    Release(b);
    Settle();
    EXPECT_EQ(tool_->finishes, c.finishes) << c.modifiers;
  }
}

TEST_F(TrackersTest, APressDuringNumericEntryOnlyCancelsIt) {
  Click(At(0, 0));
  tool_->ToggleNumericEntry(true, false);
  ASSERT_TRUE(doc_->toolHandler->numericEntryOpen);
  host_->AdvanceTicks(120);
  const fw::VPoint p = At(30, 30);
  Press(p);
  ASSERT_TRUE(Step());
  EXPECT_EQ(app_.QueuedCommandCount(), 0u);
  Release(p);
  Settle();
  EXPECT_FALSE(doc_->toolHandler->numericEntryOpen);
  EXPECT_EQ(tool_->log.size(), 1u);
  EXPECT_EQ(tool_->clickedCount, 1);
}

TEST_F(TrackersTest, AutoScrollMovesInWholeUnitsWithinTheLimits) {
  auto* scroller = dynamic_cast<TWorkScroller*>(view_->GetSuperView());
  ASSERT_NE(scroller, nullptr);
  ASSERT_EQ(scroller->GetScrollUnit(), (fw::VPoint{16, 16}));
  const fw::VPoint size = scroller->GetSize();
  const fw::VPoint max = scroller->GetMaxTranslation();
  struct Case {
    fw::VPoint translation;
    fw::VPoint where;
    fw::VPoint delta;
  };
  const Case cases[] = {
      {{500, 500}, {size.v / 2, size.h / 2}, {0, 0}},   // inside
      {{500, 500}, {1, size.h / 2}, {-16, 0}},          // 1 px before
      {{500, 500}, {size.v / 2, size.h - 1}, {0, 16}},  // 1 px beyond
      {{500, 500}, {-30, -30}, {-32, -32}},             // 2 units
      {{5, 500}, {-300, size.h / 2}, {-5, 0}},          // below a unit left
      {{max.v - 3, 0}, {size.v + 500, -500}, {3, 0}},   // at the limits
  };
  for (const Case& c : cases) {
    scroller->ScrollTo(c.translation, false);
    EXPECT_EQ(scroller->ScrollStep(c.where), c.delta)
        << c.where.v << "," << c.where.h << " from " << c.translation.v;
  }
  EXPECT_EQ(AutoScrollDistance(40, 0, 100), 0);
}

// A drag that comes to the pane's outermost pixels scrolls the pane,
// also while the mouse is still inside it; a drag further in does not.
TEST_F(TrackersTest, ADragIntoThePanesEdgeMarginScrolls) {
  auto* scroller = dynamic_cast<TWorkScroller*>(view_->GetSuperView());
  ASSERT_NE(scroller, nullptr);
  const fw::VPoint size = scroller->GetSize();
  struct Case {
    const char* name;
    fw::VPoint where;  // in the pane
    bool scrollsUp, scrollsLeft, scrollsDown, scrollsRight;
  };
  const Case cases[] = {
      {"the second pixel row", {1, size.h / 2}, true, false, false, false},
      {"the second pixel column", {size.v / 2, 1}, false, true, false, false},
      {"the last pixel row", {size.v - 1, size.h / 2}, false, false, true, false},
      {"the last pixel column", {size.v / 2, size.h - 1}, false, false, false, true},
      {"the fourth pixel row", {3, size.h / 2}, false, false, false, false},
  };
  const fw::VPoint start{500, 500};
  for (const Case& c : cases) {
    scroller->ScrollTo(start, true);
    Settle();
    host_->AdvanceTicks(120);
    const fw::VPoint a = At(0, 0);
    Press(a);
    Move(At(10, 10));
    const fw::VPoint g = scroller->GetWindow()->GetLocation() + scroller->LocalToWindow(c.where);
    host_->MouseMove(g.h, g.v);
    host_->MouseUp(g.h, g.v, 0, host::MouseButton::kLeft);
    Settle();
    const fw::VPoint t = scroller->GetTranslation();
    EXPECT_EQ(t.v < start.v, c.scrollsUp) << c.name;
    EXPECT_EQ(t.h < start.h, c.scrollsLeft) << c.name;
    EXPECT_EQ(t.v > start.v, c.scrollsDown) << c.name;
    EXPECT_EQ(t.h > start.h, c.scrollsRight) << c.name;
  }
}

// Limits that shrink below what the pane shows scroll it back to the new
// maximum and redraw it, even when the caller asked the bars for no redraw.
TEST_F(TrackersTest, ShrinkingTheScrollLimitsScrollsBackAndRedraws) {
  auto* scroller = dynamic_cast<TWorkScroller*>(view_->GetSuperView());
  ASSERT_NE(scroller, nullptr);
  const fw::VPoint size = scroller->GetSize();
  const fw::VPoint limits = scroller->GetScrollLimits();
  struct Case {
    const char* name;
    fw::VPoint limits;
    fw::VPoint translation;  // after the change
    bool redrawn;
  };
  const Case cases[] = {
      {"limits kept", limits, {800, 900}, false},
      {"back to a smaller maximum", {size.v + 300, size.h + 400}, {300, 400}, true},
      {"limits below the pane", {size.v / 2, size.h / 2}, {0, 0}, true},
  };
  for (const Case& c : cases) {
    scroller->ChangeScrollLimits(limits, false);
    scroller->ScrollTo({800, 900}, true);
    Settle();
    tb::RgnHandle rgn = tb::NewRgn();
    tb::GetWindowUpdateRgn(scroller->GetWindow()->GetWMgrWindow(), rgn);
    ASSERT_TRUE(tb::EmptyRgn(rgn)) << c.name;
    scroller->ChangeScrollLimits(c.limits, false);
    EXPECT_EQ(scroller->GetTranslation(), c.translation) << c.name;
    EXPECT_EQ(scroller->GetMaxTranslation(),
              (fw::VPoint{std::max(0, c.limits.v - size.v), std::max(0, c.limits.h - size.h)}))
        << c.name;
    tb::GetWindowUpdateRgn(scroller->GetWindow()->GetWMgrWindow(), rgn);
    EXPECT_EQ(!tb::EmptyRgn(rgn), c.redrawn) << c.name;
    tb::DisposeRgn(rgn);
  }
  scroller->ChangeScrollLimits(limits, false);
}

TEST_F(TrackersTest, FocusingMakesTheCurrentViewOnceAndHiddenViewsStayOut) {
  ASSERT_EQ(CurrentActiveView(), view_);
  T3DView* pane3D = window_->view3D;
  ASSERT_FALSE(pane3D->IsShown());
  // A hidden view neither focuses nor becomes current.
  EXPECT_TRUE(pane3D->FocusForDrawing());
  EXPECT_EQ(CurrentActiveView(), view_);
  // Focusing the current view again runs no deactivation.
  EXPECT_TRUE(view_->FocusForDrawing());
  EXPECT_FALSE(pane3D->snapshotValid) << "not deactivated";
  // Shown, the 3D view takes over; the work view is deactivated first.
  pane3D->Show(true, false);
  pane3D->FocusForDrawing();
  EXPECT_EQ(CurrentActiveView(), pane3D);
  view_->FocusForDrawing();
  EXPECT_TRUE(pane3D->snapshotValid) << "deactivated: the zoom is kept";
  // Hiding a view hides its scroller.
  view_->Show(false, false);
  EXPECT_FALSE(view_->GetSuperView()->IsShown());
  view_->Show(true, false);
  EXPECT_TRUE(view_->GetSuperView()->IsShown());
  // A destroyed current view leaves none.
  pane3D->FocusForDrawing();
  pane3D->Close();
  window_->view3D = nullptr;
  doc_->view3D = nullptr;
  EXPECT_EQ(CurrentActiveView(), nullptr);
}

TEST_F(TrackersTest, TheDashEditorNeverGoesBelowItsShortestPatternOrNegative) {
  TLayOut* metric = new TLayOut();
  metric->unitSystem = 1;  // 50 pixels for 0.01 m from x = 9
  THashInView editor;
  editor.SetLayOut(metric);
  TLineTypeDragger dragger;
  dragger.editor = &editor;
  EXPECT_EQ(dragger.ConstrainPoint({3, 33}).h, 29);
  EXPECT_EQ(dragger.ConstrainPoint({3, 2}).h, 9);
  // A press in an empty pattern appends a dash and a zero gap.
  dragger.FollowMouseStep(fw::TrackPhase::kTrackPress, {5, 59}, {5, 59}, {5, 59}, false);
  ASSERT_EQ(editor.pattern.count, 2);
  EXPECT_NEAR(editor.pattern.lengths[0], 0.01, 1e-7);
  EXPECT_EQ(float(editor.pattern.lengths[1]), 0.0f);
  EXPECT_EQ(dragger.selected, 2);
  EXPECT_EQ(editor.selectedHandle, 2);
  // Dragging right opens the gap; dragging far left never makes it negative.
  dragger.FollowMouseStep(fw::TrackPhase::kTrackMove, {5, 59}, {5, 59}, {5, 84}, true);
  EXPECT_NEAR(editor.pattern.lengths[1], 0.005, 1e-7);
  dragger.FollowMouseStep(fw::TrackPhase::kTrackMove, {5, 59}, {5, 84}, {5, -200}, true);
  EXPECT_EQ(float(editor.pattern.lengths[1]), 0.0f);
  // A press inside the dash splits it.
  TLineTypeDragger second;
  second.editor = &editor;
  second.FollowMouseStep(fw::TrackPhase::kTrackPress, {5, 34}, {5, 34}, {5, 34}, false);
  ASSERT_EQ(editor.pattern.count, 4);
  EXPECT_NEAR(editor.pattern.lengths[0] + editor.pattern.lengths[2], 0.01, 1e-7);
  EXPECT_EQ(float(editor.pattern.lengths[1]), 0.0f);
  metric->Free();
}

// The palette press: a quick release on a one-tool group runs its tool; a
// group whose press lasted the delay pops up, and a release without a
// choice runs the group's current tool; a press beside every button runs
// nothing.
TEST_F(TrackersTest, APalettePressRunsTheToolOfTheGroupThroughTheFrontDocument) {
  struct Recorder : fw::TCommandHandler {
    std::vector<fw::CommandNumber> commands;
    void RunMenuCommand(fw::CommandNumber command) override { commands.push_back(command); }
  } front;
  const float savedScale = gScreenScale;
  gScreenScale = 1.0f;  // the look unit's screen scale, 96 dpi
  TPallete palette;
  palette.Init();
  palette.LoadButtonTemplate();
  palette.AddToolGroup(1, 1, 306, 3101, false);
  palette.AddToolGroup(3, 1, 300, 3201, false);
  TPalleteDragger dragger;
  dragger.palette = &palette;
  dragger.frontDocument = &front;
  auto press = [&](fw::VPoint at) {
    dragger.FollowMouseStep(fw::TrackPhase::kTrackPress, at, at, at, false);
    dragger.FollowMouseStep(fw::TrackPhase::kTrackRelease, at, at, at, false);
  };
  press(fw::VPoint{10, 10});
  press(fw::VPoint{10, 300});
  EXPECT_EQ(front.commands, (std::vector<fw::CommandNumber>{3101}));
  palette.SelectCommand(3202, true);
  palette.SelectCommand(3202, false);  // raised, still the group's tool
  EXPECT_FALSE(palette.IsCommandPressed(3202));
  press(fw::VPoint{10, 40});
  EXPECT_EQ(front.commands, (std::vector<fw::CommandNumber>{3101, 3202}));
  EXPECT_TRUE(palette.IsCommandPressed(3202));
  gScreenScale = savedScale;
}

}  // namespace
}  // namespace views_test

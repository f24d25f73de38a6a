// The hints of command cells in the running program, on the headless host:
// the pointer resting on a cell of the tool palette names the cell's tool in
// the hint bar at once and, after the tooltip pause, in a tooltip; a cell
// tracked in a popped-up grid names its command in the hint bar too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/progress.h"
#include "document/element_kind.h"
#include "platform/dialogs/tooltips.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/geometry.h"
#include "shell/shortcuts.h"
#include "shell/startup_windows.h"
#include "tests/shell/drawing_session.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/menus/menu_control.h"
#include "ui/menus/menu_object.h"
#include "ui/menus/pallete.h"
#include "views/trackers.h"
#include "views/work_view.h"

namespace {

using namespace shell_test;

// The kind-1 hint of a command, as the hint bar shows it.
std::string HintOf(std::int16_t command) {
  tb::Str255 text;
  FindHintText(command, text, 1);
  return text.Str();
}

TEST_F(DrawingSessionTest, APaletteCellUnderThePointerNamesItsToolInTheHintBarAndATooltip) {
  NewDrawing();
  ASSERT_NE(gPaletteView, nullptr);
  ASSERT_NE(gCurrentPallete, nullptr);
  fw::TWindow* window = gPaletteView->GetWindow();
  ASSERT_NE(window, nullptr);
  // Two cells in turn, so that the hint follows the pointer from one tool to
  // the next; the first group is the current tool's and is skipped.
  int checked = 0;
  for (std::size_t group = 1; group < gCurrentPallete->buttons.size() && checked < 2; ++group) {
    const tb::Rect r = gCurrentPallete->buttons[group];
    if (tb::EmptyRect(&r)) continue;
    const tb::Point local{static_cast<std::int16_t>((r.top + r.bottom) / 2),
                          static_cast<std::int16_t>((r.left + r.right) / 2)};
    const std::int16_t command = gCurrentPallete->FindGroupAt(local, true);
    if (command == 0) continue;
    const std::string hint = HintOf(command);
    ASSERT_FALSE(hint.empty()) << command;
    const fw::VPoint at =
        window->GetLocation() + gPaletteView->LocalToWindow(fw::VPoint{local.v, local.h});
    SCOPED_TRACE(hint);
    host_->MouseMove(at.h, at.v);
    Settle();
    EXPECT_EQ(StatusCurrentText(), hint);
    // Resting there past the pause shows the same text as a tooltip.
    host_->AdvanceTicks(tb::kTooltipDelay + 2);
    Settle();
    EXPECT_EQ(tb::ShownTooltipText(), hint);
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

// A double click on a menu control's tool cell opens that tool's options
// through the front drawing's tool handler, once, and the snap menu shows
// itself over the front drawing's work view.
TEST_F(DrawingSessionTest, ADoubleClickOnAMenuControlsToolCellOpensTheToolsOptions) {
  NewDrawing();
  ASSERT_NE(Front(), nullptr);
  auto* window = new fw::TWindow();
  window->IWindow(tb::Rect{300, 500, 360, 600}, "", tb::plainDBox, false);
  window->SetFloating(true);
  window->Open();
  auto* control = new TpelMenuControl();
  control->IView(window, fw::VPoint{10, 10}, fw::VPoint{24, 24});
  control->DoPostCreate();
  control->SetPopUpDelay(30);
  // Cell 1 stands for the fillet tool (1171), whose options ask its radius.
  auto* menu = new TMenuCObj();
  menu->Init(2, 2, 300, 1171, tb::Rect{0, 0, 24, 24});
  control->SetMenuObject(menu);
  Settle();
  std::vector<bool> radiusAsked;
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
    radiusAsked.push_back(w.FindSubviewById(fw::MakeID("Radi")) != nullptr);
    return fw::kCancelItem;
  });
  const fw::VPoint at = window->GetLocation() + control->LocalToWindow(fw::VPoint{12, 12});
  host_->AdvanceTicks(120);
  host_->MouseDown(at.h, at.v);
  host_->MouseUp(at.h, at.v);
  host_->MouseDown(at.h, at.v, 0, 2);
  host_->MouseUp(at.h, at.v);
  Settle();
  SetModalDialogLoop(previous);
  EXPECT_EQ(radiusAsked, std::vector<bool>{true});
  EXPECT_FALSE(control->PoppedUp());

  window->Close();
  Settle();

  // The snap menu shows itself over the front drawing's work view: with the
  // line tool, a right press there pops it up at the press; with nothing to
  // construct its first item is off, so Down once and Return choose its
  // second (the click without snapping), which the tool of that view takes.
  Key(host::kVK_L, kCtrl);
  const tb::Rect shown = ViewRect();
  const tb::Point press{static_cast<std::int16_t>((shown.top + shown.bottom) / 2),
                        static_cast<std::int16_t>((shown.left + shown.right) / 2)};
  SnapActionsApplied().clear();
  host_->AdvanceTicks(120);
  host_->MouseDown(press.h, press.v, 0, 1, host::MouseButton::kRight);
  host_->MouseUp(press.h, press.v, 0, host::MouseButton::kRight);
  host_->Key(host::kVK_DownArrow);
  host_->Key(host::kVK_Return);
  Settle();
  EXPECT_EQ(SnapActionsApplied(), (SnapActionLog{2}));
  TTool* line = Front()->toolHandler->CurrentTool();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->clickedCount, 1) << "the point is the front drawing's";
}

}  // namespace

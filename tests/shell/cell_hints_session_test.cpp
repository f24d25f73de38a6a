// The hints of command cells in the running program, on the headless host:
// the pointer resting on a cell of the tool palette names the cell's tool in
// the hint bar at once and, after the tooltip pause, in a tooltip; a cell
// tracked in a popped-up grid names its command in the hint bar too.
#include <gtest/gtest.h>

#include <string>

#include "core/progress.h"
#include "platform/dialogs/tooltips.h"
#include "platform/quickdraw/geometry.h"
#include "shell/shortcuts.h"
#include "shell/startup_windows.h"
#include "tests/shell/drawing_session.h"
#include "ui/menus/menu_object.h"
#include "ui/menus/pallete.h"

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

}  // namespace

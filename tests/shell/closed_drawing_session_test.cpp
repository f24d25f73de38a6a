// The bars and floating windows outlive the drawings: in the running
// program on the headless host, a drawing is worked and closed, and then
// what showed its parts is used again. Nothing of the closed drawing may be
// read (the sanitizers see any read of its freed parts).
#include <gtest/gtest.h>

#include "tests/shell/drawing_session.h"
#include "views/tool_bar_strips.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kShowStripACommand = 640;

// The monitor showed the pointer's place in a drawing; the drawing closes
// and the monitor's strip is shown: it shows no drawing's values.
TEST_F(DrawingSessionTest, TheMonitorShownAfterItsDrawingClosedReadsNothingOfIt) {
  NewDrawing();
  const tb::Point over = At(10, 20);
  host_->MouseMove(over.h, over.v);
  Settle();
  TMonitorView* monitor = CurrentMonitorView();
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->ShownToolHandler(), Front()->toolHandler);
  Key(host::kVK_W, kCtrl);
  ASSERT_EQ(Front(), nullptr);
  EXPECT_EQ(monitor->ShownToolHandler(), nullptr);
  ChooseFromMenu(kShowStripACommand);
  ASSERT_TRUE(monitor->IsShown());
  WriteScreen("monitor_after_close.png");
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace

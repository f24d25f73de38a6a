#include "platform/dialogs/tooltips.h"

#include <gtest/gtest.h>

#include "platform/dialogs/tooltip_control.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "tests/platform/dialogs/dialog_test_support.h"

namespace tb {
namespace {
using namespace tb::testing;

class TooltipTest : public DialogTest {
 protected:
  void TearDown() override {
    ResetTooltips();
    w32::ResetWindowsApi();
    DialogTest::TearDown();
  }
  // The pointer goes to (x, y) and the program fetches events for `ticks`.
  void RestAt(int x, int y, std::uint32_t ticks) {
    host_->MouseMove(x, y);
    EventRecord ev;
    while (GetNextEvent(everyEvent, &ev)) {
    }
    GetNextEvent(everyEvent, &ev);  // the loop turns once more with nothing to do
    host_->AdvanceTicks(ticks);
    GetNextEvent(everyEvent, &ev);
  }
};

TEST_F(TooltipTest, TipShowsAfterThePauseAndHidesOnMove) {
  const int key = 0;
  SetTooltipTool(&key, 1, Rect{100, 100, 120, 200}, "Line tool");
  RestAt(150, 110, 10);
  EXPECT_EQ(ShownTooltipText(), "");  // not long enough
  RestAt(150, 110, kTooltipDelay);
  EXPECT_EQ(ShownTooltipText(), "Line tool");
  // The tip is on screen in the info colour.
  EXPECT_EQ(host_->Screen().At(152, 132), 0xFFFFE1u);
  RestAt(151, 110, 0);
  EXPECT_EQ(ShownTooltipText(), "");  // any move hides it
  RestAt(300, 300, kTooltipDelay + 5);
  EXPECT_EQ(ShownTooltipText(), "");  // outside every tool

  // Switched off, nothing shows; an emptied tool is gone.
  ActivateTooltips(&key, false);
  RestAt(150, 112, kTooltipDelay + 5);
  EXPECT_EQ(ShownTooltipText(), "");
  ActivateTooltips(&key, true);
  SetTooltipTool(&key, 1, Rect{}, "");
  RestAt(150, 114, kTooltipDelay + 5);
  EXPECT_EQ(ShownTooltipText(), "");
}

// A tip whose window must be drawn again (a window opened or moved beside
// it) draws itself: no update event of it comes, so the other windows'
// updates are not held up behind it, and it shows its text again.
TEST_F(TooltipTest, AnInvalidatedTipDrawsItselfAgain) {
  const int key = 0;
  SetTooltipTool(&key, 1, Rect{100, 100, 120, 200}, "Line tool");
  RestAt(150, 110, kTooltipDelay);
  ASSERT_EQ(ShownTooltipText(), "Line tool");
  WindowPtr tip = GetWindowList();
  ASSERT_NE(tip, nullptr);
  {
    ScopedPort sp(GetWindowPort(tip));
    Rect all = tip->port.portRect;
    RGBColor black{};
    RGBForeColor(&black);
    PaintRect(&all);
    InvalWindowRect(tip, &all);
  }
  for (int turn = 0; turn < 3; ++turn) {
    EventRecord ev;
    const bool got = GetNextEvent(everyEvent, &ev);
    EXPECT_FALSE(got && ev.what == updateEvt && ev.message == tip->id) << "turn " << turn;
  }
  EXPECT_EQ(ShownTooltipText(), "Line tool");
  EXPECT_EQ(host_->Screen().At(152, 132), 0xFFFFE1u);
}

TEST_F(TooltipTest, WindowsControlAddsUpdatesAndRemovesByEmptying) {
  w32::InitCommonControls();
  w32::WNDCLASSA wc{};
  wc.lpfnWndProc = w32::DefWindowProcA;
  wc.lpszClassName = "TipTestFrame";
  w32::RegisterClassA(&wc);
  w32::HWND frame = w32::CreateWindowExA(0, "TipTestFrame", "frame", 0, 0, 0, 640, 480, nullptr,
                                         nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  w32::HWND tip = w32::CreateWindowExA(0, w32::TOOLTIPS_CLASSA, nullptr, w32::TTS_ALWAYSTIP,
                                       w32::CW_USEDEFAULT, w32::CW_USEDEFAULT, w32::CW_USEDEFAULT,
                                       w32::CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  w32::RECT wr{};
  w32::GetWindowRect(frame, &wr);
  char text[] = "Zoom in";
  w32::TOOLINFOA ti{sizeof(w32::TOOLINFOA), w32::TTF_SUBCLASS, frame, 0,
                    {10, 20, 60, 40},       nullptr,           text,  0};
  EXPECT_TRUE(w32::SendMessageA(tip, w32::TTM_ADDTOOLA, 0, reinterpret_cast<w32::LPARAM>(&ti)));
  w32::SendMessageA(tip, w32::TTM_ACTIVATE, 1, 0);
  RestAt(wr.left + 30, wr.top + 30, kTooltipDelay);
  EXPECT_EQ(ShownTooltipText(), "Zoom in");

  char other[] = "Zoom out";
  ti.lpszText = other;
  w32::SendMessageA(tip, w32::TTM_SETTOOLINFOA, 0, reinterpret_cast<w32::LPARAM>(&ti));
  EXPECT_EQ(ShownTooltipText(), "");  // the changed tip goes
  RestAt(wr.left + 31, wr.top + 30, kTooltipDelay);
  EXPECT_EQ(ShownTooltipText(), "Zoom out");

  char empty[] = "";
  ti.lpszText = empty;
  ti.rect = w32::RECT{0, 0, 0, 0};
  w32::SendMessageA(tip, w32::TTM_SETTOOLINFOA, 0, reinterpret_cast<w32::LPARAM>(&ti));
  RestAt(wr.left + 32, wr.top + 30, kTooltipDelay + 5);
  EXPECT_EQ(ShownTooltipText(), "");
  w32::DestroyWindow(tip);
  w32::DestroyWindow(frame);
}

}  // namespace
}  // namespace tb

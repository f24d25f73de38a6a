// Idle waits show the screen only when something was drawn since the last
// time: a loop that waits with nothing to do costs no presents.
#include <gtest/gtest.h>

#include <memory>

#include "platform/events/events.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"

namespace tb {
namespace {

// A screen someone could still touch (waits are real waits), on a clock
// that moves a tick with each wait.
class IdleHost : public host::HeadlessHost {
 public:
  IdleHost() : HeadlessHost(320, 240) {}
  bool InputCanCome() const override { return true; }
  bool WaitInput(std::uint32_t) override {
    AdvanceTicks(1);
    return HasInput();
  }
};

TEST(IdlePresent, WaitsShowTheScreenOnlyAfterSomethingWasDrawn) {
  auto* h = static_cast<IdleHost*>(&host::Install(std::make_unique<IdleHost>()));
  ResetEvents();
  InitWindows();
  EventRecord ev;
  WaitNextEvent(everyEvent, &ev, 1);
  const int settled = h->presentCount();
  for (int i = 0; i < 20; ++i) WaitNextEvent(everyEvent, &ev, 1);
  EXPECT_EQ(h->presentCount(), settled);  // nothing drawn: nothing shown

  {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(GetScreenPort());
    const Rect r{100, 100, 120, 140};
    PaintRect(&r);
    SetPort(saved);
  }
  WaitNextEvent(everyEvent, &ev, 1);
  EXPECT_EQ(h->presentCount(), settled + 1);
  EXPECT_EQ(h->Screen().At(110, 105) & 0xFFFFFF, 0x000000u);
  for (int i = 0; i < 5; ++i) WaitNextEvent(everyEvent, &ev, 1);
  EXPECT_EQ(h->presentCount(), settled + 1);
  ShutDownWindows();
  ResetEvents();
  host::Uninstall();
}

// A screen someone could still touch whose clock stands still: every wait
// and every look at the button falls in the same tick.
class StillClockHost : public host::HeadlessHost {
 public:
  StillClockHost() : HeadlessHost(320, 240) {}
  bool InputCanCome() const override { return true; }
  bool WaitInput(std::uint32_t) override { return HasInput(); }
};

void PaintOnScreen(const Rect& r) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(GetScreenPort());
  PaintRect(&r);
  SetPort(saved);
}

TEST(PressLoopPresent, WhatALoopDrewShowsBeforeItLooksForTheNextInput) {
  auto* h = static_cast<StillClockHost*>(&host::Install(std::make_unique<StillClockHost>()));
  ResetEvents();
  InitWindows();
  EventRecord ev;
  WaitNextEvent(everyEvent, &ev, 1);
  h->MouseDown(10, 10);
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));

  // A drag follows the mouse: each step draws and polls the button. What it
  // drew is on the host's screen before the next input is taken, although
  // all of it happens within one tick.
  const Rect steps[] = {{100, 100, 120, 140}, {150, 20, 160, 60}};
  for (const Rect& r : steps) {
    PaintOnScreen(r);
    EXPECT_TRUE(StillDown());
    EXPECT_EQ(h->Screen().At(r.left + 1, r.top + 1) & 0xFFFFFF, 0x000000u);
  }
  h->MouseUp(10, 10);
  EXPECT_FALSE(WaitMouseUp());

  // A wait that sleeps shows the last drawing too, in the same tick as the
  // previous one.
  const Rect last{200, 200, 210, 230};
  PaintOnScreen(last);
  WaitNextEvent(everyEvent, &ev, 30);
  EXPECT_EQ(h->Screen().At(last.left + 1, last.top + 1) & 0xFFFFFF, 0x000000u);
  ShutDownWindows();
  ResetEvents();
  host::Uninstall();
}

}  // namespace
}  // namespace tb

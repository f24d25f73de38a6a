#include "platform/events/events.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/events/escape_stop.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"

namespace tb {
namespace {

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(320, 200)));
    ResetEvents();
  }
  void TearDown() override {
    SetWindowEventSource(nullptr);
    ResetEvents();
    host::Uninstall();
  }
  std::vector<EventRecord> TakeAll(std::uint16_t mask = everyEvent) {
    std::vector<EventRecord> out;
    EventRecord ev;
    while (GetNextEvent(mask, &ev)) out.push_back(ev);
    return out;
  }
  host::HeadlessHost* host_ = nullptr;
};

TEST_F(EventsTest, ClicksBecomeMouseEventsWithGlobalPointAndModifiers) {
  host_->SetTicks(100);
  host_->Click(40, 25, host::kModShift | host::kModCommand);
  host_->MouseDown(7, 8, 0, 1, host::MouseButton::kRight);
  auto evs = TakeAll();
  ASSERT_EQ(evs.size(), 3u);
  EXPECT_EQ(evs[0].what, mouseDown);
  EXPECT_EQ(evs[0].where, (Point{25, 40}));
  EXPECT_EQ(+evs[0].when, 100u);
  EXPECT_EQ(evs[0].modifiers, shiftKey | cmdKey);
  EXPECT_EQ(evs[1].what, mouseUp);
  EXPECT_EQ(evs[1].modifiers, shiftKey | cmdKey | btnState);
  // The right button is a press with the control key.
  EXPECT_EQ(evs[2].what, mouseDown);
  EXPECT_EQ(evs[2].modifiers, controlKey);
}

TEST_F(EventsTest, KeysCarryCharacterAndKeyCode) {
  host_->Key(host::kVK_A, host::kModShift);
  host_->KeyDown(host::kVK_Shift);  // a modifier key alone gives no event
  host_->KeyDown(host::kVK_LeftArrow, 0, /*repeat=*/true);
  host_->KeyDown(host::kVK_F5);
  host_->TypeText("\xC3\xA9");  // é: Mac Roman 0x8E
  auto evs = TakeAll();
  ASSERT_EQ(evs.size(), 4u);  // key-up is outside the default event mask
  EXPECT_EQ(evs[0].what, keyDown);
  EXPECT_EQ(+evs[0].message, (0x00u << 8) | 'A');
  EXPECT_EQ(evs[0].modifiers & shiftKey, shiftKey);
  EXPECT_EQ(evs[1].what, autoKey);
  EXPECT_EQ(+evs[1].message, (123u << 8) | 28u);
  EXPECT_EQ(+evs[2].message, (96u << 8) | 16u);
  EXPECT_EQ(evs[3].what, keyDown);
  EXPECT_EQ(+evs[3].message & charCodeMask, 0x8Eu);
}

TEST_F(EventsTest, MasksSelectAndLeaveTheRestQueued) {
  host_->Key(host::kVK_X);
  host_->Click(3, 4);
  EventRecord ev;
  ASSERT_TRUE(EventAvail(mDownMask, &ev));
  EXPECT_EQ(ev.what, mouseDown);
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));  // still there after the look
  EXPECT_EQ(ev.what, mouseDown);
  ASSERT_TRUE(GetNextEvent(keyDownMask | mUpMask, &ev));
  EXPECT_EQ(ev.what, keyDown);  // first in order of arrival
  ASSERT_TRUE(GetNextEvent(62, &ev));
  EXPECT_EQ(ev.what, mouseUp);
  EXPECT_FALSE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, nullEvent);
}

TEST_F(EventsTest, FlushStopsAtTheFirstEventOfTheStopMask) {
  host_->Click(1, 1);
  host_->Key(host::kVK_Return);
  host_->Click(2, 2);
  FlushEvents(mDownMask | mUpMask, keyDownMask);
  auto evs = TakeAll();
  ASSERT_EQ(evs.size(), 3u);
  EXPECT_EQ(evs[0].what, keyDown);
  EXPECT_EQ(evs[1].what, mouseDown);
  EXPECT_EQ(evs[1].where.h, 2);
}

TEST_F(EventsTest, PostEventTakesOnlyQueueableKinds) {
  EXPECT_EQ(PostEvent(keyDown, 'q'), 0);
  EXPECT_EQ(PostEvent(updateEvt, 0), -1);
  EXPECT_EQ(PostEvent(activateEvt, 0), -1);
  EXPECT_EQ(PostEvent(keyUp, 'q'), -1);  // outside the system event mask
  auto evs = TakeAll();
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(+evs[0].message, static_cast<std::uint32_t>('q'));
}

TEST_F(EventsTest, TrackingFollowsTheDragStepByStep) {
  host_->Drag(10, 10, 40, 70, 0, 3);
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  ASSERT_EQ(ev.what, mouseDown);
  std::vector<Point> seen;
  while (WaitMouseUp()) seen.push_back(GetGlobalMouse());
  EXPECT_EQ(seen, (std::vector<Point>{{30, 20}, {50, 30}, {70, 40}}));
  EXPECT_FALSE(Button());
  // WaitMouseUp took the mouse-up off the queue.
  EXPECT_FALSE(GetNextEvent(everyEvent, &ev));
}

TEST_F(EventsTest, StillDownIsFalseWhileAMouseEventWaits) {
  host_->Click(5, 5);
  host_->Click(6, 6);
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_FALSE(StillDown());
  EXPECT_FALSE(StillDown());  // the up waits; StillDown leaves it
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, mouseUp);
}

TEST_F(EventsTest, WaitingIdleSpendsTheSleepOnTheClock) {
  host_->SetTicks(1000);
  EventRecord ev;
  EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 20));
  EXPECT_EQ(ev.what, nullEvent);
  EXPECT_EQ(TickCount(), 1020u);
  EXPECT_EQ(+ev.when, 1020u);
  EXPECT_EQ(GetDblTime(), 30u);
}

TEST_F(EventsTest, FocusChangesGiveSuspendAndResume) {
  host_->Focus(false);
  host_->Focus(false);  // no change: no event
  host_->Focus(true);
  auto evs = TakeAll();
  ASSERT_EQ(evs.size(), 2u);
  EXPECT_EQ(evs[0].what, osEvt);
  EXPECT_EQ(+evs[0].message, suspendResumeMessage << 24);
  EXPECT_EQ(+evs[1].message, (suspendResumeMessage << 24) | resumeFlag);
}

TEST_F(EventsTest, EscapeCountsOnlyWhileTheFrameHasTheFocus) {
  EXPECT_FALSE(EscapePressed());
  host_->KeyDown(host::kVK_Escape);
  EXPECT_TRUE(EscapePressed());
  KeyMap km;
  GetKeys(&km);
  EXPECT_TRUE(IsKeyInMap(km, host::kVK_Escape));
  EXPECT_FALSE(IsKeyInMap(km, host::kVK_A));
  host_->Focus(false);
  EXPECT_FALSE(EscapePressed());
  host_->Focus(true);
  host_->KeyUp(host::kVK_Escape);
  WaitEscapeReleased(60);
  EXPECT_FALSE(EscapePressed());
}

TEST_F(EventsTest, WaitForEscapeReleaseIsBounded) {
  host_->KeyDown(host::kVK_Escape);
  const std::uint32_t start = TickCount();
  WaitEscapeReleased(45);
  EXPECT_TRUE(EscapePressed());
  EXPECT_GE(TickCount() - start, 45u);
}

// An Escape that asks a long operation to stop is a press no key event has
// handed over yet: the press that closed a dialog or a menu, still held,
// asks nothing of the redraw that follows; a new press does.
TEST_F(EventsTest, OnlyAnEscapeNotYetTakenAsksToStop) {
  EventRecord ev;
  host_->KeyDown(host::kVK_Escape);
  EXPECT_TRUE(EscapeStopRequested()) << "pressed during the operation";
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_TRUE(EscapePressed());
  EXPECT_FALSE(EscapeStopRequested()) << "taken as a key, still held";
  host_->KeyDown(host::kVK_Escape, 0, /*repeat=*/true);
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, autoKey);
  EXPECT_FALSE(EscapeStopRequested()) << "its repeat";
  host_->KeyUp(host::kVK_Escape);
  host_->KeyDown(host::kVK_Escape);
  EXPECT_TRUE(EscapeStopRequested()) << "pressed again";
  EXPECT_TRUE(EventAvail(keyDownMask, &ev));
  EXPECT_TRUE(EscapeStopRequested()) << "looked at, not taken";
  FlushEvents(everyEvent, 0);
  EXPECT_FALSE(EscapeStopRequested()) << "flushed with the typed-ahead keys";
  host_->KeyUp(host::kVK_Escape);
  host_->KeyDown(host::kVK_Escape);
  host_->Focus(false);
  EXPECT_FALSE(EscapeStopRequested()) << "the frame without the focus";
}

TEST_F(EventsTest, AnUnhandledCloseOfTheFrameAsksToQuit) {
  host_->Close();
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, kHighLevelEvent);
  EXPECT_EQ(+ev.message, kCoreEventClass);
  EXPECT_EQ((static_cast<std::uint32_t>(static_cast<std::uint16_t>(ev.where.v)) << 16) |
                static_cast<std::uint16_t>(ev.where.h),
            kAEQuitApplication);
}

// A window manager double with one pending activate and one update.
class FakeWindows : public WindowEventSource {
 public:
  bool NextActivateEvent(EventRecord* ev, bool remove) override {
    if (!activatePending) return false;
    *ev = EventRecord{};
    ev->what = activateEvt;
    ev->message = 1;
    ev->modifiers = activeFlag;
    if (remove) activatePending = false;
    return true;
  }
  bool NextUpdateEvent(EventRecord* ev) override {
    if (!updatePending) return false;
    *ev = EventRecord{};
    ev->what = updateEvt;
    ev->message = 2;
    updatePending = false;  // the test's double of BeginUpdate/EndUpdate
    return true;
  }
  void BeforeWait(std::uint32_t) override { ++waits; }
  bool HandleHostEvent(const host::InputEvent& e) override {
    if (e.kind != host::InputKind::kDropFile) return false;
    dropped = e.text;
    return true;
  }
  bool activatePending = true;
  bool updatePending = true;
  int waits = 0;
  std::string dropped;
};

TEST_F(EventsTest, ActivateComesFirstAndUpdateAfterQueuedEvents) {
  FakeWindows wm;
  SetWindowEventSource(&wm);
  host_->Click(1, 1);
  host_->DropFile("/tmp/a.obx");
  auto evs = TakeAll();
  ASSERT_EQ(evs.size(), 4u);
  EXPECT_EQ(evs[0].what, activateEvt);
  EXPECT_EQ(evs[1].what, mouseDown);
  EXPECT_EQ(evs[2].what, mouseUp);
  EXPECT_EQ(evs[3].what, updateEvt);
  EXPECT_EQ(wm.dropped, "/tmp/a.obx");
  EventRecord ev;
  WaitNextEvent(everyEvent, &ev, 1);
  EXPECT_EQ(wm.waits, 1);
}

TEST_F(EventsTest, FetchHooksRunOnEveryFetch) {
  int calls = 0;
  int id = AddEventFetchHook([&] { ++calls; });
  EventRecord ev;
  GetNextEvent(everyEvent, &ev);
  WaitNextEvent(everyEvent, &ev, 0);
  EventAvail(everyEvent, &ev);  // a look is not a fetch
  EXPECT_EQ(calls, 2);
  RemoveEventFetchHook(id);
  GetNextEvent(everyEvent, &ev);
  EXPECT_EQ(calls, 2);
}

TEST_F(EventsTest, WhatArrivesDuringTheWaitIsServedBeforeItReturns) {
  // A source that becomes ready only while the wait sleeps (as a hand-over
  // request does): its hook must run before WaitNextEvent returns, or the
  // caller goes into its next wait without having seen it.
  host_->SetTicks(500);
  bool served = false;
  int id = AddEventFetchHook([&] {
    if (TickCount() >= 520u) served = true;
  });
  EventRecord ev;
  EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 20));
  EXPECT_TRUE(served);
  RemoveEventFetchHook(id);
}

TEST_F(EventsTest, WorkPutAsideForTheLoopCutsOneWaitShort) {
  // Put aside before the wait, or by a fetch hook at the wait's start: that
  // wait takes no sleep; the wait after it sleeps as asked.
  for (const bool fromHook : {false, true}) {
    SCOPED_TRACE(fromHook ? "from a fetch hook" : "before the wait");
    host_->SetTicks(100);
    if (!fromHook) CutNextWait();
    int id = AddEventFetchHook([&] {
      if (fromHook) CutNextWait();
    });
    EventRecord ev;
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 30));
    EXPECT_EQ(TickCount(), 100u);
    RemoveEventFetchHook(id);
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 30));
    EXPECT_EQ(TickCount(), 130u);
  }
}

}  // namespace
}  // namespace tb

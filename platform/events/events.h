// The toolbox's event services: the event record, the event queue and the
// calls that fetch events, the live mouse and keyboard state and the tick
// clock. Input comes from the host (platform/host); update and activate
// events come from the window manager through WindowEventSource. Idle time
// is spent inside WaitNextEvent: there are no timers and no threads.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/host/host.h"
#include "platform/quickdraw/qd_types.h"

namespace tb {

using RgnHandle = Handle;

// Event kinds (EventRecord::what).
enum : std::int16_t {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  diskEvt = 7,
  activateEvt = 8,
  osEvt = 15,
  kHighLevelEvent = 23,
};

// Event masks.
enum : std::uint16_t {
  mDownMask = 0x0002,
  mUpMask = 0x0004,
  keyDownMask = 0x0008,
  keyUpMask = 0x0010,
  autoKeyMask = 0x0020,
  updateMask = 0x0040,
  diskMask = 0x0080,
  activMask = 0x0100,
  highLevelEventMask = 0x0400,
  osMask = 0x8000,
  everyEvent = 0xFFFF,
};

// Modifier bits (EventRecord::modifiers).
enum : std::uint16_t {
  activeFlag = 0x0001,  // activate event: the window becomes active
  btnState = 0x0080,    // set while the mouse button is UP
  cmdKey = 0x0100,
  shiftKey = 0x0200,
  alphaLock = 0x0400,
  optionKey = 0x0800,
  controlKey = 0x1000,
};

// Parts of a key event's message.
inline constexpr std::uint32_t charCodeMask = 0x000000FF;
inline constexpr std::uint32_t keyCodeMask = 0x0000FF00;

// Operating-system events: the message's high byte says which.
inline constexpr std::uint32_t mouseMovedMessage = 0xFA;
inline constexpr std::uint32_t suspendResumeMessage = 0x01;
inline constexpr std::uint32_t resumeFlag = 1;  // resume (else suspend)
inline constexpr std::uint32_t convertClipboardFlag = 2;

// High-level events: the class in the message, the id in `where`.
inline constexpr std::uint32_t kCoreEventClass = 0x61657674;     // 'aevt'
inline constexpr std::uint32_t kAEQuitApplication = 0x71756974;  // 'quit'

#pragma pack(push, 1)
struct EventRecord {
  std::int16_t what = nullEvent;
  std::uint32_t message = 0;
  std::uint32_t when = 0;  // ticks
  Point where;             // global coordinates
  std::uint16_t modifiers = 0;
};
#pragma pack(pop)
static_assert(sizeof(EventRecord) == 16);
static_assert(offsetof(EventRecord, message) == 2 && offsetof(EventRecord, when) == 6 &&
              offsetof(EventRecord, where) == 10 && offsetof(EventRecord, modifiers) == 14);

// The keyboard as 128 bits, one per virtual key code: key k is bit (k % 8) of
// byte k / 8.
using KeyMap = std::array<std::uint8_t, 16>;
inline bool IsKeyInMap(const KeyMap& km, std::uint16_t keyCode) {
  return keyCode < 128 && ((km[keyCode >> 3] >> (keyCode & 7)) & 1) != 0;
}

// The event kind's mask bit.
inline constexpr std::uint16_t EventMaskOf(std::int16_t what) {
  return what >= 0 && what < 16 ? static_cast<std::uint16_t>(1u << what) : 0;
}

// Events that the window manager makes from its windows' state instead of
// queueing them. Activate events come before every queued event; update
// events after them.
class WindowEventSource {
 public:
  virtual ~WindowEventSource() = default;
  // The next pending activate or deactivate event, taken off when `remove`.
  virtual bool NextActivateEvent(EventRecord* ev, bool remove) = 0;
  // The next pending update event (the window stays pending until its update
  // region is validated).
  virtual bool NextUpdateEvent(EventRecord* ev) = 0;
  // Called before the event loop waits for input, for at most `sleepTicks`:
  // the screen is brought up to date (a busy loop that does not sleep, or
  // that has input waiting, sees it at most once a tick).
  virtual void BeforeWait(std::uint32_t sleepTicks) = 0;
  // A host event the toolbox has no event for (resize, expose, drop, close),
  // and presses and moves of the mouse before they become events; answers
  // true when it was taken care of (a press taken care of is dropped).
  virtual bool HandleHostEvent(const host::InputEvent& e) = 0;
};

// Installs the window manager's source (null removes it).
void SetWindowEventSource(WindowEventSource* source);

// Fetching events. WaitNextEvent waits up to `sleep` ticks for an event;
// with mouseRgn given, leaving it gives an osEvt mouse-moved event.
bool WaitNextEvent(std::uint16_t mask, EventRecord* ev, std::uint32_t sleep,
                   RgnHandle mouseRgn = Handle{});
bool GetNextEvent(std::uint16_t mask, EventRecord* ev);
// Looks at the next event without taking it.
bool EventAvail(std::uint16_t mask, EventRecord* ev);
// A key-down already queued before the next mouse press or release, taken
// without waiting. No host input is taken: StillDown takes it one event at
// a time, so a drag that polls the keys still sees each of its moves.
bool TakeKeyDownBeforeMouse(EventRecord* ev);
// Removes queued events in `whichMask` up to the first one in `stopMask`.
void FlushEvents(std::uint16_t whichMask, std::uint16_t stopMask);
// Posts an event to the queue (what, message; the rest is taken now).
// Answers 0, or -1 (evtNotEnb) for kinds that cannot be posted.
std::int16_t PostEvent(std::int16_t what, std::uint32_t message);
// Posts a complete record (for the layers above that make their own events).
void PostEventRecord(const EventRecord& ev);
// The system event mask: kinds outside it are never queued (default: every
// kind but key-up).
void SetEventMask(std::uint16_t mask);
std::uint16_t GetEventMask();
// Number of queued events (activate and update events not included).
std::size_t QueuedEventCount();

// Functions run on each event fetch (GetNextEvent, WaitNextEvent), in order
// of installation. Answers an id for RemoveEventFetchHook.
int AddEventFetchHook(std::function<void()> hook);
void RemoveEventFetchHook(int id);
// Runs them now: for loops that take host input without fetching events
// (menu tracking), so that what the hooks serve is not kept waiting.
void RunEventFetchHooks();
// Work was put aside for the program's loop (a command posted, a request
// taken from another start): the next WaitNextEvent, or the one a fetch hook
// runs in, returns without sleeping, so the loop carries the work out at once
// instead of after its idle sleep.
void CutNextWait();

// Mouse.
void GetMouse(Point* pt);  // local to the current port
Point GetGlobalMouse();
bool Button();
// True while the button is down and no mouse event waits in the queue. A
// loop that follows a press polls it: what the loop drew is shown before
// the next input is taken, and with no input yet it waits up to a tick.
bool StillDown();
// As StillDown, but takes the waiting mouse-up off the queue.
bool WaitMouseUp();

// Keyboard.
void GetKeys(KeyMap* keys);
// True when the program's frame has the focus and Escape is down now.
bool EscapePressed();
// Waits until Escape is up, at most maxTicks.
void WaitEscapeReleased(std::uint32_t maxTicks = 300);
// The modifier bits now (btnState set while the button is up).
std::uint16_t GetCurrentModifiers();
// True while the program's frame has the keyboard focus.
bool IsFrontProcess();

// Time.
std::uint32_t TickCount();
std::uint32_t GetDblTime();  // the double-click interval, in ticks
std::uint32_t GetCaretTime();

// The session is ending (the system asked the program to end): every modal
// loop, menu tracking and wait for a click ends as if cancelled, so that the
// program's own loop can run its quit. The program clears it when the quit
// was refused (unsaved work that nobody could be asked about).
void RequestSessionEnd();
bool SessionEnding();
void ClearSessionEnd();

// Drops every queued event and resets the focus and key state; for a new
// host or a new test.
void ResetEvents();

}  // namespace tb

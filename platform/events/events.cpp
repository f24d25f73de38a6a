#include "platform/events/events.h"

#include "platform/events/escape_stop.h"

#include <time.h>

#include <chrono>
#include <deque>
#include <utility>
#include <vector>

#include "platform/host/keys.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/text/script_text.h"

namespace tb {
namespace {

// The queue holds at most this many events; the oldest give way.
constexpr std::size_t kMaxQueuedEvents = 1024;

struct EventState {
  std::deque<EventRecord> queue;
  WindowEventSource* source = nullptr;
  std::uint16_t systemMask = everyEvent & ~keyUpMask;
  bool focused = true;
  bool sessionEnding = false;
  bool cutNextWait = false;
  // The Escape key held now was pressed before the last Escape key event the
  // program took: that press has done its work (closed a dialog or a menu)
  // and asks nothing more of the operation that follows.
  bool escapeTaken = false;
  std::vector<std::pair<int, std::function<void()>>> fetchHooks;
  int nextHookId = 1;
  // The character the last text event typed, while no key or click came
  // after it: a joiner typed after a virama makes ISCII's halant pair.
  char32_t lastTyped = 0;
};

EventState& State() {
  static EventState s;
  return s;
}

host::Host* HostOrNull() { return host::HasCurrent() ? &host::Current() : nullptr; }

std::uint16_t LiveModifiers() {
  std::uint16_t m = 0;
  if (host::Host* h = HostOrNull()) {
    m = h->Modifiers() & static_cast<std::uint16_t>(~host::kModButton);
    if (!h->IsButtonDown()) m |= btnState;
  } else {
    m = btnState;
  }
  return m;
}

Point LivePoint() {
  Point p;
  if (host::Host* h = HostOrNull()) {
    int x = 0, y = 0;
    h->MousePosition(x, y);
    p.h = static_cast<std::int16_t>(x);
    p.v = static_cast<std::int16_t>(y);
  }
  return p;
}

bool IsEscapeKeyEvent(const EventRecord& ev) {
  return (ev.what == keyDown || ev.what == autoKey) &&
         ((ev.message >> 8) & 0xFF) == (host::kVK_Escape & 0xFF);
}

// Every event leaves the queue through here (taken, flushed or pushed out).
void NoteLeaving(const EventRecord& ev) {
  if (IsEscapeKeyEvent(ev)) State().escapeTaken = true;
}

void Enqueue(const EventRecord& ev) {
  EventState& s = State();
  if (!(s.systemMask & EventMaskOf(ev.what)) && ev.what != kHighLevelEvent) return;
  if (s.queue.size() >= kMaxQueuedEvents) {
    NoteLeaving(s.queue.front());
    s.queue.pop_front();
  }
  s.queue.push_back(ev);
}

// Decodes one UTF-8 sequence at `i`; 0xFFFD for a damaged one.
char32_t NextCodePoint(const std::string& s, std::size_t& i) {
  auto c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

// Turns one host event into toolbox events; answers true when one was queued.
bool Translate(const host::InputEvent& e) {
  EventState& s = State();
  EventRecord ev;
  ev.when = e.ticks;
  ev.where.h = static_cast<std::int16_t>(e.x);
  ev.where.v = static_cast<std::int16_t>(e.y);
  ev.modifiers = e.modifiers & static_cast<std::uint16_t>(~host::kModButton);
  const std::size_t before = s.queue.size();
  if (e.kind == host::InputKind::kKeyDown || e.kind == host::InputKind::kMouseDown) s.lastTyped = 0;
  switch (e.kind) {
    case host::InputKind::kMouseDown:
    case host::InputKind::kMouseUp: {
      // The right button is the context click: a press with the control key.
      if (e.button == host::MouseButton::kRight)
        ev.modifiers |= controlKey;
      else if (e.button != host::MouseButton::kLeft)
        return false;
      bool down = e.kind == host::InputKind::kMouseDown;
      // The window layer sees a press first (the Windows-call layer asks the
      // window under it about the cursor and activation) and may eat it.
      if (down && s.source && s.source->HandleHostEvent(e)) return false;
      ev.what = down ? mouseDown : mouseUp;
      if (!down) ev.modifiers |= btnState;
      Enqueue(ev);
      break;
    }
    case host::InputKind::kKeyDown:
    case host::InputKind::kKeyUp:
      // A new press of Escape, or its release, is not the press taken last.
      if (e.keyCode == host::kVK_Escape && (e.kind == host::InputKind::kKeyUp || !e.repeat))
        s.escapeTaken = false;
      // Modifier keys alone give no key events.
      if (e.charCode == 0) return false;
      ev.what = e.kind == host::InputKind::kKeyUp ? keyUp : (e.repeat ? autoKey : keyDown);
      ev.message = (static_cast<std::uint32_t>(e.keyCode & 0xFF) << 8) | e.charCode;
      ev.modifiers |= btnState;
      Enqueue(ev);
      break;
    case host::InputKind::kText:
      // Characters no key event carried, one key-down each (no key code).
      for (std::size_t i = 0; i < e.text.size();) {
        const char32_t cp = NextCodePoint(e.text, i);
        if (cp == 0) continue;
        const char32_t previous = s.lastTyped;
        s.lastTyped = cp;
        for (char byte : ScriptCharAfter(KeyboardScript(), previous, cp)) {
          ev.what = keyDown;
          ev.message = static_cast<std::uint8_t>(byte);
          ev.modifiers |= btnState;
          Enqueue(ev);
        }
      }
      break;
    case host::InputKind::kFocusGained:
    case host::InputKind::kFocusLost: {
      bool gained = e.kind == host::InputKind::kFocusGained;
      if (gained == s.focused) return false;
      s.focused = gained;
      ev.what = osEvt;
      ev.message = (suspendResumeMessage << 24) | (gained ? resumeFlag : 0);
      ev.modifiers |= btnState;
      Enqueue(ev);
      break;
    }
    case host::InputKind::kMouseMove:
      // Seen by the window layer (the cursor over a window); no event.
      if (s.source) s.source->HandleHostEvent(e);
      return false;
    default:
      if (s.source && s.source->HandleHostEvent(e)) return false;
      if (e.kind == host::InputKind::kClose || e.kind == host::InputKind::kQuit) {
        // Nobody took the close of the frame: ask the program to quit.
        ev.what = kHighLevelEvent;
        ev.message = kCoreEventClass;
        ev.where.v = static_cast<std::int16_t>(kAEQuitApplication >> 16);
        ev.where.h = static_cast<std::int16_t>(kAEQuitApplication & 0xFFFF);
        Enqueue(ev);
      }
      break;
  }
  return s.queue.size() != before;
}

// Takes host input until one toolbox event has been queued or the host has
// nothing more. One host event at a time keeps the live state (pointer,
// button) in step with the events the program sees.
void PullOne() {
  host::Host* h = HostOrNull();
  if (!h) return;
  h->Pump();
  host::InputEvent e;
  if (h->PopInput(e)) Translate(e);
}

bool QueueHasMask(std::uint16_t mask);

// Takes host input until an event of `mask` is queued or the host has no more.
void PullUntilEvent(std::uint16_t mask) {
  host::Host* h = HostOrNull();
  if (!h) return;
  h->Pump();
  host::InputEvent e;
  while (h->PopInput(e)) {
    if (Translate(e) && QueueHasMask(mask)) break;
  }
}

void PullAll() {
  host::Host* h = HostOrNull();
  if (!h) return;
  h->Pump();
  host::InputEvent e;
  while (h->PopInput(e)) Translate(e);
}

bool QueueHasMask(std::uint16_t mask) {
  for (const auto& ev : State().queue) {
    std::uint16_t bit = ev.what == kHighLevelEvent ? static_cast<std::uint16_t>(highLevelEventMask)
                                                   : EventMaskOf(ev.what);
    if (mask & bit) return true;
  }
  return false;
}

// Finds the next event for `mask` in priority order; takes it when `remove`.
bool Fetch(std::uint16_t mask, EventRecord* out, bool remove) {
  EventState& s = State();
  if (!QueueHasMask(mask)) PullUntilEvent(mask);
  if ((mask & activMask) && s.source && s.source->NextActivateEvent(out, remove)) return true;
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    std::uint16_t bit = it->what == kHighLevelEvent ? static_cast<std::uint16_t>(highLevelEventMask)
                                                    : EventMaskOf(it->what);
    if (mask & bit) {
      *out = *it;
      if (remove) {
        NoteLeaving(*it);
        s.queue.erase(it);
      }
      return true;
    }
  }
  if ((mask & updateMask) && s.source && s.source->NextUpdateEvent(out)) return true;
  return false;
}

void NullEvent(EventRecord* ev) {
  *ev = EventRecord{};
  ev->what = nullEvent;
  ev->when = TickCount();
  ev->where = LivePoint();
  ev->modifiers = LiveModifiers();
}

void RunFetchHooks() {
  // A copy: a hook may add or remove hooks.
  auto hooks = State().fetchHooks;
  for (auto& [id, fn] : hooks) fn();
}

// A loop that follows a press (a tracker, a control, a scroll bar) polls the
// button here: what it drew since its last look is shown before the next
// input is taken, and with no input yet it sleeps a tick instead of
// spinning.
void ShowScreenBeforeInput() {
  EventState& s = State();
  host::Host* h = HostOrNull();
  const bool waits = h && !h->HasInput() && h->InputCanCome();
  if (s.source) s.source->BeforeWait(waits ? 1 : 0);
  if (waits) h->WaitInput(1);
}

}  // namespace

void SetWindowEventSource(WindowEventSource* source) { State().source = source; }

void RunEventFetchHooks() { RunFetchHooks(); }

void CutNextWait() { State().cutNextWait = true; }

bool GetNextEvent(std::uint16_t mask, EventRecord* ev) {
  RunFetchHooks();
  if (Fetch(mask, ev, true)) return true;
  NullEvent(ev);
  return false;
}

bool WaitNextEvent(std::uint16_t mask, EventRecord* ev, std::uint32_t sleep, RgnHandle mouseRgn) {
  RunFetchHooks();
  if (Fetch(mask, ev, true)) return true;
  EventState& s = State();
  if (s.cutNextWait) {
    s.cutNextWait = false;
    sleep = 0;
  }
  if (s.source) s.source->BeforeWait(sleep);
  if (host::Host* h = HostOrNull()) {
    const bool input = h->WaitInput(sleep);
    // What arrived during a wait without input (a hand-over request, a
    // signal) is served now, so that the caller sees its effect when this
    // returns instead of sleeping through it in its next wait.
    if (!input && sleep > 0) RunFetchHooks();
    if (Fetch(mask, ev, true)) return true;
  }
  NullEvent(ev);
  if (mouseRgn && (mask & osMask) && !PtInRgn(ev->where, mouseRgn)) {
    ev->what = osEvt;
    ev->message = mouseMovedMessage << 24;
    return true;
  }
  return false;
}

bool EventAvail(std::uint16_t mask, EventRecord* ev) {
  if (Fetch(mask, ev, false)) return true;
  NullEvent(ev);
  return false;
}

bool TakeKeyDownBeforeMouse(EventRecord* ev) {
  auto& q = State().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (it->what == mouseDown || it->what == mouseUp) break;
    if (it->what == keyDown) {
      *ev = *it;
      NoteLeaving(*it);
      q.erase(it);
      return true;
    }
  }
  return false;
}

void FlushEvents(std::uint16_t whichMask, std::uint16_t stopMask) {
  PullAll();
  auto& q = State().queue;
  for (auto it = q.begin(); it != q.end();) {
    std::uint16_t bit = EventMaskOf(it->what);
    if (stopMask & bit) break;
    if (whichMask & bit) {
      NoteLeaving(*it);
      it = q.erase(it);
    } else
      ++it;
  }
}

std::int16_t PostEvent(std::int16_t what, std::uint32_t message) {
  switch (what) {
    case mouseDown:
    case mouseUp:
    case keyDown:
    case keyUp:
    case autoKey:
    case diskEvt:
    case osEvt:
      break;
    default:
      return -1;  // evtNotEnb: update and activate events are not posted
  }
  if (!(State().systemMask & EventMaskOf(what))) return -1;
  EventRecord ev;
  ev.what = what;
  ev.message = message;
  ev.when = TickCount();
  ev.where = LivePoint();
  ev.modifiers = LiveModifiers();
  Enqueue(ev);
  return 0;
}

void PostEventRecord(const EventRecord& ev) { Enqueue(ev); }

void SetEventMask(std::uint16_t mask) { State().systemMask = mask; }
std::uint16_t GetEventMask() { return State().systemMask; }
std::size_t QueuedEventCount() { return State().queue.size(); }

int AddEventFetchHook(std::function<void()> hook) {
  EventState& s = State();
  int id = s.nextHookId++;
  s.fetchHooks.emplace_back(id, std::move(hook));
  return id;
}

void RemoveEventFetchHook(int id) {
  auto& hooks = State().fetchHooks;
  for (auto it = hooks.begin(); it != hooks.end(); ++it) {
    if (it->first == id) {
      hooks.erase(it);
      return;
    }
  }
}

Point GetGlobalMouse() { return LivePoint(); }

void GetMouse(Point* pt) {
  *pt = LivePoint();
  if (IsGrafInitialized()) GlobalToLocal(pt);
}

bool Button() {
  PullOne();
  host::Host* h = HostOrNull();
  return h && h->IsButtonDown();
}

bool StillDown() {
  if (!QueueHasMask(mDownMask | mUpMask)) {
    ShowScreenBeforeInput();
    PullOne();
  }
  if (QueueHasMask(mDownMask | mUpMask)) return false;
  host::Host* h = HostOrNull();
  return h && h->IsButtonDown();
}

bool WaitMouseUp() {
  if (StillDown()) return true;
  auto& q = State().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (it->what == mouseUp) {
      q.erase(it);
      break;
    }
    if (it->what == mouseDown) break;
  }
  return false;
}

void GetKeys(KeyMap* keys) {
  keys->fill(0);
  PullAll();
  host::Host* h = HostOrNull();
  if (!h) return;
  for (std::uint16_t k = 0; k < 128; ++k) {
    if (h->IsKeyDown(k)) (*keys)[k >> 3] |= static_cast<std::uint8_t>(1u << (k & 7));
  }
}

bool EscapePressed() {
  PullAll();
  host::Host* h = HostOrNull();
  return h && State().focused && h->IsKeyDown(host::kVK_Escape);
}

bool EscapeStopRequested() { return EscapePressed() && !State().escapeTaken; }

void WaitEscapeReleased(std::uint32_t maxTicks) {
  const std::uint32_t start = TickCount();
  while (EscapePressed() && TickCount() - start < maxTicks) {
    if (host::Host* h = HostOrNull()) h->WaitInput(1);
  }
}

std::uint16_t GetCurrentModifiers() { return LiveModifiers(); }

bool IsFrontProcess() { return State().focused; }

namespace {

// Milliseconds of the system's coarse monotonic clock: its steps (a few
// milliseconds) are well below a tick, and it is read without the cost of
// the fine clock, which matters to loops that poll the ticks often (the
// redraw's stop check).
std::int64_t CoarseMilliseconds() {
  timespec t{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

std::uint32_t TickCount() {
  if (host::Host* h = HostOrNull()) return h->Ticks();
  static const std::int64_t start = CoarseMilliseconds();
  const std::int64_t ms = CoarseMilliseconds() - start;
  return static_cast<std::uint32_t>(ms * 60 / 1000);
}

// Half a second, the desktop's usual double-click time.
std::uint32_t GetDblTime() { return 30; }
std::uint32_t GetCaretTime() { return 32; }

void RequestSessionEnd() { State().sessionEnding = true; }
bool SessionEnding() { return State().sessionEnding; }
void ClearSessionEnd() { State().sessionEnding = false; }

void ResetEvents() {
  EventState& s = State();
  s.queue.clear();
  s.sessionEnding = false;
  s.cutNextWait = false;
  s.escapeTaken = false;
  s.focused = true;
  s.systemMask = everyEvent & ~keyUpMask;
}

}  // namespace tb

/*
 * Turns calls from a test into input events that wait in the host's queue until the program takes
 * them. Make stamps an event with the current ticks and remembers its position; OnTaken updates
 * the live button, key, pointer and modifier state when PopInput hands the event out. A press
 * therefore shows in IsButtonDown after it is taken, not when MouseDown returns. Time is a counter
 * that WaitInput moves forward or, after UseRealTime, the steady clock. The clipboard is a list of
 * typed items whose serial goes up with each set.
 */
#include "platform/host/headless/headless_host.h"

#include "platform/host/keys.h"

namespace host {

HeadlessHost::HeadlessHost(int width, int height, int dpi) : dpi_(dpi) {
  screen_.Resize(width, height);
}

// Ticks restart from 0 at this call, and the counter behind AdvanceTicks and SetTicks no longer
// shows.
void HeadlessHost::UseRealTime() {
  realTime_ = true;
  start_ = std::chrono::steady_clock::now();
}

std::uint32_t HeadlessHost::Ticks() const {
  if (!realTime_) return ticks_;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start_)
                      .count();
  // Multiplying before dividing keeps the fraction of a second: 1500 ms gives 90 ticks, where
  // dividing first would give 60.
  return static_cast<std::uint32_t>(ms * 60 / 1000);
}

bool HeadlessHost::WaitInput(std::uint32_t ticks) {
  if (HasInput()) return true;
  if (!realTime_) {
    ticks_ += ticks;
    return false;
  }
  // The cap at 600 ticks (10000 ms) also keeps the product within 32 bits; 30 ticks give 500 ms. A
  // wake file may end the wait with nothing queued, so the answer comes from the queue.
  WaitForWake(static_cast<int>(ticks > 600u ? 10000u : ticks * 1000u / 60u));
  return HasInput();
}

InputEvent HeadlessHost::Make(InputKind kind, int x, int y, std::uint16_t modifiers) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.modifiers = modifiers;
  e.ticks = Ticks();
  // The last injected position, which can run ahead of mouseX_ and mouseY_ while events are still
  // queued.
  lastX_ = x;
  lastY_ = y;
  return e;
}

void HeadlessHost::MouseDown(int x, int y, std::uint16_t modifiers, int clicks,
                             MouseButton button) {
  InputEvent e = Make(InputKind::kMouseDown, x, y, modifiers);
  e.button = button;
  e.clicks = clicks;
  Queue(std::move(e));
}

void HeadlessHost::MouseUp(int x, int y, std::uint16_t modifiers, MouseButton button) {
  InputEvent e = Make(InputKind::kMouseUp, x, y, modifiers);
  e.button = button;
  e.clicks = 1;
  Queue(std::move(e));
}

void HeadlessHost::MouseMove(int x, int y, std::uint16_t modifiers) {
  Queue(Make(InputKind::kMouseMove, x, y, modifiers));
}

void HeadlessHost::Click(int x, int y, std::uint16_t modifiers, int clicks) {
  MouseDown(x, y, modifiers, clicks);
  MouseUp(x, y, modifiers);
}

void HeadlessHost::Drag(int x0, int y0, int x1, int y1, std::uint16_t modifiers, int steps) {
  if (steps < 1) steps = 1;
  MouseDown(x0, y0, modifiers);
  for (int i = 1; i <= steps; ++i) {
    // Each point is computed from the start, so rounding does not add up and the last move lands
    // on the end: 0 to 10 in 4 steps gives 2, 5, 7, 10.
    MouseMove(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, modifiers);
  }
  MouseUp(x1, y1, modifiers);
}

void HeadlessHost::Wheel(int dx, int dy, std::uint16_t modifiers) {
  InputEvent e = Make(InputKind::kWheel, lastX_, lastY_, modifiers);
  e.wheelX = dx;
  e.wheelY = dy;
  Queue(std::move(e));
}

void HeadlessHost::KeyDown(std::uint16_t keyCode, std::uint16_t modifiers, bool repeat) {
  InputEvent e = Make(InputKind::kKeyDown, lastX_, lastY_, modifiers);
  e.keyCode = keyCode;
  e.charCode = CharForKey(keyCode, (modifiers & kModShift) != 0);
  e.repeat = repeat;
  Queue(std::move(e));
}

void HeadlessHost::KeyUp(std::uint16_t keyCode, std::uint16_t modifiers) {
  InputEvent e = Make(InputKind::kKeyUp, lastX_, lastY_, modifiers);
  e.keyCode = keyCode;
  e.charCode = CharForKey(keyCode, (modifiers & kModShift) != 0);
  Queue(std::move(e));
}

void HeadlessHost::Key(std::uint16_t keyCode, std::uint16_t modifiers) {
  KeyDown(keyCode, modifiers);
  KeyUp(keyCode, modifiers);
}

void HeadlessHost::TypeText(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[i]);
    bool shift = false;
    std::uint16_t key = kVK_None;
    // Bytes from 0x80 up never reach KeyForChar; they and ASCII without a key fall through to the
    // text event below.
    if (c < 0x80) key = KeyForChar(c, &shift);
    if (key != kVK_None) {
      Key(key, shift ? kModShift : 0);
      ++i;
      continue;
    }
    // One UTF-8 sequence as text.
    std::size_t len = 1;
    // The lead byte gives the length: 0xC3 starts two bytes, 0xE2 three. A stray continuation byte
    // goes out alone.
    if (c >= 0xF0)
      len = 4;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    // A sequence cut off at the end of the string is sent as far as it goes.
    if (i + len > utf8.size()) len = utf8.size() - i;
    InputEvent e = Make(InputKind::kText, lastX_, lastY_, 0);
    e.text = std::string(utf8.substr(i, len));
    Queue(std::move(e));
    i += len;
  }
}

void HeadlessHost::DropFile(std::string_view path) {
  InputEvent e = Make(InputKind::kDropFile, lastX_, lastY_, 0);
  e.text = std::string(path);
  Queue(std::move(e));
}

void HeadlessHost::Focus(bool gained) {
  Queue(Make(gained ? InputKind::kFocusGained : InputKind::kFocusLost, lastX_, lastY_, 0));
}

void HeadlessHost::Close() { Queue(Make(InputKind::kClose, lastX_, lastY_, 0)); }

void HeadlessHost::Quit() { Queue(Make(InputKind::kQuit, lastX_, lastY_, 0)); }

void HeadlessHost::ResizeScreen(int width, int height) {
  // The buffer changes before the event is queued, because a kResized event promises that the new
  // size is already in place.
  screen_.Resize(width, height);
  Queue(Make(InputKind::kResized, lastX_, lastY_, 0));
}

void HeadlessHost::OnTaken(const InputEvent& e) {
  switch (e.kind) {
    case InputKind::kMouseDown:
      buttonDown_ = true;
      break;
    case InputKind::kMouseUp:
      buttonDown_ = false;
      break;
    case InputKind::kKeyDown:
      keysDown_.insert(e.keyCode);
      break;
    case InputKind::kKeyUp:
      keysDown_.erase(e.keyCode);
      break;
    default:
      break;
  }
  if (e.kind == InputKind::kMouseDown || e.kind == InputKind::kMouseUp ||
      e.kind == InputKind::kMouseMove) {
    mouseX_ = e.x;
    mouseY_ = e.y;
  }
  // Taken from events of any kind, so a text or focus event, made with 0, clears the modifiers.
  modifiers_ = e.modifiers;
}

bool HeadlessHost::Settle(const std::function<bool()>& step, int maxSteps) {
  for (int i = 0; i < maxSteps; ++i) {
    // Looked at before the step, which may empty the queue and still answer false. With one event
    // queued, the first turn counts as busy and the second can settle, so `maxSteps` of 1 returns
    // false.
    bool busy = HasInput();
    if (step()) busy = true;
    if (!busy && !HasInput()) return true;
  }
  return false;
}

}  // namespace host

namespace host {

std::string HeadlessHost::ClipboardText() {
  for (const ClipboardItem& item : clipboard_)
    if (item.target == kTextTarget) return {item.bytes.begin(), item.bytes.end()};
  return {};
}

void HeadlessHost::SetClipboardText(std::string_view utf8) {
  clipboard_.clear();
  // Empty text leaves no item, so no target is on offer, yet the serial still changes.
  if (!utf8.empty()) clipboard_.push_back({std::string(kTextTarget), {utf8.begin(), utf8.end()}});
  ++clipboardSerial_;
}

void HeadlessHost::SetClipboardItems(const std::vector<ClipboardItem>& items) {
  clipboard_ = items;
  ++clipboardSerial_;
}

std::vector<std::string> HeadlessHost::ClipboardTargets() {
  std::vector<std::string> out;
  for (const ClipboardItem& item : clipboard_) out.push_back(item.target);
  return out;
}

bool HeadlessHost::ReadClipboardItem(std::string_view target, std::size_t limit,
                                     std::vector<std::uint8_t>& out) {
  out.clear();
  for (const ClipboardItem& item : clipboard_) {
    // A request for the plain text target also accepts a UTF8_STRING item. The first match in list
    // order decides, even when it is too large.
    if (item.target != target && !(target == kPlainTextTarget && item.target == kTextTarget))
      continue;
    if (item.bytes.size() > limit) return false;
    out = item.bytes;
    return true;
  }
  return false;
}

}  // namespace host

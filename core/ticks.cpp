#include "core/ticks.h"

#include "platform/events/escape_stop.h"
#include "platform/events/events.h"

namespace {

std::uint32_t PlatformTicks() { return tb::TickCount(); }
// An Escape the program has already taken as a key (the one that closed a
// dialog or a menu) does not stop what follows.
bool PlatformEscape() { return tb::EscapeStopRequested(); }

TickSource gTicks = PlatformTicks;
KeyDownSource gEscape = PlatformEscape;
std::uint32_t gLastReading = 0;

}  // namespace

std::uint32_t CurrentTicks() {
  gLastReading = gTicks();
  return gLastReading;
}
std::uint32_t LastTicksRead() { return gLastReading; }
bool EscapeKeyDown() { return gEscape(); }

TickSource SetTickSource(TickSource source) {
  TickSource old = gTicks;
  gTicks = source ? source : PlatformTicks;
  return old;
}

KeyDownSource SetEscapeKeySource(KeyDownSource source) {
  KeyDownSource old = gEscape;
  gEscape = source ? source : PlatformEscape;
  return old;
}

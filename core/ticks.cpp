#include "core/ticks.h"

#include "platform/events/events.h"

namespace {

std::uint32_t PlatformTicks() { return tb::TickCount(); }
bool PlatformEscape() { return tb::EscapePressed(); }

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

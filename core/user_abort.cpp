#include "core/user_abort.h"

#include <cstdint>

#include "core/ticks.h"

namespace {

constexpr std::uint32_t kPollInterval = 60;

bool gEventFlag = true;
std::uint32_t gLastPoll = 0;

void NoIdle() {}
IdleWindowStateProc gIdle = NoIdle;

}  // namespace

void NoteEventFetched() { gEventFlag = true; }

bool UserAbortRequested() {
  if (!gEventFlag) return true;
  const std::uint32_t now = CurrentTicks();
  if (now - gLastPoll <= kPollInterval) return false;
  gLastPoll = now;
  if (EscapeKeyDown()) gEventFlag = false;
  gIdle();
  return !gEventFlag;
}

IdleWindowStateProc SetAbortPollIdleProc(IdleWindowStateProc proc) {
  IdleWindowStateProc old = gIdle;
  gIdle = proc ? proc : NoIdle;
  return old;
}

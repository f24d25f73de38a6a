/*
 * Counts each beep, hook or no hook, and passes the duration on to the host's hook if set.
 */
#include "platform/quickdraw/sound.h"

namespace tb {
namespace {
std::int32_t gBeeps = 0;
BeepHook gHook = nullptr;
}  // namespace

void SysBeep(std::int16_t duration) {
  ++gBeeps;
  if (gHook) gHook(duration);
}
std::int32_t BeepCount() { return gBeeps; }
void ResetBeepCount() { gBeeps = 0; }
void SetBeepHook(BeepHook hook) { gHook = hook; }

}  // namespace tb

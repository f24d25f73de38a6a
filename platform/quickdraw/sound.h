// The beep. There is no sound here: the host flashes the screen; the count is
// kept so that tests can see a beep happened.
#pragma once

#include <cstdint>

namespace tb {

void SysBeep(std::int16_t duration);
std::int32_t BeepCount();
void ResetBeepCount();
// The host's flash, or none.
using BeepHook = void (*)(std::int16_t duration);
void SetBeepHook(BeepHook hook);

}  // namespace tb

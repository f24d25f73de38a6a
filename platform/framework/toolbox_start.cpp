/*
 * Sets three platform options one call at a time, then passes four 16-bit values together in a
 * single call.
 */
#include "platform/framework/toolbox_start.h"

#include <cstdint>

#include "platform/win32/platform_layer.h"

namespace fw {

void InitToolboxForPort() {
  w32::SetPlatformOption(74, 48);
  w32::SetPlatformOption(35, 1);
  w32::SetPlatformOption(12, 5);
  static constexpr std::uint16_t kValues[4] = {0xFFFF, 0xFFFF, 0x003F, 0xFFFF};
  w32::SetPlatformValues(kValues, 4);
}

}  // namespace fw

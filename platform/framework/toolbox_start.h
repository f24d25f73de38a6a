// The framework's start on the toolbox layer: the platform options it sets
// around its own checks, and the values it hands over.
#pragma once

namespace fw {

// Option 74 to 48 and option 35 to 1 before the machine's configuration is
// checked; option 12 to 5 once the default alert filter is in place; last,
// the four values 0xFFFF, 0xFFFF, 0x003F, 0xFFFF. Our platform has no
// configuration to check and alerts filter by default.
void InitToolboxForPort();

}  // namespace fw

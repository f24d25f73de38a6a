// The screen device's life, for InitGraf.
#pragma once

#include "platform/quickdraw/qd_types.h"

namespace tb {

// Makes the screen's 32-bit pixel map and the main device; answers the map.
PixMapHandle InitScreenDevice(std::int16_t width, std::int16_t height);
void ShutDownScreenDevice();
// Paints the whole screen white.
void EraseScreen();

}  // namespace tb

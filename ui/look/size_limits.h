// The limits a floating window gives when the platform asks for its
// minimum and maximum size (T3DFloatWindow::HandleNativeMessage receives a
// pointer to one): minimum height and width, maximum height and width.
#pragma once

#include <cstdint>

struct WindowSizeLimits {
  std::int16_t minHeight, minWidth, maxHeight, maxWidth;
};

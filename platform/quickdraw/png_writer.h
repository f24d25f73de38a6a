// Writes any pixel map as a PNG file (RGB, 8 bits per component).
#pragma once

#include <string>

#include "platform/quickdraw/qd_types.h"

namespace tb {

// Writes the pixel map's bounds to path. Answers 0, -50 for a pixel map
// without pixels, or -36 when the file cannot be written (a partial file is
// removed).
std::int16_t WritePixMapPNG(PixMapHandle pm, const std::string& path);
std::int16_t WritePixMapPNG(const PixMap& pm, const std::string& path);

}  // namespace tb

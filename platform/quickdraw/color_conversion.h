// Colour conversions between RGB and HSV (the hexcone model), every
// component an unsigned 16-bit fraction (0..65535 for 0..1).
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

struct HSVColor {
  std::uint16_t hue = 0;         // once round red, yellow, green, cyan, blue, magenta
  std::uint16_t saturation = 0;  // (largest - smallest) / largest
  std::uint16_t value = 0;       // the largest component
  constexpr bool operator==(const HSVColor&) const = default;
};

void RGB2HSV(const RGBColor* rgb, HSVColor* hsv);
void HSV2RGB(const HSVColor* hsv, RGBColor* rgb);

}  // namespace tb

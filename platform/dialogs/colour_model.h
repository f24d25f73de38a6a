// Colour conversions for the colour picker: RGB with 16-bit components and
// HSV with SmallFract components (0..65535 for hue 0..360 degrees, saturation
// and value 0..1), and the 8-bit Windows colour references.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

#pragma pack(push, 2)
struct HSVColor {
  std::uint16_t hue = 0;
  std::uint16_t saturation = 0;
  std::uint16_t value = 0;
  constexpr bool operator==(const HSVColor&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(HSVColor) == 6);

void RGB2HSV(const RGBColor* rgb, HSVColor* hsv);
void HSV2RGB(const HSVColor* hsv, RGBColor* rgb);

// An 8-bit component from a 16-bit one (rounded) and back (x 257, so that
// 255 gives 65535).
std::uint8_t To8Bit(std::uint16_t c);
inline constexpr std::uint16_t To16Bit(std::uint8_t c) {
  return static_cast<std::uint16_t>(c * 257);
}

}  // namespace tb

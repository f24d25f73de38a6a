#include "core/drawing_colors.h"

#include <cstdlib>

#include "platform/quickdraw/color_conversion.h"

void DrawingIndexToColor(std::int16_t index, tb::RGBColor& colour) {
  const std::int32_t n = std::abs(static_cast<std::int32_t>(index));
  auto grey = [](std::uint16_t g) { return tb::RGBColor{g, g, g}; };
  switch (n) {
    case 1:
      colour = {0xFFFF, 0x0000, 0x0000};
      return;
    case 2:
      colour = {0xFFFF, 0xFFFF, 0x0000};
      return;
    case 3:
      colour = {0x0000, 0xFFFF, 0x0000};
      return;
    case 4:
      colour = {0x0000, 0xFFFF, 0xFFFF};
      return;
    case 5:
      colour = {0x0000, 0x0000, 0xFFFF};
      return;
    case 6:
      colour = {0xFFFF, 0x0000, 0xFFFF};
      return;
    case 7:
      colour = grey(0x0000);
      return;
    case 8:
      colour = grey(0x7777);
      return;
    case 9:
      colour = grey(0xAAAA);
      return;
    case 250:
      colour = grey(0x1111);
      return;
    case 251:
      colour = grey(0x4444);
      return;
    case 252:
      colour = grey(0x7777);
      return;
    case 253:
      colour = grey(0xAAAA);
      return;
    case 254:
      colour = grey(0xCCCC);
      return;
    case 255:
      colour = grey(0xFFFF);
      return;
    default:
      break;
  }
  if (n == 0 || n > 255) {
    colour = grey(0);
    return;
  }
  const std::int32_t base = (n / 10) * 10;
  const std::int32_t r = n - base;
  tb::HSVColor hsv;
  hsv.hue = static_cast<std::uint16_t>((base - 10) * 65535 / 239);
  hsv.saturation = static_cast<std::uint16_t>(r % 2 != 0 ? 65535 / 2 : 65535);
  hsv.value = static_cast<std::uint16_t>(65535 - r * 65535 / 16);
  tb::HSV2RGB(&hsv, &colour);
}

/*
 * Converts both ways between colour indices and RGB colours. Each direction settles its fixed
 * colours first, by a switch or a table, and computes the rest through HSV: the tens of the index
 * carry the hue, the last digit the darkness and, by being odd, the half saturation. The steps of
 * darkness differ between the two directions, so a computed index need not survive a round trip.
 */
#include "core/drawing_colors.h"

#include <cstdlib>

#include "platform/quickdraw/color_conversion.h"

void DrawingIndexToColor(std::int16_t index, tb::RGBColor& colour) {
  // Widened before abs, so that -32768 becomes 32768 and falls to black below.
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
  // From here on n is 10 to 249, so base - 10 cannot go negative.
  if (n == 0 || n > 255) {
    colour = grey(0);
    return;
  }
  const std::int32_t base = (n / 10) * 10;
  const std::int32_t r = n - base;
  tb::HSVColor hsv;
  hsv.hue = static_cast<std::uint16_t>((base - 10) * 65535 / 239);
  hsv.saturation = static_cast<std::uint16_t>(r % 2 != 0 ? 65535 / 2 : 65535);
  // Index 35 has base 30 and r 5: hue 20 * 65535 / 239 = 5484, half saturation 32767, value 65535
  // - 20479 = 45056.
  hsv.value = static_cast<std::uint16_t>(65535 - r * 65535 / 16);
  tb::HSV2RGB(&hsv, &colour);
}

std::int16_t ColorToDrawingIndex(const tb::RGBColor& colour) {
  struct Fixed {
    std::uint16_t r, g, b;
    std::int16_t index;
  };
  static constexpr Fixed kFixed[] = {
      {0x0000, 0x0000, 0x0000, 7},   {0xFFFF, 0x0000, 0x0000, 1},   {0xFFFF, 0xFFFF, 0x0000, 2},
      {0x0000, 0xFFFF, 0x0000, 3},   {0x0000, 0xFFFF, 0xFFFF, 4},   {0x0000, 0x0000, 0xFFFF, 5},
      {0xFFFF, 0x0000, 0xFFFF, 6},   {0xFFFF, 0xFFFF, 0xFFFF, 255}, {0x1111, 0x1111, 0x1111, 250},
      {0x4444, 0x4444, 0x4444, 251}, {0x7777, 0x7777, 0x7777, 252}, {0xAAAA, 0xAAAA, 0xAAAA, 253},
      {0xCCCC, 0xCCCC, 0xCCCC, 254}, {0xEEEE, 0xEEEE, 0xEEEE, 255},
  };
  for (const auto& f : kFixed)
    if (colour.red == f.r && colour.green == f.g && colour.blue == f.b) return f.index;
  tb::HSVColor hsv;
  tb::RGB2HSV(&colour, &hsv);
  // Gives a multiple of ten from 10 to 240: hue 21845 scales to 79, plus 10 is 89, cut to 80.
  const std::int32_t huePart = ((static_cast<std::int32_t>(hsv.hue) * 239 / 65535) + 10) / 10 * 10;
  // Halving and doubling keeps this even, which leaves the odd digit free for palePart: value
  // 45056 gives 3, cut to 2.
  const std::int32_t shadePart =
      ((65535 - static_cast<std::int32_t>(hsv.value)) * 10 / 65535) / 2 * 2;
  // The limit 32767 is the very saturation DrawingIndexToColor gives odd indices.
  const std::int32_t palePart = hsv.saturation <= 32767 ? 1 : 0;
  return static_cast<std::int16_t>(huePart + shadePart + palePart);
}

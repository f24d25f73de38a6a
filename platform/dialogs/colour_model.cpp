#include "platform/dialogs/colour_model.h"

#include <algorithm>
#include <cmath>

namespace tb {

std::uint8_t To8Bit(std::uint16_t c) { return static_cast<std::uint8_t>((c + 128) / 257); }

void RGB2HSV(const RGBColor* rgb, HSVColor* hsv) {
  const double r = rgb->red / 65535.0, g = rgb->green / 65535.0, b = rgb->blue / 65535.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double delta = max - min;
  double h = 0;
  if (delta > 0) {
    if (max == r) {
      h = std::fmod((g - b) / delta, 6.0);
    } else if (max == g) {
      h = (b - r) / delta + 2.0;
    } else {
      h = (r - g) / delta + 4.0;
    }
    h /= 6.0;
    if (h < 0) h += 1.0;
  }
  const double s = max > 0 ? delta / max : 0;
  hsv->hue = static_cast<std::uint16_t>(std::lround(h * 65536.0) % 65536);
  hsv->saturation = static_cast<std::uint16_t>(std::lround(s * 65535.0));
  hsv->value = static_cast<std::uint16_t>(std::lround(max * 65535.0));
}

void HSV2RGB(const HSVColor* hsv, RGBColor* rgb) {
  const double h = hsv->hue / 65536.0 * 6.0;  // 0 up to (not including) 6
  const double s = hsv->saturation / 65535.0;
  const double v = hsv->value / 65535.0;
  const int sector = static_cast<int>(h) % 6;
  const double f = h - std::floor(h);
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = v, g = t, b = p;
  switch (sector) {
    case 0:
      r = v;
      g = t;
      b = p;
      break;
    case 1:
      r = q;
      g = v;
      b = p;
      break;
    case 2:
      r = p;
      g = v;
      b = t;
      break;
    case 3:
      r = p;
      g = q;
      b = v;
      break;
    case 4:
      r = t;
      g = p;
      b = v;
      break;
    default:
      r = v;
      g = p;
      b = q;
      break;
  }
  rgb->red = static_cast<std::uint16_t>(std::lround(r * 65535.0));
  rgb->green = static_cast<std::uint16_t>(std::lround(g * 65535.0));
  rgb->blue = static_cast<std::uint16_t>(std::lround(b * 65535.0));
}

}  // namespace tb

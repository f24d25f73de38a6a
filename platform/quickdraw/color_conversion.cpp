/*
 * Converts colours between 16-bit RGB and HSV in floating point: both directions scale to 0..1,
 * work in sixths of the hue circle, then round and clamp to 0..65535.
 */
#include "platform/quickdraw/color_conversion.h"

#include <algorithm>
#include <cmath>

namespace tb {

void RGB2HSV(const RGBColor* rgb, HSVColor* hsv) {
  double r = rgb->red / 65535.0, g = rgb->green / 65535.0, b = rgb->blue / 65535.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double delta = mx - mn;
  double h = 0;
  // Greys have no delta, so they keep hue 0 and skip the division.
  if (delta > 0) {
    if (mx == r)
      h = (g - b) / delta;  // between yellow and magenta
    else if (mx == g)
      h = 2 + (b - r) / delta;  // between cyan and yellow
    else
      h = 4 + (r - g) / delta;  // between magenta and cyan
    h /= 6;
    // Reds leaning to magenta come out negative: full magenta gives (0 - 1) / 1 / 6 = -0.167,
    // which wraps to 0.833.
    if (h < 0) h += 1;
  }
  double s = mx > 0 ? delta / mx : 0;
  auto frac = [](double x) {
    return static_cast<std::uint16_t>(std::clamp(std::lround(x * 65535.0), 0L, 65535L));
  };
  *hsv = HSVColor{frac(h >= 1 ? 0 : h), frac(s), frac(mx)};
}

void HSV2RGB(const HSVColor* hsv, RGBColor* rgb) {
  double h = hsv->hue / 65535.0 * 6, s = hsv->saturation / 65535.0, v = hsv->value / 65535.0;
  // Hue 65535 gives 6, a full turn; left alone it would reach the default case with f = 0 and
  // yield magenta.
  if (h >= 6) h = 0;
  int sector = static_cast<int>(h);
  double f = h - sector;
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r, g, b;
  switch (sector) {
    case 0:
      r = v, g = t, b = p;
      break;
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    default:
      r = v, g = p, b = q;
      break;
  }
  auto c = [](double x) {
    return static_cast<std::uint16_t>(std::clamp(std::lround(x * 65535.0), 0L, 65535L));
  };
  *rgb = RGBColor{c(r), c(g), c(b)};
}

}  // namespace tb

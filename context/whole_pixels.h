// The one conversion from view-pixel doubles to whole pixels used by every
// drawing operation of the context: floor(x + 0.5). It commutes with moves by
// whole pixels, so scrolling never changes the shape of what is drawn.
// Values are clipped before they are converted; what is still outside the
// target range saturates (NaN gives 0).
#pragma once

#include <cmath>
#include <cstdint>

inline std::int32_t WholePixel32(double x) {
  if (std::isnan(x)) return 0;
  // floor(y) >= 2^31 - 1 exactly when y is, and floor(y) <= -2^31 exactly
  // when y < -2^31 + 1; in between floor is the truncation, one less for a
  // negative fraction (cheaper than a library floor).
  const double y = x + 0.5;
  if (y >= 2147483647.0) return 2147483647;
  if (y < -2147483647.0) return -2147483647 - 1;
  const std::int32_t t = static_cast<std::int32_t>(y);
  return t - static_cast<std::int32_t>(static_cast<double>(t) > y);
}

inline std::int16_t WholePixel(double x) {
  const std::int32_t r = WholePixel32(x);
  if (r > 32767) return 32767;
  if (r < -32768) return -32768;
  return static_cast<std::int16_t>(r);
}

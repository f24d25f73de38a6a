/*
 * Holds the screen scale and multiplies view measures by it, using 1.0 while the scale is zero or
 * negative.
 */
#include "platform/framework/screen_scale.h"

std::int16_t TahomaFontNumber = -1;
std::int16_t TahomaFontSize = 12;

namespace fw {

namespace {
float gFrameworkScreenScale = 0.0f;
}

float GetScreenScale() { return gFrameworkScreenScale; }
void SetScreenScale(float scale) { gFrameworkScreenScale = scale; }

float ViewScaleFactor() { return gFrameworkScreenScale > 0.0f ? gFrameworkScreenScale : 1.0f; }

std::int32_t ScaleByViewFactor(std::int32_t value) {
  // The product in floating point, cut toward zero.
  return static_cast<std::int32_t>(static_cast<float>(value) * ViewScaleFactor());
}

std::int16_t ScaleByViewFactor16(std::int16_t value) {
  // At a scale of 1.5, 7 becomes 10.5 and is cut to 10; the result must fit 16 bits.
  return static_cast<std::int16_t>(static_cast<float>(value) * ViewScaleFactor());
}

}  // namespace fw

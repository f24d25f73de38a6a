// The framework's copy of the user interface's screen scale, which its text
// and grid views size themselves by, and the view scale factor derived from
// it: view templates, control insets, grid cells and interface text sizes
// are multiplied by it and cut toward zero. A factor of 1.0 changes nothing.
// The program refreshes the scale (and the interface font with it).
#pragma once

#include <cstdint>

namespace fw {

float GetScreenScale();
void SetScreenScale(float scale);

// The view scale factor: the screen scale, or 1.0 while it is not set.
float ViewScaleFactor();
// trunc(value × factor), into 32 or 16 bits.
std::int32_t ScaleByViewFactor(std::int32_t value);
std::int16_t ScaleByViewFactor16(std::int16_t value);

}  // namespace fw

// The toolbox font number of "Tahoma" at the interface size (-1 until the
// shell makes it) and that size: given to native controls.
extern std::int16_t TahomaFontNumber;
extern std::int16_t TahomaFontSize;

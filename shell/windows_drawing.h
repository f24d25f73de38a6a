// The Windows layer's drawing calls the drawing context uses: text turned by
// an angle, a poly-polygon filled with a pattern, and the font box with the
// "Tahoma" adjustment. Installed into the context at start-up.
#pragma once

#include <cstdint>

#include "platform/fonts/font_manager.h"
#include "platform/quickdraw/qd_types.h"

void ShellDrawRotatedText(std::int16_t h, std::int16_t v, const std::uint8_t* text,
                          std::int32_t count, const std::uint8_t* fontName, std::int16_t size,
                          tb::Style face, const tb::RGBColor& colour, float angle,
                          std::uint8_t* scratch);
void ShellFillPolygonsWithPattern(const std::int32_t* points, tb::PixPatHandle pattern,
                                  const std::int32_t* counts, std::int32_t polygons);
std::int16_t ShellAdjustTextBoxForTahoma(tb::FontInfo* info);

// Hands the three calls to the drawing context.
void InstallShellDrawingCalls();

// The Windows layer's drawing calls the context uses. The shell owns them
// and installs them at start-up (InstallWindowsDrawingCalls); the context
// sits below the shell and reaches them only through this table. While none
// are installed, text and poly-polygon fills draw nothing and the font box is
// the port's plain metrics.
#pragma once

#include <cstdint>

#include "platform/fonts/font_manager.h"
#include "platform/quickdraw/qd_types.h"

struct WindowsDrawingCalls {
  // Text at (h, v) relative to the current port's top-left corner, on the
  // baseline, turned by `angle` degrees counter-clockwise, in the font of
  // that (length-prefixed) name, size and face, in the colour's high bytes,
  // transparent; a final carriage return is not drawn. `scratch` holds a copy
  // of the text and must be present.
  void (*drawRotatedText)(std::int16_t h, std::int16_t v, const std::uint8_t* text,
                          std::int32_t count, const std::uint8_t* fontName, std::int16_t size,
                          tb::Style face, const tb::RGBColor& colour, float angle,
                          std::uint8_t* scratch) = nullptr;
  // One even-odd fill of all polygons (32-bit (x, y) points relative to the
  // current port's top-left corner, `counts` points each) with the pattern,
  // its one-bit form when its depth is 1.
  void (*fillPolygonsWithPattern)(const std::int32_t* points, tb::PixPatHandle pattern,
                                  const std::int32_t* counts, std::int32_t polygons) = nullptr;
  // The port's font metrics, "Tahoma" with the ascent one smaller and the
  // descent one larger; answers ascent + descent + leading.
  std::int16_t (*adjustTextBoxForTahoma)(tb::FontInfo* info) = nullptr;
};

// Replaces the installed calls (a default table removes them).
void InstallWindowsDrawingCalls(const WindowsDrawingCalls& calls);
const WindowsDrawingCalls& InstalledWindowsDrawingCalls();

// The calls as the context makes them.
void DrawRotatedText(std::int16_t h, std::int16_t v, const std::uint8_t* text, std::int32_t count,
                     const std::uint8_t* fontName, std::int16_t size, tb::Style face,
                     const tb::RGBColor& colour, float angle, std::uint8_t* scratch);
void FillPolygonsWithPattern(const std::int32_t* points, tb::PixPatHandle pattern,
                             const std::int32_t* counts, std::int32_t polygons);
std::int16_t AdjustTextBoxForTahoma(tb::FontInfo* info);

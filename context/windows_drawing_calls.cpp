/*
 * Forwards the context's calls through one file-wide table of function pointers, testing each
 * entry on its own, so a partly filled table works.
 */
#include "context/windows_drawing_calls.h"

#include "platform/quickdraw/text_drawing.h"

namespace {
WindowsDrawingCalls gCalls;
}

// Copies the whole table rather than merging it: an entry left null in `calls` clears the one
// installed before.
void InstallWindowsDrawingCalls(const WindowsDrawingCalls& calls) { gCalls = calls; }
// The reference is to the live table, so a caller that wants to restore it later must copy it
// before installing another.
const WindowsDrawingCalls& InstalledWindowsDrawingCalls() { return gCalls; }

void DrawRotatedText(std::int16_t h, std::int16_t v, const std::uint8_t* text, std::int32_t count,
                     const std::uint8_t* fontName, std::int16_t size, tb::Style face,
                     const tb::RGBColor& colour, float angle, std::uint8_t* scratch) {
  if (gCalls.drawRotatedText)
    gCalls.drawRotatedText(h, v, text, count, fontName, size, face, colour, angle, scratch);
}

void FillPolygonsWithPattern(const std::int32_t* points, tb::PixPatHandle pattern,
                             const std::int32_t* counts, std::int32_t polygons) {
  if (gCalls.fillPolygonsWithPattern)
    gCalls.fillPolygonsWithPattern(points, pattern, counts, polygons);
}

std::int16_t AdjustTextBoxForTahoma(tb::FontInfo* info) {
  if (gCalls.adjustTextBoxForTahoma) return gCalls.adjustTextBoxForTahoma(info);
  // Must come before the sum, which reads what it stores: ascent 12, descent 3 and leading 1 give
  // 16.
  tb::GetFontInfo(info);
  return static_cast<std::int16_t>(info->ascent + info->descent + info->leading);
}

// The Windows layer's drawing calls of the drawing context: turned text
// through a rotated font on the current port's device context, and one
// even-odd fill of all polygons with a pattern brush.
#include "shell/windows_drawing.h"

#include <cstring>
#include <vector>

#include "context/windows_drawing_calls.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/screen_scale.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/region_shape.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/scan_convert.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/pstring.h"
#include "shell/shell_helpers.h"

void ShellDrawRotatedText(std::int16_t h, std::int16_t v, const std::uint8_t* text,
                          std::int32_t count, const std::uint8_t* fontName, std::int16_t size,
                          tb::Style face, const tb::RGBColor& colour, float angle,
                          std::uint8_t* scratch) {
  if (!scratch || !text || count <= 0) return;
  // The face name is turned into a C text in place: a copy of it is.
  std::uint8_t name[256] = {};
  if (fontName) std::memcpy(name, fontName, fontName[0] + 1u);
  ::DrawRotatedText(h, v, text, count, fontName ? name : nullptr, size, face, &colour, angle,
                    reinterpret_cast<char*>(scratch));
}

void ShellFillPolygonsWithPattern(const std::int32_t* points, tb::PixPatHandle pattern,
                                  const std::int32_t* counts, std::int32_t polygons) {
  if (!points || !counts || polygons <= 0) return;
  std::int64_t total = 0;
  for (std::int32_t k = 0; k < polygons; ++k) total += counts[k] > 0 ? counts[k] : 0;
  std::vector<w32::POINT> native(static_cast<std::size_t>(total));
  for (std::size_t i = 0; i < native.size(); ++i)
    native[i] = w32::POINT{points[2 * i], points[2 * i + 1]};
  ::FillPolygonsWithPattern(native.data(), pattern, counts, polygons);
}

std::int16_t ShellAdjustTextBoxForTahoma(tb::FontInfo* info) {
  tb::GetFontInfo(info);
  tb::Str255 name;
  tb::GetFontName(tb::GetQDPort()->txFont, name);
  // Tahoma's box grows downward by the view scale factor (cut toward zero).
  if (name.View() == "Tahoma") {
    const float factor = fw::ViewScaleFactor();
    info->ascent = static_cast<std::int16_t>(info->ascent - factor);
    info->descent = static_cast<std::int16_t>(info->descent + factor);
  }
  return static_cast<std::int16_t>(info->ascent + info->descent + info->leading);
}

void InstallShellDrawingCalls() {
  WindowsDrawingCalls calls;
  calls.drawRotatedText = &ShellDrawRotatedText;
  calls.fillPolygonsWithPattern = &ShellFillPolygonsWithPattern;
  calls.adjustTextBoxForTahoma = &ShellAdjustTextBoxForTahoma;
  InstallWindowsDrawingCalls(calls);
}

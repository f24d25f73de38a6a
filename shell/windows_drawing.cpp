// The least forms of the Windows layer's drawing calls, over our own
// drawing layer: turned text through DrawTextTurned with the font resolved by
// the substitution table, and one even-odd fill of all polygons.
#include "shell/windows_drawing.h"

#include <cstring>
#include <vector>

#include "platform/fonts/font_numbers.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/region_shape.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/scan_convert.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/pstring.h"
#include "context/windows_drawing_calls.h"

void ShellDrawRotatedText(std::int16_t h, std::int16_t v, const std::uint8_t* text,
                          std::int32_t count, const std::uint8_t* fontName, std::int16_t size,
                          tb::Style face, const tb::RGBColor& colour, float angle,
                          std::uint8_t* scratch) {
  if (!scratch || !text || count <= 0) return;
  std::memcpy(scratch, text, static_cast<std::size_t>(count));
  // A final carriage return is not drawn.
  if (scratch[count - 1] == 13) --count;
  if (count <= 0) return;
  tb::GrafPtr port = tb::GetQDPort();
  const std::int16_t oldFont = port->txFont, oldSize = port->txSize;
  const tb::Style oldFace = port->txFace;
  const tb::RGBColor oldColour = port->rgbFgColor;
  const tb::Point oldPen = port->pnLoc;
  std::int16_t font = oldFont;
  if (fontName && fontName[0] > 0) {
    tb::Str255 name(std::string_view(reinterpret_cast<const char*>(fontName + 1), fontName[0]));
    tb::GetFNum(name, &font);
  }
  tb::TextFont(font);
  tb::TextSize(size);
  tb::TextFace(face);
  // The device takes 8-bit components: the high bytes.
  const tb::RGBColor c{static_cast<std::uint16_t>((colour.red >> 8) * 0x101),
                       static_cast<std::uint16_t>((colour.green >> 8) * 0x101),
                       static_cast<std::uint16_t>((colour.blue >> 8) * 0x101)};
  tb::RGBForeColor(&c);
  tb::MoveTo(static_cast<std::int16_t>(h + port->portRect.left),
             static_cast<std::int16_t>(v + port->portRect.top));
  tb::DrawTextTurned(scratch, static_cast<std::int16_t>(count), angle);
  tb::TextFont(oldFont);
  tb::TextSize(oldSize);
  tb::TextFace(oldFace);
  tb::RGBForeColor(&oldColour);
  tb::MoveTo(oldPen.h, oldPen.v);
}

void ShellFillPolygonsWithPattern(const std::int32_t* points, tb::PixPatHandle pattern,
                                  const std::int32_t* counts, std::int32_t polygons) {
  const auto* pp = tb::DerefAs<tb::PixPat>(pattern);
  if (!pp || !points || !counts || polygons <= 0) return;
  const tb::Rect port = tb::GetQDPort()->portRect;
  std::vector<tb::Edge> edges;
  std::int32_t at = 0;
  for (std::int32_t k = 0; k < polygons; ++k) {
    const std::int32_t n = counts[k];
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t j = (i + 1) % n;
      edges.push_back({points[2 * (at + i)] + port.left, points[2 * (at + i) + 1] + port.top,
                       points[2 * (at + j)] + port.left, points[2 * (at + j) + 1] + port.top});
    }
    at += n;
  }
  const tb::RegionShape shape = tb::EdgesShape(edges);
  tb::RgnHandle rgn = tb::NewRgn();
  if (!rgn) return;
  if (shape.ToHandle(rgn) == 0) {
    const bool oneBit = pp->patType == tb::kOneBitPatType;
    if (oneBit)
      tb::FillRgn(rgn, &tb::DerefAs<tb::PixPat>(pattern)->pat1Data);
    else
      tb::FillCRgn(rgn, pattern);
  }
  tb::DisposeRgn(rgn);
}

std::int16_t ShellAdjustTextBoxForTahoma(tb::FontInfo* info) {
  tb::GetFontInfo(info);
  tb::Str255 name;
  tb::GetFontName(tb::GetQDPort()->txFont, name);
  if (name.View() == "Tahoma") {
    info->ascent = static_cast<std::int16_t>(info->ascent - 1);
    info->descent = static_cast<std::int16_t>(info->descent + 1);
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

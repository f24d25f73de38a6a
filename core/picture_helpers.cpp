#include "core/picture_helpers.h"

#include <algorithm>
#include <cmath>

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/textedit/textedit.h"

namespace {

std::int32_t gSizesLowered = 0;
std::int32_t gSizesRaised = 0;

constexpr tb::RGBColor kPresetColours[22] = {
    {0, 0, 0},  // never used: remainder 0 leaves the colour
    {6000, 6000, 6000},
    {65535, 6000, 6000},
    {6000, 65535, 6000},
    {6000, 6000, 65535},
    {65535, 65535, 6000},
    {35000, 35000, 35000},
    {35000, 6000, 6000},
    {6000, 35000, 6000},
    {35000, 35000, 6000},
    {65535, 35000, 6000},
    {6000, 6000, 35000},
    {35000, 6000, 35000},
    {65535, 6000, 35000},
    {6000, 35000, 35000},
    {65535, 35000, 35000},
    {35000, 6000, 65535},
    {65535, 6000, 65535},
    {6000, 35000, 65535},
    {35000, 35000, 65535},
    {65535, 35000, 65535},
    {6000, 65535, 65535},
};

std::int16_t ScaledCoordinate(std::int16_t v, double factor, bool lowEdge) {
  const double r = std::round(v * factor);
  return static_cast<std::int16_t>(lowEdge ? std::clamp(r, -30000.0, 32767.0)
                                           : std::clamp(r, -32768.0, 30000.0));
}

void ScaleRect(tb::Rect& r, double factor) {
  r.top = ScaledCoordinate(r.top, factor, true);
  r.left = ScaledCoordinate(r.left, factor, true);
  r.bottom = ScaledCoordinate(r.bottom, factor, false);
  r.right = ScaledCoordinate(r.right, factor, false);
}

std::int16_t Widened(std::int16_t edge, std::int32_t by) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(edge + by, -32768, 32767));
}

// The style table of a styled record with its entry count, or null.
tb::STElement* StyleTable(tb::TEHandle text, std::int32_t* count) {
  *count = 0;
  tb::TERec* te = tb::TERecOf(text);
  if (!te || !te->hStyle || !tb::IsValidHandle(te->hStyle)) return nullptr;
  const auto* styles = tb::DerefAs<tb::TEStyleRec>(te->hStyle);
  if (!tb::IsValidHandle(styles->styleTab)) return nullptr;
  const std::int32_t fits =
      static_cast<std::int32_t>(tb::GetHandleSize(styles->styleTab) / sizeof(tb::STElement));
  *count = std::clamp<std::int32_t>(styles->nStyles, 0, fits);
  return tb::DerefAs<tb::STElement>(styles->styleTab);
}

}  // namespace

std::int32_t ComponentToPercent(std::int32_t component) {
  return static_cast<std::int32_t>(static_cast<std::uint16_t>(component) * 100 / 65535);
}

std::int32_t PercentToComponent(std::int32_t percent) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(percent) * 65535 / 100);
}

void MakeColourAndInverseBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                               std::uint8_t* outRed, std::uint8_t* outGreen,
                               std::uint8_t* outBlue) {
  *outRed = static_cast<std::uint8_t>(255 - red);
  *outGreen = static_cast<std::uint8_t>(255 - green);
  *outBlue = static_cast<std::uint8_t>(255 - blue);
}

void PresetColourByIndex(std::int32_t index, tb::RGBColor& colour) {
  const std::int32_t n = index % 22;
  if (n <= 0) return;
  colour = kPresetColours[n];
}

std::uint32_t ClipboardKindCode() { return 0x4F624472u; }  // 'ObDr'

std::int16_t ClampScaleFactor(double size) {
  if (std::isnan(size) || size < 1.5) {
    ++gSizesRaised;
    return 2;
  }
  if (size > 3000) {
    ++gSizesLowered;
    return 3000;
  }
  return static_cast<std::int16_t>(std::lround(size));
}

void ResetFontCounters() { gSizesLowered = gSizesRaised = 0; }

void GetFontCounters(std::int32_t* lowered, std::int32_t* raised) {
  if (lowered) *lowered = gSizesLowered;
  if (raised) *raised = gSizesRaised;
}

void ScaleStyledText(tb::TEHandle text, double factor, bool keepLines) {
  if (factor == 1.0 || !std::isfinite(factor) || factor <= 0) return;
  std::int32_t count = 0;
  tb::STElement* styles = StyleTable(text, &count);
  if (!styles) return;
  if (keepLines) {
    tb::TERec* te = tb::TERecOf(text);
    ScaleRect(te->destRect, factor);
    ScaleRect(te->viewRect, factor);
    ScaleRect(te->selRect, factor);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    tb::STElement& st = styles[i];
    const double height = std::round(factor * st.stHeight);
    st.stHeight = height > 2 ? static_cast<std::int16_t>(std::min(height, 32767.0)) : 3;
    const double ascent = std::round(factor * st.stAscent);
    st.stAscent = ascent > 1 ? static_cast<std::int16_t>(std::min(ascent, 32767.0)) : 2;
    st.stSize = ClampScaleFactor(factor * st.stSize);
  }
  const std::int32_t lines = tb::TERecOf(text)->nLines;
  tb::TECalText(text);
  if (!keepLines) return;
  std::int32_t difference = tb::TERecOf(text)->nLines - lines;
  for (int step = 0; difference != 0 && step < 100; ++step) {
    tb::TERec* te = tb::TERecOf(text);
    te->destRect.right = Widened(te->destRect.right, difference);
    te->viewRect.right = Widened(te->viewRect.right, difference);
    tb::TECalText(text);
    difference = tb::TERecOf(text)->nLines - lines;
  }
}

void MeasureStyledTextLines(tb::TEHandle text, std::int16_t* width, std::int16_t* height) {
  *width = 0;
  *height = 0;
  std::int32_t count = 0;
  const tb::STElement* styles = StyleTable(text, &count);
  if (!styles) return;
  const tb::TERec* te = tb::TERecOf(text);
  const auto* record = tb::DerefAs<tb::TEStyleRec>(te->hStyle);
  const std::int32_t runSlots = static_cast<std::int32_t>(
      (tb::GetHandleSize(te->hStyle) - tb::kTEStyleRecHeader) / sizeof(tb::StyleRun));
  const std::int32_t runs = std::clamp<std::int32_t>(record->nRuns, 0, runSlots);

  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (!port) return;
  const std::int16_t font = port->txFont, size = port->txSize;
  const tb::Style face = port->txFace;
  std::int32_t w = 0, h = 0;
  for (std::int32_t i = 0; i < runs; ++i) {
    const std::int32_t index = record->runs[i].styleIndex;
    if (index < 0 || index >= count) continue;
    const tb::STElement& st = styles[index];
    tb::TextFont(st.stFont);
    tb::TextSize(st.stSize);
    tb::TextFace(st.stFace);
    tb::FontInfo info{};
    tb::GetFontInfo(&info);
    h = std::max<std::int32_t>(h, info.ascent + info.descent + info.leading);
    w = std::max<std::int32_t>(w, static_cast<std::int32_t>(tb::CharWidth('M') * 1.5));
  }
  tb::TextFont(font);
  tb::TextSize(size);
  tb::TextFace(face);

  // The columns are counted only for a real height: with a height of 0 no
  // column count could bring the text under the limit.
  if (w != 0 && h != 0) {
    const std::int32_t characters = te->teLength;
    std::int32_t j = 1;
    while ((characters / j) * h > 20000) ++j;
    w = std::min<std::int32_t>(w * j, 30000);
  }
  *width = static_cast<std::int16_t>(std::min<std::int32_t>(w, 32767));
  *height = static_cast<std::int16_t>(std::min<std::int32_t>(h, 32767));
}

/*
 * Measures and rescales a styled text record through its style table and the current port.
 * MeasureStyledTextLines sets the runs' styles in the port to read their metrics and then puts the
 * port's font back, while ScaleShapeHandle changes the table entries in place and has the text
 * laid out again. Results are brought into a 16-bit range before they are stored, because the
 * fields and outputs are that narrow.
 */
#include "tools2d/text_scaling_stand_in.h"

#include <algorithm>
#include <cmath>

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/textedit/textedit.h"

namespace text_scaling_stand_in {

namespace {

// Clamps before narrowing, so that 40000 gives 32767 and does not wrap to a negative coordinate.
std::int16_t RoundTo16(double x) {
  return static_cast<std::int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
}

}  // namespace

std::int16_t ClampScaleFactor(double size) {
  // Written as a negated test so that a NaN also ends up at 2.
  if (!(size >= 1.5)) return 2;
  if (size > 3000.0) return 3000;
  return static_cast<std::int16_t>(std::lround(size));
}

void MeasureStyledTextLines(tb::TEHandle record, std::int16_t& width, std::int16_t& height) {
  width = 0;
  height = 0;
  const tb::TERec* te = tb::TERecOf(record);
  if (!te || !tb::IsValidHandle(te->hStyle)) return;
  const std::int16_t length = te->teLength;
  const auto* styleRec = tb::DerefAs<tb::TEStyleRec>(te->hStyle);
  const std::int16_t runs = styleRec->nRuns;
  const tb::Handle table = styleRec->styleTab;
  if (!tb::IsValidHandle(table)) return;
  const std::int32_t styles = tb::GetHandleSize(table) / std::int32_t(sizeof(tb::STElement));
  // The loop below sets the current port's font, size and face, so they are kept here and put back
  // after it.
  tb::GrafPtr port = tb::GetQDPort();
  const std::int16_t font = port->txFont, size = port->txSize;
  const tb::Style face = port->txFace;
  std::int32_t w = 0, h = 0;
  for (std::int16_t i = 0; i < runs; ++i) {
    const auto* sr = tb::DerefAs<tb::TEStyleRec>(tb::TERecOf(record)->hStyle);
    const std::int16_t index = sr->runs[i].styleIndex;
    if (index < 0 || index >= styles) continue;
    const tb::STElement st = tb::DerefAs<tb::STElement>(table)[index];
    tb::TextFont(st.stFont);
    tb::TextSize(st.stSize);
    tb::TextFace(st.stFace);
    tb::FontInfo fi;
    tb::GetFontInfo(&fi);
    h = std::max<std::int32_t>(h, fi.ascent + fi.descent + fi.leading);
    w = std::max<std::int32_t>(w, static_cast<std::int32_t>(tb::CharWidth('M') * 1.5));
  }
  tb::TextFont(font);
  tb::TextSize(size);
  tb::TextFace(face);
  if (w > 0 && h > 0) {
    // The integer quotient becomes 0 once j passes the length, which ends the loop. With 5000
    // characters and a height of 20, j stops at 5 (1000 × 20 = 20000) and the width becomes five
    // times as large.
    std::int32_t j = 1;
    while ((length / j) * h > 20000) ++j;
    w = std::min<std::int32_t>(w * j, 30000);
  }
  width = static_cast<std::int16_t>(std::min<std::int32_t>(w, 30000));
  height = static_cast<std::int16_t>(std::min<std::int32_t>(h, 32767));
}

void ScaleShapeHandle(tb::TEHandle record, double factor, bool rectangles) {
  tb::TERec* te = tb::TERecOf(record);
  if (!te || factor == 1.0 || !tb::IsValidHandle(te->hStyle)) return;
  const tb::Handle table = tb::DerefAs<tb::TEStyleRec>(te->hStyle)->styleTab;
  if (!tb::IsValidHandle(table)) return;
  if (rectangles) {
    auto scale = [factor](tb::Rect& r) {
      r.top = std::max<std::int16_t>(RoundTo16(r.top * factor), -30000);
      r.left = std::max<std::int16_t>(RoundTo16(r.left * factor), -30000);
      r.bottom = std::min<std::int16_t>(RoundTo16(r.bottom * factor), 30000);
      r.right = std::min<std::int16_t>(RoundTo16(r.right * factor), 30000);
    };
    scale(te->destRect);
    scale(te->viewRect);
    scale(te->selRect);
  }
  const std::int32_t styles = tb::GetHandleSize(table) / std::int32_t(sizeof(tb::STElement));
  for (std::int32_t i = 0; i < styles; ++i) {
    tb::STElement& st = tb::DerefAs<tb::STElement>(table)[i];
    const std::int16_t height = RoundTo16(factor * st.stHeight);
    const std::int16_t ascent = RoundTo16(factor * st.stAscent);
    st.stHeight = height > 2 ? height : 3;
    st.stAscent = ascent > 1 ? ascent : 2;
    st.stSize = ClampScaleFactor(factor * st.stSize);
  }
  // Taken before the new layout, as the target of the loop below. If 12 lines became 14, the right
  // edges move out by 2; fewer lines than before move them in.
  const std::int16_t lines = te->nLines;
  tb::TECalText(record);
  if (!rectangles) return;
  for (int step = 0; step < 100; ++step) {
    te = tb::TERecOf(record);
    const std::int32_t difference = te->nLines - lines;
    if (difference == 0) break;
    te->destRect.right = RoundTo16(te->destRect.right + difference);
    te->viewRect.right = RoundTo16(te->viewRect.right + difference);
    tb::TECalText(record);
  }
}

}  // namespace text_scaling_stand_in

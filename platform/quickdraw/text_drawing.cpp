#include "platform/quickdraw/text_drawing.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/fonts/text_mask.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/text_composite.h"

namespace tb {
namespace {

CGrafPort* Port() { return GetQDPort(); }

bool gAntiAliasedText = true;
std::int16_t gAntiAliasMinSize = 0;

// Whether text of this port's size is drawn smoothed.
bool Smoothed(const FontSpec& spec) { return gAntiAliasedText && spec.size >= gAntiAliasMinSize; }

std::int16_t Clamp16(double v) {
  return static_cast<std::int16_t>(std::clamp(std::lround(v), -32767L, 32767L));
}

std::span<const std::uint8_t> Span(const void* buf, std::int16_t count) {
  if (!buf || count <= 0) return {};
  return {static_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(count)};
}

// A scale with a zero or negative term means no scaling.
void ApplyScale(FontSpec& spec, Point numer, Point denom) {
  if (numer.h > 0 && numer.v > 0 && denom.h > 0 && denom.v > 0) {
    spec.numerH = numer.h;
    spec.numerV = numer.v;
    spec.denomH = denom.h;
    spec.denomV = denom.v;
  }
}

void CallText(std::int16_t count, const void* buf) {
  CGrafPort* port = Port();
  if (!port) return;
  QDTextProcPtr proc =
      (port->grafProcs && port->grafProcs->textProc) ? port->grafProcs->textProc : &StdText;
  proc(count, buf, Point{1, 1}, Point{1, 1});
}

std::int16_t Measure(std::int16_t count, const void* buf) {
  CGrafPort* port = Port();
  if (!port || count <= 0 || !buf) return 0;
  QDTxMeasProcPtr proc =
      (port->grafProcs && port->grafProcs->txMeasProc) ? port->grafProcs->txMeasProc : &StdTxMeas;
  Point numer{1, 1}, denom{1, 1};
  FontInfo info{};
  return proc(count, buf, &numer, &denom, &info);
}

}  // namespace

FontSpec PortFontSpec(const CGrafPort& port) {
  FontSpec spec;
  spec.font = port.txFont;
  spec.size = port.txSize > 0 ? port.txSize : kDefaultFontSize;
  spec.face = port.txFace;
  return spec;
}

void TextFont(std::int16_t font) {
  if (CGrafPort* p = Port()) p->txFont = font;
}
void TextFace(Style face) {
  if (CGrafPort* p = Port()) p->txFace = face;
}
void TextMode(std::int16_t mode) {
  if (CGrafPort* p = Port()) p->txMode = mode;
}
void TextSize(std::int16_t size) {
  if (CGrafPort* p = Port()) p->txSize = size;
}
void SpaceExtra(Fixed extra) {
  if (CGrafPort* p = Port()) p->spExtra = extra;
}
void CharExtra(Fixed extra) {
  if (CGrafPort* p = Port()) p->chExtra = extra;
}

void StdText(std::int16_t byteCount, const void* textBuf, Point numer, Point denom) {
  CGrafPort* port = Port();
  auto text = Span(textBuf, byteCount);
  if (!port || text.empty()) return;
  if (port->picSave) port->picSave->RecordText(*port, byteCount, textBuf, numer, denom);

  FontSpec spec = PortFontSpec(*port);
  ApplyScale(spec, numer, denom);
  TextLayout layout;
  layout.spaceExtra = port->spExtra;
  layout.charExtra = port->chExtra;
  layout.smoothed = Smoothed(spec);
  const Point pen = port->pnLoc;
  LimitTextToPort(*port, pen, layout);
  TextMask mask = RenderTextMask(spec, text, layout);
  if (port->pnVis >= 0) {
    FontInfo fi = FontMetrics(spec);
    Rect cell{Clamp16(pen.v - fi.ascent), pen.h, Clamp16(pen.v + fi.descent),
              Clamp16(pen.h + mask.advanceH)};
    CompositeTextMask(*port, mask, pen, port->txMode, &cell, Smoothed(spec));
  }
  port->pnLoc.h = Clamp16(pen.h + std::floor(mask.advanceH));
}

std::int16_t StdTxMeas(std::int16_t byteCount, const void* textAddr, Point* numer, Point* denom,
                       FontInfo* info) {
  CGrafPort* port = Port();
  if (!port) return 0;
  FontSpec spec = PortFontSpec(*port);
  if (numer && denom) ApplyScale(spec, *numer, *denom);
  if (info) *info = FontMetrics(spec);
  TextLayout layout;
  layout.spaceExtra = port->spExtra;
  layout.charExtra = port->chExtra;
  std::int64_t w = TextRunAdvance(spec, Span(textAddr, byteCount), layout);
  // The scale is fully applied: nothing is left for the caller to scale.
  if (numer) *numer = Point{1, 1};
  if (denom) *denom = Point{1, 1};
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(w >> 16, -32767, 32767));
}

void DrawChar(std::uint8_t ch) { CallText(1, &ch); }

void DrawString(const Str255& s) { CallText(static_cast<std::int16_t>(s.Length()), s.bytes + 1); }

void DrawText(const void* textBuf, std::int16_t firstByte, std::int16_t byteCount) {
  if (!textBuf || firstByte < 0 || byteCount <= 0) return;
  CallText(byteCount, static_cast<const std::uint8_t*>(textBuf) + firstByte);
}

std::int16_t CharWidth(std::uint8_t ch) { return Measure(1, &ch); }

std::int16_t StringWidth(const Str255& s) {
  return Measure(static_cast<std::int16_t>(s.Length()), s.bytes + 1);
}

std::int16_t TextWidth(const void* textBuf, std::int16_t firstByte, std::int16_t byteCount) {
  if (!textBuf || firstByte < 0 || byteCount <= 0) return 0;
  return Measure(byteCount, static_cast<const std::uint8_t*>(textBuf) + firstByte);
}

void MeasureText(std::int16_t count, const void* textAddr, std::int16_t* charLocs) {
  if (!charLocs) return;
  charLocs[0] = 0;
  CGrafPort* port = Port();
  if (!port || count <= 0 || !textAddr) return;
  TextLayout layout;
  layout.spaceExtra = port->spExtra;
  layout.charExtra = port->chExtra;
  const std::vector<std::int32_t> locations =
      TextByteLocations(PortFontSpec(*port), Span(textAddr, count), layout);
  for (std::size_t k = 0; k < locations.size(); ++k) charLocs[k] = Clamp16(locations[k]);
}

std::vector<TextCharBox> MeasureTextBoxes(std::span<const std::uint8_t> text) {
  CGrafPort* port = Port();
  if (!port || text.empty()) return std::vector<TextCharBox>(text.size());
  TextLayout layout;
  layout.spaceExtra = port->spExtra;
  layout.charExtra = port->chExtra;
  return TextCharBoxes(PortFontSpec(*port), text, layout);
}

void GetFontInfo(FontInfo* info) {
  CGrafPort* port = Port();
  if (!port || !info) return;
  *info = FontMetrics(PortFontSpec(*port));
}

void SetAntiAliasedTextEnabled(bool enable, std::int16_t minFontSize) {
  gAntiAliasedText = enable;
  gAntiAliasMinSize = minFontSize;
}

bool IsAntiAliasedTextEnabled(std::int16_t* minFontSize) {
  if (minFontSize) *minFontSize = gAntiAliasMinSize;
  return gAntiAliasedText;
}

void DrawTextTurned(const void* textBuf, std::int16_t byteCount, double degrees) {
  CGrafPort* port = Port();
  auto text = Span(textBuf, byteCount);
  if (!port || text.empty() || !std::isfinite(degrees)) return;
  TextLayout layout;
  layout.angle = std::fmod(degrees, 360.0);
  layout.spaceExtra = port->spExtra;
  layout.charExtra = port->chExtra;
  const Point pen = port->pnLoc;
  LimitTextToPort(*port, pen, layout);
  const FontSpec spec = PortFontSpec(*port);
  layout.smoothed = Smoothed(spec);
  TextMask mask = RenderTextMask(spec, text, layout);
  if (port->pnVis >= 0) CompositeTextMask(*port, mask, pen, srcOr, nullptr, Smoothed(spec));
  port->pnLoc.h = Clamp16(pen.h + mask.advanceH);
  port->pnLoc.v = Clamp16(pen.v + mask.advanceV);
}

}  // namespace tb

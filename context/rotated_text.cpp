// Text at any angle and scale: only the visible characters of a run are sent
// to the Windows layer's rotated-text call; styled text blocks are drawn run
// by run, turned about their origin.
#include <algorithm>
#include <cmath>

#include "context/background_contrast.h"
#include "context/drawing_context.h"
#include "context/output_state.h"
#include "context/whole_pixels.h"
#include "context/windows_drawing_calls.h"
#include "core/memory_blocks.h"
#include "core/offscreen.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/shaped_text.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/textedit/textedit.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

struct VisibleRun {
  double h = 0, v = 0;
  std::int32_t first = 0, count = 0;
};

// Whether the box of one step, turned about its baseline start, shows in
// the clip rectangle under the text clip mode.
bool RotatedCharBoxVisible(const PointVH corners[4], const tb::Rect& clip, std::int32_t mode) {
  double minV = corners[0].v, maxV = corners[0].v, minH = corners[0].h, maxH = corners[0].h;
  for (int i = 1; i < 4; ++i) {
    minV = std::min(minV, corners[i].v);
    maxV = std::max(maxV, corners[i].v);
    minH = std::min(minH, corners[i].h);
    maxH = std::max(maxH, corners[i].h);
  }
  if (mode == 0)
    return !(maxV < clip.top || minV > clip.bottom || maxH < clip.left || minH > clip.right);
  if (mode == 1)
    return minV >= clip.top && maxV <= clip.bottom && minH >= clip.left && maxH <= clip.right;
  return true;
}

bool VisibleTextRange(const TVQuickDraw& context, double h, double v, double angle,
                      const std::uint8_t* text, std::int32_t first, std::int32_t count,
                      double scale, VisibleRun* run) {
  tb::FontInfo info{};
  AdjustTextBoxForTahoma(&info);
  const double ascent = info.ascent * scale, descent = info.descent * scale;
  const double c = std::cos(angle * kRadiansPerDegree), s = std::sin(angle * kRadiansPerDegree);
  bool seen = false;
  for (std::int32_t i = first; i < first + count;) {
    const std::int32_t step = std::min<std::int32_t>(2, first + count - i);
    const double w =
        tb::TextWidth(text, static_cast<std::int16_t>(i), static_cast<std::int16_t>(step)) * scale;
    PointVH box[4];
    RotatedTextBox(h, v, angle, ascent, descent, w, box);
    if (RotatedCharBoxVisible(box, context.clipRect, context.textClipMode)) {
      if (!seen) {
        seen = true;
        run->h = h;
        run->v = v;
        run->first = i;
        run->count = 0;
      }
      run->count += step;
    } else if (seen) {
      break;
    }
    h += w * c;
    v += w * s;
    i += step;
  }
  return seen;
}

// Draws bytes first .. first + count - 1 at (h, v) through the Windows layer.
void DrawTextRun(double h, double v, double angle, const std::uint8_t* text, std::int32_t numerator,
                 std::int32_t denominator, std::int32_t first, std::int32_t count) {
  tb::GrafPtr port = tb::GetQDPort();
  const std::int16_t font = port->txFont;
  const tb::Style face = port->txFace;
  const std::int16_t size = port->txSize > 0 ? port->txSize : tb::kDefaultFontSize;
  const tb::RGBColor colour = port->rgbFgColor;
  const double scale = double(numerator) / denominator;
  const double t = scale * size;
  if (!(t >= 0.5) || count <= 0) return;
  tb::Str255 name;
  tb::GetFontName(font, name);

  // A port that records a picture receives the text as an image.
  OffscreenRecord image;
  bool throughImage = false;
  if (port->picSave) {
    tb::FontInfo info{};
    AdjustTextBoxForTahoma(&info);
    PointVH box[4];
    const double width = TextWidthInChunks(text, first, count) * scale;
    RotatedTextBox(h, v, angle, info.ascent * scale, info.descent * scale, width, box);
    double minV = box[0].v, maxV = box[0].v, minH = box[0].h, maxH = box[0].h;
    for (const PointVH& p : box) {
      minV = std::min(minV, p.v);
      maxV = std::max(maxV, p.v);
      minH = std::min(minH, p.h);
      maxH = std::max(maxH, p.h);
    }
    const tb::Rect bounds{static_cast<std::int16_t>(WholePixel(minV) - 1),
                          static_cast<std::int16_t>(WholePixel(minH) - 1),
                          static_cast<std::int16_t>(WholePixel(maxV) + 2),
                          static_cast<std::int16_t>(WholePixel(maxH) + 2)};
    NewOffscreen(&image, 1, bounds);
    if (image.error == 0) {
      throughImage = true;
      BeginOffscreenDrawing(&image);
      tb::TextFont(font);
      tb::TextFace(face);
      tb::TextSize(size);
      tb::EraseRect(&bounds);
    }
  }

  // The copy of the text goes into a polygon buffer, or a block of its own
  // when both are taken.
  std::uint8_t* scratch = AcquirePolygonBuffer();
  const bool ownBlock = scratch == nullptr;
  if (ownBlock && TryAllocFixedBlock(&scratch, count + 1) != 0) {
    if (throughImage) {
      EndOffscreenDrawing(&image);
      DisposeOffscreen(&image);
    }
    tb::Failure(tb::kMemFullErr);
  }
  tb::GrafPtr drawPort = tb::GetQDPort();
  const std::int16_t oldSize = drawPort->txSize;
  const std::int16_t runSize = std::max<std::int16_t>(1, WholePixel(t));
  tb::TextSize(runSize);
  ::DrawRotatedText(static_cast<std::int16_t>(WholePixel(h) - drawPort->portRect.left),
                    static_cast<std::int16_t>(WholePixel(v) - drawPort->portRect.top), text + first,
                    count, name.bytes, runSize, face, colour, static_cast<float>(-angle), scratch);
  if (ownBlock)
    FreeFixedBlock(scratch);
  else
    ReleasePolygonBuffer(scratch);
  tb::TextSize(oldSize);
  tb::PenPat(&tb::kBlackPat);
  tb::BackPat(&tb::kWhitePat);
  tb::PenSize(1, 1);
  tb::MoveTo(static_cast<std::int16_t>(drawPort->portRect.left - 1),
             static_cast<std::int16_t>(drawPort->portRect.top - 1));
  tb::LineTo(static_cast<std::int16_t>(drawPort->portRect.left - 1),
             static_cast<std::int16_t>(drawPort->portRect.top - 1));
  tb::PenNormal();
  tb::TextMode(tb::srcOr);

  if (throughImage) {
    EndOffscreenDrawing(&image);
    // The text's set bits, in its colour.
    tb::RGBForeColor(&colour);
    image.transferMode = tb::srcOr;
    CopyOffscreenRect(&image, image.bounds, image.bounds);
    DisposeOffscreen(&image);
  }
}

tb::RGBColor RunColour(const tb::RGBColor& portColour) {
  tb::RGBColor c = portColour;
  if (!OutputModeFlag && !PictureRecordingFlag) ContrastAgainstBackground(&c);
  return c;
}

}  // namespace

void TVQuickDraw::DrawRotatedText(double h, double v, float angle, const std::uint8_t* text,
                                  std::int32_t numerator, std::int32_t denominator,
                                  std::int16_t firstByte, std::int16_t byteCount) {
  while (numerator > 32767 || denominator > 32767) {
    numerator /= 10;
    denominator /= 10;
  }
  if (!text || denominator <= 0 || numerator <= 0 || byteCount <= 0 || firstByte < 0) return;
  VisibleRun run{h, v, firstByte, byteCount};
  if (!PictureRecordingFlag && !VisibleTextRange(*this, h, v, angle, text, firstByte, byteCount,
                                                 double(numerator) / denominator, &run))
    return;
  tb::MoveTo(WholePixel(run.h), WholePixel(run.v));
  DrawTextRun(run.h, run.v, angle, text, numerator, denominator, run.first, run.count);
}

std::int32_t TextWidthInChunks(const std::uint8_t* text, std::int32_t firstByte,
                               std::int32_t byteCount) {
  std::int32_t total = 0;
  std::int32_t i = firstByte;
  const std::int32_t end = firstByte + byteCount;
  bool singly = false;
  while (i < end) {
    const std::int32_t n = singly ? 1 : std::min<std::int32_t>(10, end - i);
    const std::int16_t w =
        tb::TextWidth(text, static_cast<std::int16_t>(i), static_cast<std::int16_t>(n));
    if (w < 0) {
      if (n == 1) return 0;
      singly = true;
      continue;
    }
    total += w;
    i += n;
  }
  return total;
}

void RotatePointList(PointVH* points, std::int32_t count, const PointVH& centre, double angle) {
  const double c = std::cos(angle * kRadiansPerDegree), s = std::sin(angle * kRadiansPerDegree);
  for (std::int32_t i = 0; i < count; ++i) {
    const double dh = points[i].h - centre.h, dv = points[i].v - centre.v;
    points[i] = {centre.v + dh * s + dv * c, centre.h + dh * c - dv * s};
  }
}

void RotatedTextBox(double h, double v, double angle, double ascent, double descent, double width,
                    PointVH corners[4]) {
  corners[0] = {v - ascent, h};
  corners[1] = {v - ascent, h + width};
  corners[2] = {v + descent, h + width};
  corners[3] = {v + descent, h};
  RotatePointList(corners, 4, {v, h}, angle);
}

PointVH MapPointBetweenRects(const PointVH& p, const PixelRect& from, const PixelRect& to) {
  const double fh = from.maxSecond - from.minSecond, fv = from.maxFirst - from.minFirst;
  const double th = to.maxSecond - to.minSecond, tv = to.maxFirst - to.minFirst;
  return {(p.v - from.minFirst) / fv * tv + to.minFirst,
          (p.h - from.minSecond) / fh * th + to.minSecond};
}

PixelRect MapRectBetweenRects(const PixelRect& r, const PixelRect& from, const PixelRect& to) {
  const PointVH a = MapPointBetweenRects({r.minFirst, r.minSecond}, from, to);
  const PointVH b = MapPointBetweenRects({r.maxFirst, r.maxSecond}, from, to);
  return {a.v, a.h, b.v, b.h};
}

tb::RGBColor PackedRGBToColour(std::uint32_t packed) {
  return {static_cast<std::uint16_t>(((packed >> 16) & 0xFF) << 8),
          static_cast<std::uint16_t>(((packed >> 8) & 0xFF) << 8),
          static_cast<std::uint16_t>((packed & 0xFF) << 8)};
}

void TextBlockDrawHook(std::int16_t textOffset, std::int16_t drawLength, const void* textBuffer,
                       tb::TEHandle) {
  RotatedTextStateRecord& state = RotatedTextState;
  if (!state.context || drawLength <= 0) return;
  tb::ClipRect(&state.clip);
  tb::GrafPtr port = tb::GetQDPort();
  const tb::RGBColor colour =
      state.colourSource ? *state.colourSource : RunColour(port->rgbFgColor);
  tb::RGBForeColor(&colour);
  const tb::Point pen = port->pnLoc;
  const auto* text = static_cast<const std::uint8_t*>(textBuffer);
  const double s = double(state.numerator) / state.denominator;
  const double a = state.angle * kRadiansPerDegree;
  const double h = state.ho + std::cos(a) * s * pen.h - std::sin(a) * s * pen.v;
  const double v = state.vo + std::sin(a) * s * pen.h + std::cos(a) * s * pen.v;
  const std::int32_t width = TextWidthInChunks(text, textOffset, drawLength);
  std::int16_t length = drawLength;
  if (text[textOffset + length - 1] == 13) --length;
  ++state.runCount;
  if (length > 0)
    state.context->DrawRotatedText(h, v, static_cast<float>(state.angle), text, state.numerator,
                                   state.denominator, textOffset, length);
  tb::MoveTo(static_cast<std::int16_t>(pen.h + width), pen.v);
}

void TVQuickDraw::DrawTextBlock(double ho, double vo, double angle, tb::TEHandle record,
                                const tb::Rect& clip, std::int32_t numerator,
                                std::int32_t denominator, const tb::RGBColor* colourSource) {
  tb::TERec* te = tb::TERecOf(record);
  if (!te || denominator <= 0 || numerator <= 0) return;
  const tb::Rect savedDest = te->destRect, savedView = te->viewRect;
  tb::GrafPtr savedInPort = te->inPort;
  const std::int16_t dh = static_cast<std::int16_t>(-savedView.left);
  const std::int16_t dv = static_cast<std::int16_t>(-savedView.top);
  auto moveRects = [&](tb::TERec* r) {
    r->destRect = {static_cast<std::int16_t>(savedDest.top + dv),
                   static_cast<std::int16_t>(savedDest.left + dh),
                   static_cast<std::int16_t>(savedDest.bottom + dv),
                   static_cast<std::int16_t>(savedDest.right + dh)};
    r->viewRect = {0, 0, static_cast<std::int16_t>(savedView.bottom + dv),
                   static_cast<std::int16_t>(savedView.right + dh)};
  };
  const double s = double(numerator) / denominator;
  const double a = angle * kRadiansPerDegree;

  if (PictureRecordingFlag) {
    // Piece by piece, where the record's own layout puts them.
    moveRects(te);
    te->inPort = tb::GetQDPort();
    tb::CharsHandle textHandle = te->hText;
    const std::int16_t lines = te->nLines;
    for (std::int16_t line = 0; line < lines; ++line) {
      for (const tb::TELinePiece& piece : tb::TEGetLinePieces(line, record)) {
        tb::TextStyle style;
        std::int16_t lineHeight = 0, ascent = 0;
        tb::TEGetStyle(piece.offset, &style, &lineHeight, &ascent, record);
        tb::TextFont(style.tsFont);
        tb::TextFace(style.tsFace);
        tb::TextSize(style.tsSize);
        const tb::RGBColor colour = colourSource ? *colourSource : RunColour(style.tsColor);
        tb::RGBForeColor(&colour);
        const tb::Point at = tb::TEGetPoint(piece.offset, record);
        const double x = piece.h, y = at.v - lineHeight + ascent;
        const std::uint8_t* text = tb::Deref(textHandle);
        // A bracket read right to left on its own shows as its mirror.
        const std::vector<std::uint8_t> mirror =
            piece.rtl ? tb::MirroredCharacter(
                            style.tsFont, std::span(text + piece.offset,
                                                    static_cast<std::size_t>(piece.length)))
                      : std::vector<std::uint8_t>{};
        const double px = ho + std::cos(a) * s * x - std::sin(a) * s * y;
        const double py = vo + std::sin(a) * s * x + std::cos(a) * s * y;
        if (!mirror.empty())
          DrawRotatedText(px, py, static_cast<float>(angle), mirror.data(), numerator,
                          denominator, 0, static_cast<std::int16_t>(mirror.size()));
        else if (piece.length > 0)
          DrawRotatedText(px, py, static_cast<float>(angle), text, numerator, denominator,
                          piece.offset, piece.length);
      }
    }
    te = tb::TERecOf(record);
    te->destRect = savedDest;
    te->viewRect = savedView;
    te->inPort = savedInPort;
    return;
  }

  // The record lays itself out and hands each run to the hook.
  moveRects(te);
  te->inPort = tb::GetQDPort();
  const RotatedTextStateRecord savedState = RotatedTextState;
  RotatedTextState = {this,      ho,          vo,           angle, record, clip,
                      numerator, denominator, colourSource, {},    0};
  auto hook = reinterpret_cast<tb::UniversalProcPtr>(&TextBlockDrawHook);
  tb::TECustomHook(tb::intDrawHook, &hook, record);
  tb::RgnHandle savedClip = tb::NewRgn();
  tb::GetClip(savedClip);
  const tb::Rect view = tb::TERecOf(record)->viewRect;
  struct Restore {
    tb::TEHandle record;
    tb::UniversalProcPtr hook;
    tb::RgnHandle clip;
    tb::Rect dest, view;
    tb::GrafPtr inPort;
    RotatedTextStateRecord state;
    ~Restore() {
      tb::SetClip(clip);
      tb::DisposeRgn(clip);
      tb::TECustomHook(tb::intDrawHook, &hook, record);
      tb::TERec* r = tb::TERecOf(record);
      r->destRect = dest;
      r->viewRect = view;
      r->inPort = inPort;
      RotatedTextState = state;
    }
  } restore{record, hook, savedClip, savedDest, savedView, savedInPort, savedState};
  tb::TEUpdate(&view, record);
}

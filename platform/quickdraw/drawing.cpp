// Lines and shapes: each call goes through the current port's bottleneck
// procedures, or the standard ones.
#include "platform/quickdraw/drawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/raster.h"
#include "platform/quickdraw/regions.h"

namespace tb {
namespace {

// The pointer is dereferenced untested, so a port has to be current before any drawing call.
CGrafPort& Port() { return *GetQDPort(); }

// The member pointer names one slot of the port's table; a null table or an empty slot falls back
// to the standard procedure. The lookup is repeated at every call, so a table installed between
// two calls takes effect at the next one.
template <class P>
P Proc(P QDProcs::*member, P standard) {
  QDProcs* procs = Port().grafProcs;
  return procs && procs->*member ? procs->*member : standard;
}

void Rect_(GrafVerb verb, const Rect* r) { Proc(&QDProcs::rectProc, &StdRect)(verb, r); }
void Oval_(GrafVerb verb, const Rect* r) { Proc(&QDProcs::ovalProc, &StdOval)(verb, r); }
void RRect_(GrafVerb verb, const Rect* r, std::int16_t w, std::int16_t h) {
  Proc(&QDProcs::rRectProc, &StdRRect)(verb, r, w, h);
}
void Arc_(GrafVerb verb, const Rect* r, std::int16_t s, std::int16_t a) {
  Proc(&QDProcs::arcProc, &StdArc)(verb, r, s, a);
}
void Poly_(GrafVerb verb, PolyHandle p) { Proc(&QDProcs::polyProc, &StdPoly)(verb, p); }
void Rgn_(GrafVerb verb, RgnHandle r) { Proc(&QDProcs::rgnProc, &StdRgn)(verb, r); }

// Clears the pixel pattern too, or one left by an earlier FillC call would stay in the port beside
// the new pattern. The old handle is only dropped here, not disposed of.
void SetFill(const Pattern* pat) {
  Port().fillPat = *pat;
  Port().fillPixPat = kNoHandle;
}
// Stores the caller's handle itself, which the port still holds after the fill has returned.
// fillPat keeps its earlier value.
void SetFill(PixPatHandle pp) { Port().fillPixPat = pp; }

// The sum is formed as an int and then pinned, so 32000 + 1000 gives 32767 instead of wrapping to
// a negative coordinate.
std::int16_t Add16(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(std::clamp(a + b, -32768, 32767));
}

}  // namespace

void MoveTo(std::int16_t h, std::int16_t v) { Port().pnLoc = Point{v, h}; }

void Move(std::int16_t dh, std::int16_t dv) {
  Point& p = Port().pnLoc;
  p = Point{Add16(p.v, dv), Add16(p.h, dh)};
}

// The line procedure receives only the end point and has to find the start in pnLoc, so the pen
// may move only after it returns.
void LineTo(std::int16_t h, std::int16_t v) {
  Point to{v, h};
  Proc(&QDProcs::lineProc, &StdLine)(to);
  Port().pnLoc = to;
}

void LinesTo(const Point* points, std::int32_t count) {
  QDProcs* procs = Port().grafProcs;
  if (procs && procs->lineProc) {
    // A port's own line procedure sees every line by itself.
    for (std::int32_t i = 0; i < count; ++i) LineTo(points[i].h, points[i].v);
    return;
  }
  // pnLoc is not touched on this path: StdLines has to leave the pen on the last point itself. A
  // table whose lineProc is null also comes here.
  StdLines(points, count);
}

// p refers to the live pen location; both sums are worked out before LineTo changes it.
void Line(std::int16_t dh, std::int16_t dv) {
  const Point& p = Port().pnLoc;
  LineTo(Add16(p.h, dh), Add16(p.v, dv));
}

void FrameRect(const Rect* r) { Rect_(kFrame, r); }
void PaintRect(const Rect* r) { Rect_(kPaint, r); }
void EraseRect(const Rect* r) { Rect_(kErase, r); }
void InvertRect(const Rect* r) { Rect_(kInvert, r); }
// The procedures take a verb but no pattern, so the pattern must be in the port before the
// dispatch. The other Fill calls keep the same order.
void FillRect(const Rect* r, const Pattern* pat) {
  SetFill(pat);
  Rect_(kFill, r);
}
void FillCRect(const Rect* r, PixPatHandle pp) {
  SetFill(pp);
  Rect_(kFill, r);
}

void FrameOval(const Rect* r) { Oval_(kFrame, r); }
void PaintOval(const Rect* r) { Oval_(kPaint, r); }
void EraseOval(const Rect* r) { Oval_(kErase, r); }
void InvertOval(const Rect* r) { Oval_(kInvert, r); }
void FillOval(const Rect* r, const Pattern* pat) {
  SetFill(pat);
  Oval_(kFill, r);
}
void FillCOval(const Rect* r, PixPatHandle pp) {
  SetFill(pp);
  Oval_(kFill, r);
}

void FrameRoundRect(const Rect* r, std::int16_t w, std::int16_t h) { RRect_(kFrame, r, w, h); }
void PaintRoundRect(const Rect* r, std::int16_t w, std::int16_t h) { RRect_(kPaint, r, w, h); }
void EraseRoundRect(const Rect* r, std::int16_t w, std::int16_t h) { RRect_(kErase, r, w, h); }
void InvertRoundRect(const Rect* r, std::int16_t w, std::int16_t h) { RRect_(kInvert, r, w, h); }
void FillRoundRect(const Rect* r, std::int16_t w, std::int16_t h, const Pattern* pat) {
  SetFill(pat);
  RRect_(kFill, r, w, h);
}
void FillCRoundRect(const Rect* r, std::int16_t w, std::int16_t h, PixPatHandle pp) {
  SetFill(pp);
  RRect_(kFill, r, w, h);
}

void FrameArc(const Rect* r, std::int16_t s, std::int16_t a) { Arc_(kFrame, r, s, a); }
void PaintArc(const Rect* r, std::int16_t s, std::int16_t a) { Arc_(kPaint, r, s, a); }
void EraseArc(const Rect* r, std::int16_t s, std::int16_t a) { Arc_(kErase, r, s, a); }
void InvertArc(const Rect* r, std::int16_t s, std::int16_t a) { Arc_(kInvert, r, s, a); }
void FillArc(const Rect* r, std::int16_t s, std::int16_t a, const Pattern* pat) {
  SetFill(pat);
  Arc_(kFill, r, s, a);
}
void FillCArc(const Rect* r, std::int16_t s, std::int16_t a, PixPatHandle pp) {
  SetFill(pp);
  Arc_(kFill, r, s, a);
}

void FramePoly(PolyHandle p) { Poly_(kFrame, p); }
void PaintPoly(PolyHandle p) { Poly_(kPaint, p); }
void ErasePoly(PolyHandle p) { Poly_(kErase, p); }
void InvertPoly(PolyHandle p) { Poly_(kInvert, p); }
// The fill pattern is replaced even when the polygon turns out to draw nothing.
void FillPoly(PolyHandle p, const Pattern* pat) {
  SetFill(pat);
  Poly_(kFill, p);
}
void FillCPoly(PolyHandle p, PixPatHandle pp) {
  SetFill(pp);
  Poly_(kFill, p);
}

void FrameRgn(RgnHandle r) { Rgn_(kFrame, r); }
void PaintRgn(RgnHandle r) { Rgn_(kPaint, r); }
void EraseRgn(RgnHandle r) { Rgn_(kErase, r); }
void InvertRgn(RgnHandle r) { Rgn_(kInvert, r); }
void FillRgn(RgnHandle r, const Pattern* pat) {
  SetFill(pat);
  Rgn_(kFill, r);
}
void FillCRgn(RgnHandle r, PixPatHandle pp) {
  SetFill(pp);
  Rgn_(kFill, r);
}

// Works on r cut down to what the port can draw. That area splits into the part that receives
// shifted pixels and the rest, which is painted with the background.
void ScrollRect(const Rect* r, std::int16_t dh, std::int16_t dv, RgnHandle updateRgn) {
  CGrafPort& port = Port();
  auto* pmp = DerefAs<PixMap>(port.portPixMap);
  std::uint8_t* base = pmp ? UsablePixels(*pmp) : nullptr;
  RegionShape area = RegionShape::Combine(RegionShape::FromRect(*r), PortDrawableShape(port),
                                          RegionShape::Op::kSect);
  // Intersecting the shifted area with itself unshifted keeps both the source and the target of
  // each pixel inside the area. With columns 0 to 100 and dh = 10, moved is 10 to 100 and 0 to 10
  // is uncovered. A shift as large as the area leaves moved empty, and everything is erased.
  RegionShape moved = RegionShape::Combine(area.Offset(dh, dv), area, RegionShape::Op::kSect);
  if (base && !moved.Empty()) {
    const PixMap pm = *pmp;
    // Read every source pixel before writing any.
    std::vector<std::uint32_t> values;
    // xs holds left and right edges in pairs, right exclusive. The target (x, y) takes its value
    // from (x - dh, y - dv), and subtracting the bounds' corner turns local coordinates into pixel
    // indexes.
    for (const auto& band : moved.Bands())
      for (std::int32_t y = band.top; y < band.bottom; ++y)
        for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2)
          for (std::int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x)
            values.push_back(
                ReadPixelValue(pm, base, x - dh - pm.bounds.left, y - dv - pm.bounds.top));
    // k counts through the values in the order they were read, so these loops must visit the
    // pixels exactly as the ones above do.
    std::size_t k = 0;
    for (const auto& band : moved.Bands())
      for (std::int32_t y = band.top; y < band.bottom; ++y)
        for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2)
          for (std::int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x)
            WritePixelValue(pm, base, x - pm.bounds.left, y - pm.bounds.top, values[k++]);
  }
  // Without usable pixels nothing was copied, yet the uncovered part is still worked out, painted
  // and reported.
  RegionShape uncovered = RegionShape::Combine(area, moved, RegionShape::Op::kDiff);
  PaintShape(port, uncovered, {port.bkPat, port.bkPixPat}, patCopy);
  // The result of storing the region becomes the QuickDraw error; with a null updateRgn this step
  // leaves the error alone.
  if (updateRgn) SetQDError(uncovered.ToHandle(updateRgn));
}

// The colour is reset first, so a port without usable pixels or a point outside the pixel map
// answers a default RGBColor. Only the map's bounds are tested here, not the visible or clip
// region.
void GetCPixel(std::int16_t h, std::int16_t v, RGBColor* c) {
  CGrafPort& port = Port();
  auto* pm = DerefAs<PixMap>(port.portPixMap);
  std::uint8_t* base = pm ? UsablePixels(*pm) : nullptr;
  *c = RGBColor{};
  if (!base) return;
  // Local coordinates become offsets from the map's corner: with bounds.left = -20, h = 5 is
  // column 25.
  std::int32_t x = h - pm->bounds.left, y = v - pm->bounds.top;
  if (x < 0 || y < 0 || x >= pm->bounds.right - pm->bounds.left ||
      y >= pm->bounds.bottom - pm->bounds.top)
    return;
  *c = PixelValue2Color(*pm, ReadPixelValue(*pm, base, x, y));
}

// A black pattern paints in the foreground colour, so the port's colour is borrowed for one 1 x 1
// rectangle and must be put back before returning.
void SetCPixel(std::int16_t h, std::int16_t v, const RGBColor* c) {
  CGrafPort& port = Port();
  RGBColor saved = port.rgbFgColor;
  port.rgbFgColor = *c;
  PaintShape(port, RegionShape::FromRect(h, v, h + 1, v + 1), {kBlackPat, kNoHandle}, patCopy);
  port.rgbFgColor = saved;
}

}  // namespace tb

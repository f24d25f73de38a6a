// The standard bottleneck procedures for lines and shapes.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/quickdraw/copybits_internal.h"
#include "platform/quickdraw/direct_paint.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/raster.h"
#include "platform/quickdraw/recording.h"
#include "platform/quickdraw/scan_convert.h"

namespace tb {
namespace {

// Zero still counts as visible. The procedures below record into pictures and outlines before they
// ask this, so a hidden pen stops the painting but not the recording.
bool Drawing(const CGrafPort& port) { return port.pnVis >= 0; }

PaintSource PenSource(const CGrafPort& p) { return {p.pnPat, p.pnPixPat}; }

// What a verb paints with, and in which mode.
void VerbSource(const CGrafPort& port, GrafVerb verb, PaintSource* src, std::int16_t* mode) {
  // There is no default case: a verb outside these five leaves both outputs as the caller set
  // them.
  switch (verb) {
    case kFrame:
    case kPaint:
      *src = PenSource(port);
      *mode = port.pnMode;
      return;
    case kErase:
      *src = {port.bkPat, port.bkPixPat};
      *mode = patCopy;
      return;
    case kInvert:
      *src = {kBlackPat, kNoHandle};
      *mode = patXor;
      return;
    case kFill:
      *src = {port.fillPat, port.fillPixPat};
      *mode = patCopy;
      return;
  }
}

bool PenDraws(const CGrafPort& port) { return port.pnSize.h > 0 && port.pnSize.v > 0; }

// Paints a shape by verb. `frame` is the shape's frame (only for kFrame).
void DrawVerb(CGrafPort& port, GrafVerb verb, const RegionShape& filled, const RegionShape& frame) {
  if (!Drawing(port)) return;
  // A pen without width or height draws no frame.
  if (verb == kFrame && !PenDraws(port)) return;
  PaintSource src;
  std::int16_t mode = patCopy;
  VerbSource(port, verb, &src, &mode);
  PaintShape(port, verb == kFrame ? frame : filled, src, mode);
}

// The rows [top, bottom) the port may draw into; empty when none.
void DrawableRows(CGrafPort& port, std::int32_t* top, std::int32_t* bottom) {
  RegionShape area = PortDrawableShape(port);
  std::int32_t l, r;
  *top = *bottom = 0;
  // When nothing is drawable both stay 0, an empty range for which the row builders return no
  // pixels.
  if (!area.Empty()) area.Bounds(&l, top, &r, bottom);
}

// The hole of a frame: with a pen of 2 by 1, a rect (0,0)-(10,10) becomes left 2, top 1, right 8,
// bottom 9.
Rect Inset(const Rect& r, const CGrafPort& p) {
  Rect in = r;
  InsetRect(&in, p.pnSize.h, p.pnSize.v);
  return in;
}

// The points of a well-formed polygon; empty for a damaged one.
std::vector<Point> PolyPoints(PolyHandle poly) {
  std::int32_t n = PolyPointCount(poly);
  std::vector<Point> pts;
  if (n <= 0) return pts;
  pts.resize(static_cast<std::size_t>(n));
  // Copied out of the relocatable block, so the points stay usable if it moves during later calls.
  std::memcpy(pts.data(), Deref(poly) + kPolygonHeaderSize, 4 * static_cast<std::size_t>(n));
  return pts;
}

}  // namespace

// Draws from pnLoc to newPt but does not advance pnLoc itself; whoever draws a chain must do that
// between calls, as StdLines does.
void StdLine(Point newPt) {
  CGrafPort& port = *GetQDPort();
  Point from = port.pnLoc;
  // Lines that only outline a polygon or region being built stay out of an
  // open picture; the finished shape is recorded when it is drawn.
  if (port.picSave && !port.polySave && !port.rgnSave) port.picSave->RecordLine(port, from, newPt);
  // These come before the visibility test because a region or polygon being built needs its lines
  // even when the pen is hidden.
  RecordRegionEdge(port, from, newPt);
  RecordPolyLine(port, from, newPt);
  if (!Drawing(port) || !PenDraws(port)) return;
  const std::int32_t w = port.pnSize.h, h = port.pnSize.v;
  DirectPainter direct(port, PenSource(port), port.pnMode);
  if (direct.Ready()) {
    if (w == 1 && h == 1) {
      direct.ThinLine(from, newPt);
    } else {
      PenLineRows(from, newPt, w, h, direct.ClipTop(), direct.ClipBottom(),
                  [&](std::int32_t y, std::int32_t l, std::int32_t r) { direct.Span(y, l, r); });
    }
    return;
  }
  // Only the rows the port can show are built.
  std::int32_t top, bottom;
  DrawableRows(port, &top, &bottom);
  PaintShape(port, PenLineShape(from, newPt, w, h, top, bottom), PenSource(port), port.pnMode);
}

// Draws a chain that starts at pnLoc: with the pen at A, points B and C give the lines A to B and
// B to C. The pen ends at the last point on either path, and a count of 0 or less leaves it where
// it was.
void StdLines(const Point* points, std::int32_t count) {
  if (count <= 0) return;
  CGrafPort& port = *GetQDPort();
  // Lines recorded into a picture, polygon or region, thick or hidden pens
  // and ports the direct painting cannot take go line by line.
  const bool oneByOne = port.picSave || port.polySave || port.rgnSave || !Drawing(port) ||
                        port.pnSize.h != 1 || port.pnSize.v != 1;
  std::optional<DirectPainter> direct;
  if (!oneByOne) direct.emplace(port, PenSource(port), port.pnMode);
  if (!direct || !direct->Ready()) {
    for (std::int32_t i = 0; i < count; ++i) {
      StdLine(points[i]);
      // StdLine reads its start from pnLoc, so it has to move before the next line.
      port.pnLoc = points[i];
    }
    return;
  }
  direct->ThinLines(port.pnLoc, points, count);
  port.pnLoc = points[count - 1];
}

namespace {

// A rectangle by verb, painted directly; false when the region path must
// paint it.
bool DirectRect(CGrafPort& port, GrafVerb verb, const Rect& r) {
  PaintSource src;
  std::int16_t mode = patCopy;
  VerbSource(port, verb, &src, &mode);
  DirectPainter direct(port, src, mode);
  // False is returned only here; true means that the rect is dealt with, even if no pixel was
  // painted, and the caller stops there.
  if (!direct.Ready()) return false;
  if (verb == kFrame && !PenDraws(port)) return true;
  const std::int32_t top = std::max<std::int32_t>(r.top, direct.ClipTop());
  const std::int32_t bottom = std::min<std::int32_t>(r.bottom, direct.ClipBottom());
  if (r.right <= r.left) return true;
  Rect in = Inset(r, port);
  // A pen too large for the rect leaves no hole: a 10 by 4 rect with a 2 by 2 pen insets to height
  // 0 and is painted solid.
  const bool hollow = verb == kFrame && in.right > in.left && in.bottom > in.top;
  for (std::int32_t y = top; y < bottom; ++y) {
    // In a (0,0)-(10,10) frame with a 2 by 1 pen, rows 0 and 9 are full width and rows 1 to 8 get
    // the strips [0, 2) and [8, 10).
    if (hollow && y >= in.top && y < in.bottom) {
      direct.Span(y, r.left, in.left);
      direct.Span(y, in.right, r.right);
    } else {
      direct.Span(y, r.left, r.right);
    }
  }
  return true;
}

}  // namespace

void StdRect(GrafVerb verb, const Rect* r) {
  CGrafPort& port = *GetQDPort();
  if (port.picSave) port.picSave->RecordRect(port, verb, *r);
  // Framing while a region is being recorded skips these early exits, since the outline must reach
  // RecordOutlineShape below even with a hidden pen.
  if (verb != kFrame || !port.rgnSave) {
    if (!Drawing(port)) return;
    if (DirectRect(port, verb, *r)) return;
  }
  RegionShape shape = RegionShape::FromRect(*r);
  if (verb == kFrame) RecordOutlineShape(port, shape);
  RegionShape frame;
  if (verb == kFrame) frame = FrameOf(shape, RegionShape::FromRect(Inset(*r, port)));
  DrawVerb(port, verb, shape, frame);
}

void StdRRect(GrafVerb verb, const Rect* r, std::int16_t ovalWidth, std::int16_t ovalHeight) {
  CGrafPort& port = *GetQDPort();
  if (port.picSave) port.picSave->RecordRRect(port, verb, *r, ovalWidth, ovalHeight);
  RegionShape shape = RoundRectShape(*r, ovalWidth, ovalHeight);
  if (verb == kFrame) RecordOutlineShape(port, shape);
  RegionShape frame;
  // The inner corners shrink by the pen on both sides: an oval width of 16 with a 3 wide pen gives
  // 10. A width of 4 gives -2, which RoundRectShape clamps to 0, so the inner corners are square.
  if (verb == kFrame)
    frame = FrameOf(shape, RoundRectShape(Inset(*r, port), ovalWidth - 2 * port.pnSize.h,
                                          ovalHeight - 2 * port.pnSize.v));
  DrawVerb(port, verb, shape, frame);
}

void StdOval(GrafVerb verb, const Rect* r) {
  CGrafPort& port = *GetQDPort();
  if (port.picSave) port.picSave->RecordOval(port, verb, *r);
  RegionShape shape = OvalShape(*r);
  if (verb == kFrame) RecordOutlineShape(port, shape);
  RegionShape frame;
  if (verb == kFrame) frame = FrameOf(shape, OvalShape(Inset(*r, port)));
  DrawVerb(port, verb, shape, frame);
}

void StdArc(GrafVerb verb, const Rect* r, std::int16_t startAngle, std::int16_t arcAngle) {
  CGrafPort& port = *GetQDPort();
  if (port.picSave) port.picSave->RecordArc(port, verb, *r, startAngle, arcAngle);
  // No outline is recorded for an arc, so with a hidden pen nothing is left to do.
  if (!Drawing(port)) return;
  // The wedge is worked out pixel by pixel, so only the part of the oval the
  // port can show is looked at.
  std::int32_t top, bottom, left, right;
  RegionShape area = PortDrawableShape(port);
  if (area.Empty()) return;
  area.Bounds(&left, &top, &right, &bottom);
  RegionShape oval = RegionShape::Combine(
      OvalShape(*r), RegionShape::FromRect(left, top, right, bottom), RegionShape::Op::kSect);
  // Angles are taken in the whole *r, not the cut oval, so clipping does not turn or shift the
  // wedge.
  RegionShape shape = WedgeOf(oval, *r, startAngle, arcAngle);
  RegionShape frame;
  // The wedge is cut from the ring, so only the curved part is framed, without lines to the
  // centre.
  if (verb == kFrame)
    frame = WedgeOf(FrameOf(oval, OvalShape(Inset(*r, port))), *r, startAngle, arcAngle);
  DrawVerb(port, verb, shape, frame);
}

void StdPoly(GrafVerb verb, PolyHandle poly) {
  CGrafPort& port = *GetQDPort();
  std::vector<Point> pts = PolyPoints(poly);
  if (pts.empty()) {
    // A negative count marks a damaged polygon; one without points is no error and draws nothing.
    SetQDError(PolyPointCount(poly) < 0 ? kParamErr : kNoErr);
    return;
  }
  if (port.picSave) port.picSave->RecordPoly(port, verb, poly);
  if (verb == kFrame)
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) RecordRegionEdge(port, pts[i], pts[i + 1]);
  if (!Drawing(port) || (verb == kFrame && !PenDraws(port))) return;
  PaintSource src;
  std::int16_t mode = patCopy;
  VerbSource(port, verb, &src, &mode);
  DirectPainter direct(port, src, mode);
  std::int32_t top, bottom;
  if (direct.Ready()) {
    top = direct.ClipTop();
    bottom = direct.ClipBottom();
  } else {
    DrawableRows(port, &top, &bottom);
  }
  if (verb == kFrame) {
    // The outline as lines from point to point, as drawn with the pen, built
    // in one sweep over the rows that can show.
    std::vector<std::vector<std::int32_t>> rows;
    PenPolylineRows(pts, port.pnSize.h, port.pnSize.v, top, bottom, rows);
    if (direct.Ready()) {
      for (std::size_t i = 0; i < rows.size(); ++i)
        direct.Spans(top + static_cast<std::int32_t>(i), rows[i]);
    } else {
      PaintShape(port, RegionShape::FromRows(top, rows), src, mode);
    }
    return;
  }
  std::vector<Edge> edges;
  edges.reserve(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point& a = pts[i];
    // The modulus closes the outline: three points give edges 0-1, 1-2 and 2-0. If the last point
    // repeats the first, the closing edge has no height and EdgeRows skips it.
    const Point& b = pts[(i + 1) % pts.size()];
    edges.push_back({a.h, a.v, b.h, b.v});
  }
  if (direct.Ready()) {
    direct.EvenOddFill(edges);
  } else {
    PaintShape(port, EdgesShape(edges, top, bottom), src, mode);
  }
}

void StdRgn(GrafVerb verb, RgnHandle rgn) {
  CGrafPort& port = *GetQDPort();
  // Read before recording, so a damaged region reaches neither the picture nor the port.
  auto shape = RegionShape::FromHandle(rgn);
  if (!shape) {
    SetQDError(kParamErr);
    return;
  }
  if (port.picSave) port.picSave->RecordRgn(port, verb, rgn);
  if (verb == kFrame) RecordOutlineShape(port, *shape);
  RegionShape frame;
  if (verb == kFrame) frame = FrameOf(*shape, shape->Inset(port.pnSize.h, port.pnSize.v));
  DrawVerb(port, verb, *shape, frame);
}

void StdBits(BitsRef srcBits, const Rect* srcRect, const Rect* dstRect, std::int16_t mode,
             RgnHandle maskRgn) {
  CGrafPort& port = *GetQDPort();
  if (port.picSave) port.picSave->RecordBits(port, srcBits, *srcRect, *dstRect, mode, maskRgn);
  if (!Drawing(port)) return;
  auto* dst = DerefAs<PixMap>(port.portPixMap);
  if (!dst) return;
  // The direct copy is tried only without a mask; when it declines, the general path below does
  // the copy.
  if (!maskRgn && CopyPixelsDirect(srcBits, *srcRect, *dstRect, mode, port)) return;
  RegionShape clip = PortDrawableShape(port);
  if (maskRgn) {
    auto m = RegionShape::FromHandle(maskRgn);
    if (!m) {
      SetQDError(kParamErr);
      return;
    }
    clip = RegionShape::Combine(clip, *m, RegionShape::Op::kSect);
  }
  CopyPixels(srcBits, *dst, *srcRect, *dstRect, mode, &clip, &port);
}

void StdComment(std::int16_t kind, std::int16_t dataSize, Handle dataHandle) {
  CGrafPort& port = *GetQDPort();
  // Without an open picture the comment is dropped; nothing is painted either way.
  if (port.picSave) port.picSave->RecordComment(port, kind, dataSize, dataHandle);
}

// The entries are matched by position. StdRect and StdOval have the same signature, so swapping
// them would still compile and draw the wrong shape.
void SetStdCProcs(QDProcs* procs) {
  *procs = QDProcs{&StdText, &StdLine, &StdRect,    &StdRRect,  &StdOval,   &StdArc,   &StdPoly,
                   &StdRgn,  &StdBits, &StdComment, &StdTxMeas, &StdGetPic, &StdPutPic};
}

}  // namespace tb

// The standard bottleneck procedures for lines and shapes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/quickdraw/copybits_internal.h"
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

bool Drawing(const CGrafPort& port) { return port.pnVis >= 0; }

PaintSource PenSource(const CGrafPort& p) { return {p.pnPat, p.pnPixPat}; }

// Paints a shape by verb. `frame` is the shape's frame (only for kFrame).
void DrawVerb(CGrafPort& port, GrafVerb verb, const RegionShape& filled, const RegionShape& frame) {
  if (!Drawing(port)) return;
  switch (verb) {
    case kFrame:
      // A pen without width or height draws no frame.
      if (port.pnSize.h > 0 && port.pnSize.v > 0)
        PaintShape(port, frame, PenSource(port), port.pnMode);
      break;
    case kPaint:
      PaintShape(port, filled, PenSource(port), port.pnMode);
      break;
    case kErase:
      PaintShape(port, filled, {port.bkPat, port.bkPixPat}, patCopy);
      break;
    case kInvert:
      PaintShape(port, filled, {kBlackPat, kNoHandle}, patXor);
      break;
    case kFill:
      PaintShape(port, filled, {port.fillPat, port.fillPixPat}, patCopy);
      break;
  }
}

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
  std::memcpy(pts.data(), Deref(poly) + kPolygonHeaderSize, 4 * static_cast<std::size_t>(n));
  return pts;
}

}  // namespace

void StdLine(Point newPt) {
  CGrafPort& port = *GetQDPort();
  Point from = port.pnLoc;
  // Lines that only outline a polygon or region being built stay out of an
  // open picture; the finished shape is recorded when it is drawn.
  if (port.picSave && !port.polySave && !port.rgnSave) port.picSave->RecordLine(port, from, newPt);
  RecordRegionEdge(port, from, newPt);
  RecordPolyLine(port, from, newPt);
  if (!Drawing(port)) return;
  PaintShape(port, PenLineShape(from, newPt, port.pnSize.h, port.pnSize.v), PenSource(port),
             port.pnMode);
}

void StdRect(GrafVerb verb, const Rect* r) {
  CGrafPort& port = *GetQDPort();
  if (port.picSave) port.picSave->RecordRect(port, verb, *r);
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
  RegionShape oval = OvalShape(*r);
  RegionShape shape = WedgeOf(oval, *r, startAngle, arcAngle);
  RegionShape frame;
  if (verb == kFrame)
    frame = WedgeOf(FrameOf(oval, OvalShape(Inset(*r, port))), *r, startAngle, arcAngle);
  DrawVerb(port, verb, shape, frame);
}

void StdPoly(GrafVerb verb, PolyHandle poly) {
  CGrafPort& port = *GetQDPort();
  std::vector<Point> pts = PolyPoints(poly);
  if (pts.empty()) {
    SetQDError(PolyPointCount(poly) < 0 ? kParamErr : kNoErr);
    return;
  }
  if (port.picSave) port.picSave->RecordPoly(port, verb, poly);
  if (verb == kFrame) {
    // The outline as lines from point to point, as drawn with the pen.
    RegionShape lines;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      RecordRegionEdge(port, pts[i], pts[i + 1]);
      lines = RegionShape::Combine(lines,
                                   PenLineShape(pts[i], pts[i + 1], port.pnSize.h, port.pnSize.v),
                                   RegionShape::Op::kUnion);
    }
    if (pts.size() == 1) lines = PenLineShape(pts[0], pts[0], port.pnSize.h, port.pnSize.v);
    DrawVerb(port, verb, {}, lines);
    return;
  }
  std::vector<Edge> edges;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % pts.size()];
    edges.push_back({a.h, a.v, b.h, b.v});
  }
  DrawVerb(port, verb, EdgesShape(edges), {});
}

void StdRgn(GrafVerb verb, RgnHandle rgn) {
  CGrafPort& port = *GetQDPort();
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
  if (port.picSave) port.picSave->RecordComment(port, kind, dataSize, dataHandle);
}

void SetStdCProcs(QDProcs* procs) {
  *procs = QDProcs{&StdText, &StdLine, &StdRect,    &StdRRect,  &StdOval,   &StdArc,   &StdPoly,
                   &StdRgn,  &StdBits, &StdComment, &StdTxMeas, &StdGetPic, &StdPutPic};
}

}  // namespace tb

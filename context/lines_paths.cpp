// Strokes: segments, segments with heads, point lists as polylines or
// polygons, rectangles and the selection-handle mark. Every stroke honours
// the pen offset factor, the clip and the dash pattern.
#include <cmath>
#include <optional>

#include "context/drawing_context.h"
#include "context/two_point_path.h"
#include "context/whole_pixels.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"

namespace {

// The sideways shift of a segment: k (-dv, dh) in (h, v) with
// k = factor x half width / length; none for a segment without length.
PointVH SegmentOffset(const PointVH& a, const PointVH& b, double halfWidth, double factor) {
  const double dh = b.h - a.h, dv = b.v - a.v;
  const double len = std::sqrt(dh * dh + dv * dv);
  if (!(len > 0)) return {0, 0};
  const double k = factor * halfWidth / len;
  return {k * dh, -k * dv};
}

bool SamePoint(const PointVH& a, const PointVH& b) { return a.v == b.v && a.h == b.h; }

}  // namespace

void TVQuickDraw::DrawLine(double ha, double va, double hb, double vb) {
  if (ha == hb && va == vb) return;
  PointVH a{va, ha}, b{vb, hb};
  if (penOffsetFactor * halfWidth != 0) {
    const PointVH off = SegmentOffset(a, b, halfWidth, penOffsetFactor);
    a = {a.v + off.v, a.h + off.h};
    b = {b.v + off.v, b.h + off.h};
  }
  if (!ClipSegment(a, b, clipRect, clipPolygon)) return;
  DrawDashedSegment(a.h, a.v, b.h, b.v);
}

void TVQuickDraw::DrawSegmentWithHeads(double ha, double va, double hb, double vb) {
  DrawLine(ha, va, hb, vb);
  if (!(std::hypot(hb - ha, vb - va) > 0.001)) return;
  const PointVH a{va, ha}, b{vb, hb};
  DrawHeadsOfOpenPath(a, b, a, b);
}

// Heads at p0 (neighbour p1) and at q0 (neighbour q1), both drawn forward.
void TVQuickDraw::DrawHeadsOfOpenPath(const PointVH& p0, const PointVH& p1, const PointVH& q1,
                                      const PointVH& q0) {
  LineHeadGeometry head;
  if (BuildLineHead(startHead, p0, p1, &head)) DrawLineHead(head, true, p0);
  if (BuildLineHead(endHead, q0, q1, &head)) DrawLineHead(head, true, q0);
}

void TVQuickDraw::DrawPath(ScratchPointList* list, std::int16_t fillIndex) {
  if (fillIndex == 0)
    FramePath(list);
  else
    FillPath(list, nullptr, fillIndex);
}

void OffsetJoint(const ScratchPointList* list, std::int32_t a, std::int32_t b, std::int32_t c,
                 std::int32_t d, double halfWidth, double factor) {
  const PointVH* p = list->Points();
  const bool firstDegenerate = SamePoint(p[a], p[b]);
  const bool secondDegenerate = SamePoint(p[c], p[d]);
  if (firstDegenerate) {
    if (!secondDegenerate) {
      const PointVH o = SegmentOffset(p[c], p[d], halfWidth, factor);
      AddPointToList(p[c].h + o.h, p[c].v + o.v);
    }
    return;
  }
  const PointVH o1 = SegmentOffset(p[a], p[b], halfWidth, factor);
  if (secondDegenerate) {
    AddPointToList(p[b].h + o1.h, p[b].v + o1.v);
    return;
  }
  const PointVH o2 = SegmentOffset(p[c], p[d], halfWidth, factor);
  const float d1h = float(p[b].h - p[a].h), d1v = float(p[b].v - p[a].v);
  const float d2h = float(p[d].h - p[c].h), d2v = float(p[d].v - p[c].v);
  const float cross = d1h * d2v - d1v * d2h;
  const float sine =
      std::fabs(cross) / (std::sqrt(d1h * d1h + d1v * d1v) * std::sqrt(d2h * d2h + d2v * d2v));
  if (sine > 0.7f) {
    // A sharp bend: a bevel of the two shifted ends.
    AddPointToList(p[b].h + o1.h, p[b].v + o1.v);
    AddPointToList(p[c].h + o2.h, p[c].v + o2.v);
    return;
  }
  // A gentle bend: the mitre point where the two shifted lines meet.
  const double e1h = p[b].h - p[a].h, e1v = p[b].v - p[a].v;
  const double e2h = p[d].h - p[c].h, e2v = p[d].v - p[c].v;
  const double crossD = e1h * e2v - e1v * e2h;
  if (WholePixel32(crossD) == 0) {
    AddPointToList(p[b].h + o1.h, p[b].v + o1.v);
    return;
  }
  const double s1h = p[a].h + o1.h, s1v = p[a].v + o1.v;
  const double s2h = p[c].h + o2.h, s2v = p[c].v + o2.v;
  const double t = ((s2h - s1h) * e2v - (s2v - s1v) * e2h) / crossD;
  AddPointToList(s1h + t * e1h, s1v + t * e1v);
}

void TVQuickDraw::FramePath(ScratchPointList* list) {
  if (!ClipPolygonInPlace(this, list)) return;
  tb::PenSize(penWidth, penWidth);
  ScratchPointList* path = list;
  std::optional<PointListScope> offsetList;
  const double shift = double(penOffsetFactor) * halfWidth;
  if (shift != 0) {
    offsetList.emplace();
    path = offsetList->get();
    const PointVH* p = list->Points();
    const std::int32_t n = list->count;
    double factor = penOffsetFactor;
    if (n == 2) {
      if (!SamePoint(p[0], p[1])) {
        const PointVH o = SegmentOffset(p[0], p[1], halfWidth, factor);
        AddPointToList(p[0].h + o.h, p[0].v + o.v);
        AddPointToList(p[1].h + o.h, p[1].v + o.v);
      } else {
        AddPointToList(p[0].h, p[0].v);
        AddPointToList(p[1].h, p[1].v);
      }
    } else if (list->Closed()) {
      // A positive factor always shifts to the inside.
      if (SignedArea(list) > 0) factor = -factor;
      OffsetJoint(list, n - 2, n - 1, 0, 1, halfWidth, factor);
      for (std::int32_t j = 1; j <= n - 2; ++j)
        OffsetJoint(list, j - 1, j, j, j + 1, halfWidth, factor);
      OffsetJoint(list, n - 2, n - 1, 0, 1, halfWidth, factor);
    } else {
      const PointVH o0 = SegmentOffset(p[0], p[1], halfWidth, factor);
      AddPointToList(p[0].h + o0.h, p[0].v + o0.v);
      for (std::int32_t j = 1; j <= n - 2; ++j)
        OffsetJoint(list, j - 1, j, j, j + 1, halfWidth, factor);
      const PointVH o1 = SegmentOffset(p[n - 2], p[n - 1], halfWidth, factor);
      AddPointToList(p[n - 1].h + o1.h, p[n - 1].v + o1.v);
    }
    ComputeBounds(path);
  }
  const PointVH* q = path->Points();
  if (dashCount != 0) {
    for (std::int32_t i = 1; i < path->count; ++i)
      DrawDashedSegment(q[i - 1].h, q[i - 1].v, q[i].h, q[i].v);
  } else if (path->count > 0) {
    MovePixelPen(q[0].h - halfWidth, q[0].v - halfWidth);
    StrokePixelPath(q + 1, path->count - 1);
  }
}

// LinePixelPen to each point in turn, the visible runs of segments handed to
// the port whole, so that a run is set up once rather than per segment.
void TVQuickDraw::StrokePixelPath(const PointVH* q, std::int32_t count) {
  constexpr std::int32_t kRun = 64;
  tb::Point run[kRun];
  std::int32_t inRun = 0;
  bool moved = false;  // the port's pen stands where the run starts
  for (std::int32_t i = 0; i < count; ++i) {
    const tb::Point to{WholePixel(q[i].v - halfWidth), WholePixel(q[i].h - halfWidth)};
    if (clipEdgesHidden && StrokeAlongHiddenClipEdge(pixelPen, to)) {
      moved = false;
    } else {
      if (!moved || inRun == kRun) {
        if (inRun > 0) tb::LinesTo(run, inRun);
        inRun = 0;
        if (!moved) tb::MoveTo(pixelPen.h, pixelPen.v);
        moved = true;
      }
      run[inRun++] = to;
    }
    pixelPen = to;
  }
  tb::LinesTo(run, inRun);
}

void TVQuickDraw::DrawPolylineWithHeads(ScratchPointList* list, std::int16_t fillIndex) {
  const std::int32_t n = list->count;
  if (n < 2) return;
  const double* b = list->bounds;
  if (b[0] > clipRect.bottom || b[2] < clipRect.top || b[1] > clipRect.right ||
      b[3] < clipRect.left)
    return;
  const PointVH* p = list->Points();
  const bool open = !SamePoint(p[0], p[n - 1]);
  const PointVH p0 = p[0], p1 = p[1], q1 = p[n - 2], q0 = p[n - 1];
  DrawPath(list, fillIndex);
  if (fillIndex == 0 && open) DrawHeadsOfOpenPath(p0, p1, q1, q0);
}

void DrawTwoPointPath(TVQuickDraw& context, ScratchPointList* list, const PointVH& a,
                      const PointVH& b) {
  PointVH* p = list->Points();
  p[0] = a;
  p[1] = b;
  list->count = 2;
  const tb::Rect& clip = context.clipRect;
  const double left = clip.left, right = clip.right, top = clip.top, bottom = clip.bottom;
  auto inside = [&](const PointVH& q) {
    return q.h > left && q.h < right && q.v > top && q.v < bottom;
  };
  // What FramePath does when the clip leaves the list as it is and the
  // stroke is neither shifted nor dashed nor along hidden clip edges, and
  // no head is drawn (heads of index 0 are none).
  const bool byPolygon = context.clipPolygon && context.clipPolygon->count >= 5;
  if (byPolygon || double(context.penOffsetFactor) * context.halfWidth != 0 ||
      context.dashCount != 0 || context.clipEdgesHidden || context.startHead != 0 ||
      context.endHead != 0 || !inside(a) || !inside(b)) {
    ComputeBounds(list);
    context.DrawPolylineWithHeads(list, 0);
    return;
  }
  const PolygonBufferScope buffer;
  tb::PenSize(context.penWidth, context.penWidth);
  context.MovePixelPen(a.h - context.halfWidth, a.v - context.halfWidth);
  const tb::Point to{WholePixel(b.v - context.halfWidth), WholePixel(b.h - context.halfWidth)};
  tb::MoveTo(context.pixelPen.h, context.pixelPen.v);
  tb::LinesTo(&to, 1);
  context.pixelPen = to;
}

void TVQuickDraw::DrawRectPath(const PixelRect& r, std::int16_t fillIndex) {
  if (fillIndex != 0 && (colourByWeight || !fillsEnabled)) return;
  const double top = r.minFirst, left = r.minSecond, bottom = r.maxFirst, right = r.maxSecond;
  if (top == bottom || left == right) {
    DrawLine(left, top, right, bottom);
    return;
  }
  PointListScope list;
  AddPointToList(left, top);
  AddPointToList(right, top);
  AddPointToList(right, bottom);
  AddPointToList(left, bottom);
  AddPointToList(left, top);
  PointListBounds();
  DrawPolylineWithHeads(list.get(), fillIndex);
}

// Clipping in double precision against the clip rectangle or the four-edge
// clip polygon, before anything reaches the toolbox's 16-bit coordinates.
#include <algorithm>
#include <cmath>

#include "context/drawing_context.h"
#include "core/layout.h"
#include "core/plane_geometry.h"

namespace {

// One clip edge: a side of the rectangle or an edge of the polygon.
struct ClipEdge {
  bool polygon = false;
  int side = 0;           // rectangle: 0 left, 1 right, 2 top, 3 bottom
  double at = 0;          // the side's coordinate
  PointVH e0, e1;         // polygon edge
  double uv = 0, uh = 0;  // its unit direction

  bool Inside(const PointVH& p) const {
    if (polygon) return uv * (p.h - e0.h) - uh * (p.v - e0.v) > 0;
    switch (side) {
      case 0:
        return p.h > at;
      case 1:
        return p.h < at;
      case 2:
        return p.v > at;
      default:
        return p.v < at;
    }
  }

  // Where segment p q crosses the edge's line (p and q on different sides).
  PointVH Crossing(const PointVH& p, const PointVH& q) const {
    if (polygon) {
      RealPair x;
      double s = 0;
      if (IntersectLines2D({e0.v, e0.h}, {e1.v, e1.h}, {p.v, p.h}, {q.v, q.h}, x, s) == 0) return q;
      return {x.first, x.second};
    }
    if (side <= 1) {
      const double t = (at - p.h) / (q.h - p.h);
      return {p.v + t * (q.v - p.v), at};
    }
    const double t = (at - p.v) / (q.v - p.v);
    return {at, p.h + t * (q.h - p.h)};
  }
};

int EdgesOf(const tb::Rect& clip, const ScratchPointList* polygon, ClipEdge edges[4]) {
  if (polygon && polygon->count >= 5) {
    const PointVH* p = polygon->Points();
    for (int i = 0; i < 4; ++i) {
      ClipEdge& e = edges[i];
      e.polygon = true;
      e.e0 = p[i];
      e.e1 = p[i + 1];
      const double dv = e.e1.v - e.e0.v, dh = e.e1.h - e.e0.h;
      const double len = std::sqrt(dv * dv + dh * dh);
      e.uv = len > 0 ? dv / len : 0;
      e.uh = len > 0 ? dh / len : 0;
    }
    return 4;
  }
  const double at[4] = {double(clip.left), double(clip.right), double(clip.top),
                        double(clip.bottom)};
  for (int i = 0; i < 4; ++i) {
    edges[i].polygon = false;
    edges[i].side = i;
    edges[i].at = at[i];
  }
  return 4;
}

bool BoxOutside(double minV, double minH, double maxV, double maxH, const tb::Rect& clip) {
  return clip.bottom < minV || clip.top > maxV || clip.right < minH || clip.left > maxH;
}

}  // namespace

bool ClipSegment(PointVH& a, PointVH& b, const tb::Rect& clip, const ScratchPointList* polygon) {
  const bool byPolygon = polygon && polygon->count >= 5;
  // Most segments of a redraw lie wholly inside the clip rectangle: both
  // ends strictly inside every side leave them as they are, as the edge
  // passes below would.
  if (!byPolygon && a.h > clip.left && a.h < clip.right && a.v > clip.top && a.v < clip.bottom &&
      b.h > clip.left && b.h < clip.right && b.v > clip.top && b.v < clip.bottom)
    return true;
  if (BoxOutside(std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h),
                 clip))
    return false;
  ClipEdge edges[4];
  const int n = EdgesOf(clip, polygon, edges);
  for (int i = 0; i < n; ++i) {
    const bool inA = edges[i].Inside(a), inB = edges[i].Inside(b);
    if (!inA && !inB) return false;
    if (inA != inB) {
      const PointVH x = edges[i].Crossing(a, b);
      if (inA)
        b = x;
      else
        a = x;
    }
  }
  return true;
}

double SignedArea(const ScratchPointList* list) {
  const PointVH* p = list->Points();
  double area = 0;
  for (std::int32_t i = 1; i < list->count; ++i)
    area += (p[i - 1].v + (p[i].v - p[i - 1].v) / 2) * (p[i].h - p[i - 1].h);
  return area;
}

void ReversePoints(ScratchPointList* list) {
  std::reverse(list->Points(), list->Points() + list->count);
}

bool ClipPolygonInPlace(TVQuickDraw* context, ScratchPointList* list) {
  if (list->count < 1) return false;
  const tb::Rect& clip = context->clipRect;
  if (BoxOutside(list->bounds[0], list->bounds[1], list->bounds[2], list->bounds[3], clip))
    return false;
  PolygonBufferScope buffer;
  PointVH* const work[2] = {list->Points(), reinterpret_cast<PointVH*>(buffer.get())};
  const std::int32_t capacity[2] = {
      std::min(list->capacity, kPointListCapacity),
      static_cast<std::int32_t>(kPolygonBufferBytes / sizeof(PointVH))};
  const bool byPolygon = context->clipPolygon && context->clipPolygon->count >= 5;
  std::int32_t n = list->count;
  // A list wholly inside the clip rectangle comes out of the four passes as
  // it went in: one look at its points does, before the passes' edges are set up.
  if (!byPolygon && n <= capacity[0] && n <= capacity[1]) {
    const PointVH* p = list->Points();
    const double left = clip.left, right = clip.right, top = clip.top, bottom = clip.bottom;
    double minV = p[0].v, minH = p[0].h, maxV = p[0].v, maxH = p[0].h;
    std::int32_t j = 0;
    for (; j < n && p[j].h > left && p[j].h < right && p[j].v > top && p[j].v < bottom; ++j) {
      minV = std::min(minV, p[j].v);
      maxV = std::max(maxV, p[j].v);
      minH = std::min(minH, p[j].h);
      maxH = std::max(maxH, p[j].h);
    }
    if (j == n) {
      list->bounds[0] = minV;
      list->bounds[1] = minH;
      list->bounds[2] = maxV;
      list->bounds[3] = maxH;
      return n >= 2;
    }
  }
  const bool closed = list->Closed();
  ClipEdge edges[4];
  EdgesOf(clip, context->clipPolygon, edges);
  for (int pass = 0; pass < 4; ++pass) {
    const PointVH* src = work[pass % 2];
    PointVH* dst = work[1 - pass % 2];
    const std::int32_t room = capacity[1 - pass % 2];
    const ClipEdge& edge = edges[pass];
    std::int32_t out = 0;
    // Points beyond the target's room are not written.
    auto emit = [&](const PointVH& p) {
      if (out < room) dst[out++] = p;
    };
    const bool firstInside = edge.Inside(src[0]);
    if (firstInside) emit(src[0]);
    bool previousInside = firstInside;
    for (std::int32_t j = 1; j < n; ++j) {
      const bool inside = edge.Inside(src[j]);
      if (inside != previousInside) emit(edge.Crossing(src[j - 1], src[j]));
      if (inside) emit(src[j]);
      previousInside = inside;
    }
    if (closed && !firstInside && out > 0) emit(dst[0]);
    if (out == 0) {
      list->count = 0;
      return false;
    }
    n = out;
  }
  list->count = n;
  ComputeBounds(list);
  return n >= 2;
}

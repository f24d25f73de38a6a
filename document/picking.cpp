// The pick record's initialisations and the base pick operations of the
// element kinds.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/layout.h"
#include "core/layout_links.h"
#include "core/angle_helpers.h"
#include "core/byte_flips.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/pick_record.h"

namespace {

// The vertices the record holds, bounded by its size.
std::int32_t StoredVertices(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return 0;
  const std::int32_t room = (tb::GetHandleSize(element) - kElementRecordSize) / kElementVertexSize;
  return std::clamp<std::int32_t>(e->pointCount, 0, std::max(room, 0));
}

}  // namespace

void ClearPickRecord(PickRecord& record) { record = PickRecord{}; }

void InitPickApertures(PickRecord& record, const TLayOut& layout, const double point[2]) {
  record.pickDistance = layout.LayOutScreenToWorldLength(kPickDistancePixels);
  record.pickPoint[0] = point[0];
  record.pickPoint[1] = point[1];
  const double grow = layout.LayOutScreenToWorldLength(kPickRectPixels);
  record.pickRect = RealRect{point[0] - grow, point[1] - grow, point[0] + grow, point[1] + grow};
  record.mode = kPickPoint;
  record.pass = kElementPass;
  record.element = 0;
  record.hitGeometry = 0;
}

void InitPickFromMouse(PickRecord& record, const TLayOut& layout, tb::Point screen) {
  const RealPair world = layout.LayOutScreenToWorldPoint(screen);
  const double point[2] = {world.first, world.second};
  InitPickApertures(record, layout, point);
}

bool TTool::PickElement(tb::Handle* element, PickRecord& record) {
  if (!element || !*element) return false;
  if (record.mode == kPickVertices) return SelectVerticesInRect(*element, record);
  if (record.pass == kHandlePass && record.mode == kPickPoint) {
    if (!ElementHeader(*element)->selected) return false;
    const bool hit = PickHandle(element, record);
    if (hit) record.element = element->id;
    return hit;
  }
  if (record.pass == kHandlePass && record.mode == kPickRect)
    return MarkVerticesInRect(*element, record.pickRect);
  if (record.pass == kElementPass && record.mode == kPickPoint) {
    const bool hit = HitTest(*element, record);
    if (hit) {
      record.element = element->id;
      record.hitPoint[0] = record.pickPoint[0];
      record.hitPoint[1] = record.pickPoint[1];
    }
    return hit;
  }
  if (record.pass == kElementPass && record.mode == kPickRect) {
    if (!BoundsInsideRect(*element, record.pickRect)) return false;
    return SetSelected(*element, 1) == 0;
  }
  return false;
}

bool TTool::HitTest(tb::Handle element, PickRecord& record) {
  const std::int32_t n = StoredVertices(element);
  bool hit = false;
  const RealPair p{record.pickPoint[0], record.pickPoint[1]};
  for (std::int32_t i = 1; i < n; ++i) {
    const Point2DRecord* a = ElementVertex(element, i);
    const Point2DRecord* b = ElementVertex(element, i + 1);
    const RealPair from{a->first, a->second}, to{b->first, b->second};
    double limit = record.pickDistance, position = 0;
    if (!PointNearSegment2D(p, from, to, limit, position)) continue;
    // Every qualifying segment overwrites the result: the last one wins.
    hit = true;
    record.hitIndex = static_cast<std::int16_t>(i);
    record.hitFlag = 1;
    record.hitGeometry = kHitSegment;
    record.geometry[0] = from.first;
    record.geometry[1] = from.second;
    record.geometry[2] = to.first;
    record.geometry[3] = to.second;
    record.geometry[8] = position;
  }
  return hit;
}

bool TTool::PickHandle(tb::Handle* element, PickRecord& record) {
  if (!element || !*element) return false;
  const ElementRecord* e = ElementHeader(*element);
  if (!e->selected) return false;
  if (!ShowsVertexHandles(*element)) return PickBoundsCorner(*element, record);
  bool found = false;
  const std::int32_t n = StoredVertices(*element);
  for (std::int32_t i = 1; i <= n; ++i) {
    const Point2DRecord* v = ElementVertex(*element, i);
    if (!v->flag || !RealPointInRect(*v, record.pickRect)) continue;
    record.hitPoint[0] = v->first;
    record.hitPoint[1] = v->second;
    record.hitIndex = static_cast<std::int16_t>(i);
    found = true;
  }
  return found;
}

bool TTool::MarkVerticesInRect(tb::Handle element, const RealRect& rect) {
  const std::int32_t n = StoredVertices(element);
  bool any = false;
  for (std::int32_t i = 1; i <= n; ++i) {
    Point2DRecord* v = ElementVertex(element, i);
    const bool inside = RealPointInRect(*v, rect);
    if (!gLastEventShiftDown) {
      v->flag = inside ? 1 : 0;
    } else if (inside) {
      v->flag = v->flag ? 0 : 1;
    }
    if (v->flag) any = true;
  }
  ElementHeader(element)->selected = any ? 1 : 0;
  return n > 0;
}

bool TTool::BoundsInsideRect(tb::Handle element, const RealRect& rect) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  const RealRect bounds{e->minV, e->minH, e->maxV, e->maxH};
  return RealRectInside(bounds, rect);
}

bool TTool::SelectVerticesInRect(tb::Handle element, PickRecord& record) {
  const std::int32_t n = StoredVertices(element);
  bool changed = false;
  for (std::int32_t i = 1; i <= n; ++i) {
    Point2DRecord* v = ElementVertex(element, i);
    if (v->flag == 0 && RealPointInRect(*v, record.pickRect)) {
      v->flag = 1;
      changed = true;
    }
  }
  if (changed) {
    ElementHeader(element)->selected = 1;
    DrawHandles(element);
  }
  return changed;
}

bool TTool::AnyVertexSelected(tb::Handle element) const {
  const std::int32_t n = StoredVertices(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    if (ElementVertex(element, i)->flag) return true;
  }
  return false;
}

std::int16_t TTool::DepthRangeTest(tb::Handle element) const {
  if (!layerHandler || !layerHandler->viewBlock.depthLimitOn) return 2;
  RealBox3D box;
  if (!GetBounds3D(element, box)) return 0;
  const std::int16_t kind = layout ? layout->currentSpace : layerHandler->ViewIndex();
  // The depth axis of the plane kind: z for 1 and 2, x for 3 and 4, y for 5 and 6.
  const int axis = (kind == 3 || kind == 4) ? 0 : (kind == 5 || kind == 6) ? 1 : 2;
  const double a = layerHandler->viewBlock.depthBounds[0];  // copied out of the packed block
  const double b = layerHandler->viewBlock.depthBounds[1];
  const double lower = std::min(a, b), upper = std::max(a, b);
  const double lo = std::min(box.min[axis], box.max[axis]);
  const double hi = std::max(box.min[axis], box.max[axis]);
  if (hi < lower || lo > upper) return 0;
  if (lo < lower || hi > upper) return 1;
  return 2;
}

bool IsElementInClipBox(tb::Handle element) {
  const TTool* tool = ToolOfElement(element);
  if (!tool || !tool->layerHandler || !tool->layerHandler->viewBlock.depthLimitOn) return false;
  return tool->DepthRangeTest(element) == 2;
}

bool PickBoundsCorner(tb::Handle element, PickRecord& record) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !e->selected) return false;
  const double corners[4][2] = {
      {e->minV, e->minH}, {e->minV, e->maxH}, {e->maxV, e->maxH}, {e->maxV, e->minH}};
  bool hit = false;
  // Every corner is tested; the last one in the rectangle wins.
  for (std::int16_t c = 0; c < 4; ++c) {
    if (!RealPointInRect3(record.pickRect, corners[c])) continue;
    const std::int16_t opposite = static_cast<std::int16_t>((c + 2) % 4);
    record.hitIndex = static_cast<std::int16_t>(-(c + 1));
    record.hitPoint[0] = corners[c][0];
    record.hitPoint[1] = corners[c][1];
    record.thirdPoint[0] = corners[opposite][0];
    record.thirdPoint[1] = corners[opposite][1];
    record.element = element.id;
    hit = true;
  }
  return hit;
}

// ---- Curve helpers ---------------------------------------------------------------

void PointToArcFrame(const double centre[2], const double a[2], const double b[2],
                     double point[2]) {
  const double p[2] = {point[0] - centre[0], point[1] - centre[1]};
  const double la = std::hypot(a[0], a[1]);
  const double lb = std::hypot(b[0], b[1]);
  if (la == 0 || lb == 0) return;  // no frame: the point stays
  const double x = centre[0] + (p[0] * b[0] + p[1] * b[1]) / lb;
  const double y = centre[1] + (lb / la) * (p[0] * a[0] + p[1] * a[1]) / la;
  point[0] = x;
  point[1] = y;
}

bool QuadraticParameterOfPoint(const double point[2], const double geometry[9], double* t) {
  const double* p0 = geometry;
  const double* p1 = geometry + 2;
  const double* p2 = geometry + 4;
  const double s = std::max(PrecisionScaleOfSegment(p0, p1), PrecisionScaleOfSegment(p1, p2));
  RealPair nearest{point[0], point[1]};
  const double u = NearestPointOnQuadraticBezier({p0[0], p0[1]}, {p1[0], p1[1]}, {p2[0], p2[1]},
                                                 nearest);
  if (t) *t = u;
  return u >= -s && u <= 1 + s;
}

bool ArcAngleOfPoint(const double point[2], const double geometry[9], double* angle) {
  constexpr double kTolerance = 0.0001;
  const double* centre = geometry;
  double mapped[2] = {point[0], point[1]};
  PointToArcFrame(centre, geometry + 2, geometry + 4, mapped);
  const double start = geometry[6];
  const double end = geometry[7];
  double a = SegmentAngle({centre[0], centre[1]}, {mapped[0], mapped[1]});
  if (a < start - kTolerance) a += 360.0;
  if (angle) *angle = a;
  if (start == end) return true;
  return a >= start - kTolerance && a <= end + kTolerance;
}

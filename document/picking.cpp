// The pick record's initialisations and the base pick operations of the
// element kinds.
#include <algorithm>
#include <cstring>

#include "core/layout.h"
#include "core/layout_links.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"
#include "document/element_kind.h"
#include "document/element_record.h"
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
  if (!ShowsVertexHandles(*element)) {
    // The bounds corners, numbered 1 (min, min), 2 (min first, max
    // second), 3 (max, max), 4 (max first, min second).
    const double corners[4][2] = {
        {e->minV, e->minH}, {e->minV, e->maxH}, {e->maxV, e->maxH}, {e->maxV, e->minH}};
    for (std::int16_t c = 0; c < 4; ++c) {
      if (!RealPointInRect3(record.pickRect, corners[c])) continue;
      const std::int16_t opposite = static_cast<std::int16_t>((c + 2) % 4);
      record.hitIndex = static_cast<std::int16_t>(-(c + 1));
      record.hitPoint[0] = corners[c][0];
      record.hitPoint[1] = corners[c][1];
      record.thirdPoint[0] = corners[opposite][0];
      record.thirdPoint[1] = corners[opposite][1];
      return true;
    }
    return false;
  }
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

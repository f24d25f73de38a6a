#include "tools2d/kind_operations.h"

#include <cmath>
#include <cstring>

#include "core/layout.h"
#include "core/plane_geometry.h"
#include "geometry/curve_intersections.h"

bool PointInElementPolygon(tb::Handle element, std::int16_t first, std::int16_t last,
                           const double point[2]) {
  if (last - first < 2) return false;
  bool inside = false;
  const double pv = point[0], ph = point[1];
  // The run taken as a closed polygon: the edge from last back to first is
  // included (it has zero length for a closed figure).
  for (std::int32_t i = first, j = last; i <= last; j = i++) {
    const Point2DRecord* a = ElementVertex(element, i);
    const Point2DRecord* b = ElementVertex(element, j);
    if ((a->second > ph) != (b->second > ph)) {
      const double v =
          a->first + (ph - a->second) * (b->first - a->first) / (b->second - a->second);
      if (pv < v) inside = !inside;
    }
  }
  return inside;
}

void AppendSegmentArcResults(const ToolPoint& p, const ToolPoint& q, const PickRecord& g, double t,
                             IntersectionResult* results, std::int16_t& count,
                             std::int16_t capacity) {
  if (count >= capacity) return;
  ArcGeometry arc;
  std::memcpy(&arc, g.geometry, sizeof arc);
  const RealPoint c{arc.centre[0], arc.centre[1]};
  const RealPoint a{arc.axisA[0], arc.axisA[1]};
  const RealPoint b{arc.axisB[0], arc.axisB[1]};
  RealPoint p1{p.v, p.h}, p2{q.v, q.h};
  RealPoint reference{g.pickPoint[0], g.pickPoint[1]};
  IntersectEllipseWithLine(c, a, b, p1, p2, reference);
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found && count < capacity; ++i) {
    const IntersectionEntry& e = entries[i];
    if (e.parameter < -t || e.parameter > 1 + t) continue;
    double angle = 0;
    const double point[2] = {e.x, e.y};
    if (!ArcAngleOfPoint(point, g.geometry, &angle)) continue;
    results[count++] = {e.x, e.y, angle};
  }
}

void AppendSegmentQuadraticResults(const ToolPoint& p, const ToolPoint& q, const PickRecord& g,
                                   double t, IntersectionResult* results, std::int16_t& count,
                                   std::int16_t capacity) {
  if (count >= capacity) return;
  const RealPoint p1{p.v, p.h}, p2{q.v, q.h};
  const RealPoint q0{g.geometry[0], g.geometry[1]};
  const RealPoint q1{g.geometry[2], g.geometry[3]};
  const RealPoint q2{g.geometry[4], g.geometry[5]};
  RealPoint reference{g.pickPoint[0], g.pickPoint[1]};
  IntersectLineWithQuadratic(p1, p2, q0, q1, q2, reference);
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found && count < capacity; ++i) {
    const IntersectionEntry& e = entries[i];
    double limit = -1.0, position = 0;
    if (!PointNearSegment2D({e.x, e.y}, {p.v, p.h}, {q.v, q.h}, limit, position)) continue;
    if (e.parameter < -t || e.parameter > 1 + t) continue;
    results[count++] = {e.x, e.y, e.parameter};
  }
}

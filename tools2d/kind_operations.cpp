#include "tools2d/kind_operations.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/layout.h"
#include "core/plane_geometry.h"
#include "geometry/curve_intersections.h"
#include "geometry/polygon_crossings.h"

bool PointInElementPolygon(tb::Handle element, std::int16_t first, std::int16_t last,
                           const double point[2]) {
  if (!element || first < 1 || last - first < 2) return false;
  // The run must lie inside the record (some kinds keep frame vertices past
  // their point count).
  if (tb::GetHandleSize(element) < kElementRecordSize + kElementVertexSize * last) return false;
  return PointInElementPolygon(point, ElementVertex(element, first), last - first + 1);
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

bool TakeNearerPoint(const double point[2], double x, double y, double* distance, double out[2]) {
  const double d = std::hypot(x - point[0], y - point[1]);
  if (!(d < *distance)) return false;
  *distance = d;
  out[0] = x;
  out[1] = y;
  return true;
}

bool TakeNearerOnSegment(const double point[2], const double a[2], const double b[2],
                         double* distance, double out[2]) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((point[0] - a[0]) * dx + (point[1] - a[1]) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return TakeNearerPoint(point, a[0] + t * dx, a[1] + t * dy, distance, out);
}

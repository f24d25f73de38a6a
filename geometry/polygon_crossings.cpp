#include "geometry/polygon_crossings.h"

#include <cmath>

#include "core/layout.h"

std::int16_t ClassifyPointInPolygon(const double point[2], const Point2DRecord* v,
                                    std::int32_t count) {
  const double px = point[0], py = point[1];
  std::int64_t crossings = 0, below = 0;
  bool onBoundary = false;
  for (std::int32_t k = 1; k < count; ++k) {
    const double x1 = v[k - 1].first, y1 = v[k - 1].second;
    const double x2 = v[k].first, y2 = v[k].second;
    if (x1 == x2 && y1 == y2) continue;
    if (!((x1 > px && x2 < px) || (x2 > px && x1 < px))) continue;
    const double y = y1 + (y2 - y1) * (px - x1) / (x2 - x1);
    ++crossings;
    if (std::fabs(py - y) <= kCrossingBoundaryBand) {
      onBoundary = true;
    } else if (y < py) {
      ++below;
    }
  }
  if (onBoundary || crossings < 2) return 0;
  // No crossing lies on the point, so it sits between the below-th and the
  // next one: inside a pair when that is an odd count with one more above.
  return (below & 1) != 0 && below < crossings ? 1 : -1;
}

bool IsPolygonInsidePolygon(const Point2DRecord* a, std::int32_t countA, const Point2DRecord* b,
                            std::int32_t countB) {
  for (std::int32_t i = 0; i < countA; ++i) {
    const double p[2] = {a[i].first, a[i].second};
    const std::int16_t c = ClassifyPointInPolygon(p, b, countB);
    if (c == 1) return true;
    if (c == -1) return false;
  }
  return false;
}

bool PointInElementPolygon(const double point[2], const Point2DRecord* v, std::int32_t count) {
  if (count < 1) return false;
  ClosedPolygonCrossings crossings(point[0], point[1]);
  for (std::int32_t k = 0; k < count; ++k) {
    const Point2DRecord& a = v[k];
    const Point2DRecord& b = v[k + 1 < count ? k + 1 : 0];
    crossings.Edge(a.first, a.second, b.first, b.second);
  }
  return crossings.Inside();
}

bool PointInClosedPolygon(const double point[2], const RealPair* points, std::size_t count) {
  if (count < 1) return false;
  ClosedPolygonCrossings crossings(point[0], point[1]);
  for (std::size_t k = 0; k < count; ++k) {
    const RealPair& a = points[k];
    const RealPair& b = points[k + 1 < count ? k + 1 : 0];
    crossings.Edge(a.first, a.second, b.first, b.second);
  }
  return crossings.Inside();
}

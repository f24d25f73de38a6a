/*
 * Applies the header's closed-polygon crossing count to element vertex records.
 */
#include "geometry/polygon_crossings.h"

bool PointInElementPolygon(const double point[2], const Point2DRecord* v, std::int32_t count) {
  return PointInClosedPolygon(point, v, count);
}

// Point generators that turn an axis-parallel ellipse, or an arc of it,
// into polyline vertices. The ellipse is the one inscribed in a box (min x,
// min y, max x, max y) with centre (cx, cy) and half sizes rx, ry; a vertex
// at parameter t is (cx + rx sin t, cy + ry cos t), so t = 0 is the point
// of largest y and growing t turns towards larger x. Only x and y of each
// vertex are written; the selected and reserved bytes stay as they were.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"

// `count` vertices at t = 0, step, 2 step, ... (step in radians).
void EllipsePoints(const double box[4], double step, std::int16_t count, Point2DRecord* vertices);

// `count` vertices from the angle `startDegrees` to `endDegrees` in equal
// steps, where an angle a gives (cx − rx cos a, cy + ry sin a). With
// `close` two more vertices follow, the centre and a copy of the first
// vertex, so that the run is a closed pie outline. A count of 1 gives the
// start point alone; a count below 1 writes nothing (nor the closing pair).
void EllipseArcPoints(const double box[4], std::int16_t count, Point2DRecord* vertices,
                      double startDegrees, double endDegrees, bool close);

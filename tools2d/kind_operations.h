// Geometry the 2D kinds share in their element operations: the polygon test
// of filled outlines and the intersections of one straight side with the
// picked arc or quadratic curve of a pick record.
#pragma once

#include <cstdint>

#include "document/element_kind.h"
#include "document/pick_record.h"

// ---- Shared geometry of the 2D kinds ------------------------------------------

// Stand-in until the editing tools' polygon test exists: whether the
// closed polygon of vertices first..last holds the point (even-odd rule).
bool PointInElementPolygon(tb::Handle element, std::int16_t first, std::int16_t last,
                           const double point[2]);
// Intersections of one segment p-q with the picked curve of the record
// (an elliptic arc in the ArcGeometry layout, or the three control points of
// a quadratic curve), appended to the results while count < capacity.
// Parameter ranges are checked with tolerance t; an arc point counts only
// within the arc's sweep and carries its angle as parameter.
void AppendSegmentArcResults(const ToolPoint& p, const ToolPoint& q, const PickRecord& geometry,
                             double t, IntersectionResult* results, std::int16_t& count,
                             std::int16_t capacity);
void AppendSegmentQuadraticResults(const ToolPoint& p, const ToolPoint& q,
                                   const PickRecord& geometry, double t,
                                   IntersectionResult* results, std::int16_t& count,
                                   std::int16_t capacity);

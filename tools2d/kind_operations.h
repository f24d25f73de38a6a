// Geometry the 2D kinds share in their element operations: the polygon tests
// of filled outlines and the intersections of one straight side with the
// picked arc or quadratic curve of a pick record.
#pragma once

#include <cstdint>

#include "context/drawing_resources.h"
#include "document/element_kind.h"
#include "document/pick_record.h"

// ---- Shared geometry of the 2D kinds ------------------------------------------

// Whether the closed polygon of the element's vertices first..last (from 1)
// holds the point, by the crossings of the vertical line through it
// (geometry/polygon_crossings.h). A run of fewer than three vertices holds
// nothing.
bool PointInElementPolygon(tb::Handle element, std::int16_t first, std::int16_t last,
                           const double point[2]);
// Takes the candidate point (x, y) as the nearest so far when it lies
// nearer to `point` than *distance: *distance and `out` become its own.
// Answers whether it was taken.
bool TakeNearerPoint(const double point[2], double x, double y, double* distance, double out[2]);
// The same for the point of the segment a-b nearest to `point` (the foot of
// the perpendicular, or the nearer end when the foot falls outside).
bool TakeNearerOnSegment(const double point[2], const double a[2], const double b[2],
                         double* distance, double out[2]);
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

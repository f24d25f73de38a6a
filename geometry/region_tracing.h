// Closed regions traced from loose segments (vertex pairs 1-2, 3-4, ...).
#pragma once

#include <cstdint>
#include <optional>

#include "geometry/boolean_state.h"
#include "geometry/polygon_shape.h"

// Consumes the segments. 0 on success, with `result` the traced
// multi-figure polyline (cleaned and oriented) or none when nothing was
// traced; 123 when loose ends are left (with openChainsAllowed: an odd number
// of them) or a walk runs into a used or unmatched end, with `result` none.
// Duplicate segments (either direction) count once; zero-length ones none.
std::int16_t TraceRegions(SegmentElement& segments, std::optional<PolygonShape>& result,
                          bool openChainsAllowed);
// Re-pairs the ends of collinear segments so that stretches covered an even
// number of times disappear.
void CancelCollinearOverlaps(SegmentElement& segments);
// Replaces a polyline of more than six vertices by the regions its figures
// enclose (or none); smaller ones are left alone.
void RetraceElementRegions(std::optional<PolygonShape>& element);

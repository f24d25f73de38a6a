// Turns shapes into the pixels they cover, as RegionShapes. A pixel (x, y)
// is covered by an outline shape when its centre (x + 0.5, y + 0.5) lies
// inside.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/quickdraw/qd_types.h"
#include "platform/quickdraw/region_shape.h"

namespace tb {

struct Edge {
  std::int32_t x0, y0, x1, y1;
};

RegionShape OvalShape(const Rect& r);
RegionShape RoundRectShape(const Rect& r, std::int32_t ovalWidth, std::int32_t ovalHeight);
// The part of `shape` inside the wedge of r from startAngle over arcAngle
// (degrees, 0 at 12 o'clock, clockwise), angles taken in r's proportions.
RegionShape WedgeOf(const RegionShape& shape, const Rect& r, std::int32_t startAngle,
                    std::int32_t arcAngle);
// Even-odd fill of closed outlines given as edges.
RegionShape EdgesShape(const std::vector<Edge>& edges);
// The pixels a pen of w x h covers moving from a to b (both ends included).
RegionShape PenLineShape(Point a, Point b, std::int32_t w, std::int32_t h);
// A frame: the shape less the same shape inset by the pen size.
RegionShape FrameOf(const RegionShape& outer, const RegionShape& inner);

}  // namespace tb

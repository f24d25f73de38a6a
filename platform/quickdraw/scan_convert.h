// Turns shapes into the pixels they cover, as RegionShapes. A pixel (x, y)
// is covered by an outline shape when its centre (x + 0.5, y + 0.5) lies
// inside.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/quickdraw/qd_types.h"
#include "platform/quickdraw/region_shape.h"
#include "platform/quickdraw/scan_rows.h"

namespace tb {

RegionShape OvalShape(const Rect& r);
RegionShape RoundRectShape(const Rect& r, std::int32_t ovalWidth, std::int32_t ovalHeight);
// The part of `shape` inside the wedge of r from startAngle over arcAngle
// (degrees, 0 at 12 o'clock, clockwise), angles taken in r's proportions.
RegionShape WedgeOf(const RegionShape& shape, const Rect& r, std::int32_t startAngle,
                    std::int32_t arcAngle);
// The whole range of rows a shape may be asked for.
inline constexpr std::int32_t kAllRowsLo = INT32_MIN / 2;
inline constexpr std::int32_t kAllRowsHi = INT32_MAX / 2;
// Even-odd fill of closed outlines given as edges, rows [yLo, yHi) only.
RegionShape EdgesShape(const std::vector<Edge>& edges, std::int32_t yLo = kAllRowsLo,
                       std::int32_t yHi = kAllRowsHi);
// The pixels a pen of w x h covers moving from a to b (both ends included),
// rows [yLo, yHi) only.
RegionShape PenLineShape(Point a, Point b, std::int32_t w, std::int32_t h,
                         std::int32_t yLo = kAllRowsLo, std::int32_t yHi = kAllRowsHi);
// The pixels a pen of w x h covers drawing the lines from point to point
// (one point: the pen at that point), as one merged span list per row of
// [yLo, yHi) (rows[y - yLo]). One sweep over all the lines, no merging of
// regions line by line.
void PenPolylineRows(const std::vector<Point>& pts, std::int32_t w, std::int32_t h,
                     std::int32_t yLo, std::int32_t yHi,
                     std::vector<std::vector<std::int32_t>>& rows);
// A frame: the shape less the same shape inset by the pen size.
RegionShape FrameOf(const RegionShape& outer, const RegionShape& inner);

}  // namespace tb

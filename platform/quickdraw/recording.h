// Region and polygon recording on a port (OpenRgn / OpenPoly): the standard
// line and frame procedures hand what they draw to these.
#pragma once

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/region_shape.h"

namespace tb {

// A line from `from` to `to` becomes part of the open region's outline.
void RecordRegionEdge(CGrafPort& port, Point from, Point to);
// A line adds its end (and, first, its start) to the open polygon.
void RecordPolyLine(CGrafPort& port, Point from, Point to);
// A framed shape is added (exclusive-or) to the open region.
void RecordOutlineShape(CGrafPort& port, const RegionShape& shape);

}  // namespace tb

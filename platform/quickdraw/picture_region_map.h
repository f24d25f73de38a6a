// Maps a region from one rectangle's coordinates into another's, as MapRgn
// does: every inversion point is mapped, so the result is the scaled shape.
#pragma once

#include "platform/quickdraw/qd_types.h"

namespace tb {

// Maps rgn in place from src to dst. A region that would grow past the size
// limit becomes its mapped bounding box.
void MapRegionBetween(RgnHandle rgn, const Rect& src, const Rect& dst);

}  // namespace tb

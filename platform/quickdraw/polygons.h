// Polygons in relocatable blocks (layout in qd_types.h): OpenPoly starts
// recording the current port's lines; ClosePoly ends it.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

// Starts a polygon on the current port; null and QDError -108 when memory
// runs out. MoveTo and LineTo add points until ClosePoly.
PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);
void OffsetPoly(PolyHandle poly, std::int16_t dh, std::int16_t dv);
// The number of points a well-formed polygon block holds, or -1 when its size
// word does not match the block (or is not 10 + 4n).
std::int32_t PolyPointCount(PolyHandle poly);

}  // namespace tb

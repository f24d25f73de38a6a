// Scan-line regions in relocatable blocks (layout in qd_types.h).
//
// Every call checks the region it reads: a block shorter than its size word,
// a size word below 10 or scan-line data that runs past the block makes the
// call fail with QDError -50 (paramErr) and leave its destination empty;
// nothing reads outside the block. A result that would pass 32767 bytes fails
// with -500 (rgnTooBigErr) and leaves the destination empty.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

inline constexpr std::int16_t rgnTooBigErr = -500;

// A new empty region; null and QDError -108 when memory runs out.
RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
void CopyRgn(RgnHandle src, RgnHandle dst);
void SetEmptyRgn(RgnHandle rgn);
void SetRectRgn(RgnHandle rgn, std::int16_t left, std::int16_t top, std::int16_t right,
                std::int16_t bottom);
void RectRgn(RgnHandle rgn, const Rect* r);

// Region recording on the current port: lines drawn and shapes framed between
// OpenRgn and CloseRgn become the outline of the region (even-odd).
void OpenRgn();
void CloseRgn(RgnHandle dst);

void OffsetRgn(RgnHandle rgn, std::int16_t dh, std::int16_t dv);
// Shrinks (or grows, for negative values) the region by dh horizontally and
// dv vertically on each side.
void InsetRgn(RgnHandle rgn, std::int16_t dh, std::int16_t dv);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
bool PtInRgn(Point pt, RgnHandle rgn);
bool RectInRgn(const Rect* r, RgnHandle rgn);  // the rect meets the region
bool EqualRgn(RgnHandle a, RgnHandle b);
bool EmptyRgn(RgnHandle rgn);
// The bounding box ((0,0,0,0) for an empty or damaged region).
Rect GetRegionBounds(RgnHandle rgn);
// The size word (10 for an empty or rectangular region).
std::int16_t GetRegionSize(RgnHandle rgn);
bool IsRegionRectangular(RgnHandle rgn);
// True when the block holds a well-formed region.
bool IsValidRgn(RgnHandle rgn);
// A region from a polygon (even-odd, pixel centres inside the outline).
void PolyToRgn(PolyHandle poly, RgnHandle dst);

}  // namespace tb

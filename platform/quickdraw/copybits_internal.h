// The pixel copy under CopyBits and the bits bottleneck.
#pragma once

#include <cstdint>

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/region_shape.h"

namespace tb {

// The source pixel (counted from the source rectangle's edge) that
// destination pixel i of n takes when n destination pixels cover m source
// pixels: the one under its centre.
inline std::int32_t SourceSample(std::int32_t i, std::int32_t n, std::int32_t m) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(2 * i + 1) * m) / (2 * n));
}

// Copies srcRect of src into dstRect of dst (scaled, each destination pixel
// taking the source pixel under its centre) with the mode; `clip` (dst
// coordinates) limits it when given. Colours come from `port` (fore, back,
// op and hilite colours), or black on white without one.
void CopyPixels(BitsRef src, BitsRef dst, const Rect& srcRect, const Rect& dstRect,
                std::int16_t mode, const RegionShape* clip, const CGrafPort* port);

// The direct form of an unscaled copy between 32-bit pixel maps in copy
// mode, black on white, into a port whose visible and clip regions are
// rectangles: rows go straight into the port's pixels, clipped to one
// rectangle, with the pixels the region path writes. False (nothing done)
// for any other case, which the caller leaves to CopyPixels.
bool CopyPixelsDirect(BitsRef src, const Rect& srcRect, const Rect& dstRect, std::int16_t mode,
                      CGrafPort& port);

// A bit map or pixel map seen as pixel storage: a format record (pixel size,
// row bytes, bounds, colour table) and the address of its pixels.
struct RasterView {
  PixMap fmt{};
  std::uint8_t* base = nullptr;
  bool oneBit = false;
};
RasterView ViewOf(BitsRef bits);

}  // namespace tb

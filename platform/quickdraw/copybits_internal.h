// The pixel copy under CopyBits and the bits bottleneck.
#pragma once

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/region_shape.h"

namespace tb {

// Copies srcRect of src into dstRect of dst (scaled, each destination pixel
// taking the source pixel under its centre) with the mode; `clip` (dst
// coordinates) limits it when given. Colours come from `port` (fore, back,
// op and hilite colours), or black on white without one.
void CopyPixels(BitsRef src, BitsRef dst, const Rect& srcRect, const Rect& dstRect,
                std::int16_t mode, const RegionShape* clip, const CGrafPort* port);

// A bit map or pixel map seen as pixel storage: a format record (pixel size,
// row bytes, bounds, colour table) and the address of its pixels.
struct RasterView {
  PixMap fmt{};
  std::uint8_t* base = nullptr;
  bool oneBit = false;
};
RasterView ViewOf(BitsRef bits);

}  // namespace tb

// Copying pixels between bit maps and pixel maps, with scaling, transfer
// modes, masks and the current port's clip.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

// srcBits / dstBits are a one-bit BitMap or a pixel map record
// (GetPortBitMapForCopyBits gives a port's). Source
// pixels in srcRect (src bounds coordinates) are scaled into dstRect (dst
// bounds coordinates) and combined by mode; when the destination is the
// current port's pixel map the port's clip and visible regions and maskRgn
// (dst coordinates) limit the copy. Source colours: a one-bit source draws
// set bits in the port's fore colour and clear bits in its back colour;
// colour sources are colorized by fore/back only when those are not black
// and white, as the toolbox did.
void CopyBits(BitsRef srcBits, BitsRef dstBits, const Rect* srcRect, const Rect* dstRect,
              std::int16_t mode, RgnHandle maskRgn);
// Copies through a one-bit mask (set bits copy).
void CopyMask(BitsRef srcBits, BitsRef maskBits, BitsRef dstBits, const Rect* srcRect,
              const Rect* maskRect, const Rect* dstRect);
// Copies through a mask of any depth: the mask's darkness blends source over
// destination (black copies, white keeps).
void CopyDeepMask(BitsRef srcBits, BitsRef maskBits, BitsRef dstBits, const Rect* srcRect,
                  const Rect* maskRect, const Rect* dstRect, std::int16_t mode, RgnHandle maskRgn);
// The pixel map of a port as CopyBits takes it.
const PixMap* GetPortBitMapForCopyBits(struct CGrafPort* port);

}  // namespace tb

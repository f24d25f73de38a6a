// Puts a text coverage mask onto a port's pixels with a text transfer mode,
// inside the port's clip and visible regions.
#pragma once

#include "platform/fonts/text_mask.h"
#include "platform/quickdraw/ports.h"

namespace tb {

// pen: the local point the mask is placed against. cell: for the copy modes,
// the box (local) whose background is painted; may be null.
// Limits the layout to the part of the port that can change: its pixel
// map's bounds, visible and clip regions, relative to the pen.
void LimitTextToPort(const CGrafPort& port, Point pen, TextLayout& layout);

// smoothed false: the mask's coverage is read as ink (128 and more) or none,
// and grayishTextOr inks the pixels of the 50 % gray pattern only.
void CompositeTextMask(CGrafPort& port, const TextMask& mask, Point pen, std::int16_t mode,
                       const Rect* cell, bool smoothed = true);

}  // namespace tb

// Putting pixels into a port: the transfer modes, the pen and fill sources,
// and clipping to the port's visible and clip regions and its pixel map.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/region_shape.h"

namespace tb {

// The region a port may draw into, in its local coordinates: the visible
// region, the clip region and the pixel map's bounds.
RegionShape PortDrawableShape(CGrafPort& port);

// What a shape is painted with: a one-bit pattern in the port's fore and
// back colours, or a pixel pattern (when pp is set).
struct PaintSource {
  Pattern pat;
  PixPatHandle pp;
};

// Paints `shape` (local coordinates) on the port with `mode`, clipped to
// what the port may draw into and further to `extraClip` when given.
void PaintShape(CGrafPort& port, const RegionShape& shape, const PaintSource& src,
                std::int16_t mode, const RegionShape* extraClip = nullptr);

// The combining of one source pixel with one destination pixel, for a
// pixel map and a port's colours. Used by shape painting and CopyBits.
class PixelCombiner {
 public:
  PixelCombiner(const PixMap& dst, const CGrafPort& port, std::int16_t mode);
  // A one-bit source pixel (set = foreground).
  std::uint32_t Bit(std::uint32_t dst, bool set) const;
  // A colour source pixel.
  std::uint32_t Color(std::uint32_t dst, const RGBColor& c) const;
  // True when the mode can take a one-bit source as a plain copy of fore or
  // back value (no destination read).
  bool IsCopy() const { return op_ == 0 && !arith_; }
  std::uint32_t fgValue() const { return fg_; }
  std::uint32_t bkValue() const { return bk_; }

 private:
  const PixMap& pm_;
  RGBColor fgRGB_, bkRGB_, opRGB_, hiRGB_;
  std::uint32_t fg_, bk_, hi_, mask_;
  std::int16_t mode_;
  int op_ = 0;  // 0 copy, 1 or, 2 xor, 3 bic for the boolean modes
  bool invert_ = false;
  bool arith_ = false;
  bool direct_ = false;
};

// The mode with the dither flag removed and pattern modes mapped onto the
// source modes (patCopy -> srcCopy ...).
std::int16_t NormalizeMode(std::int16_t mode);

}  // namespace tb

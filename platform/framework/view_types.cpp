/*
 * Conversions between 32-bit view coordinates and the drawing layer's 16-bit ones.
 */
#include "platform/framework/view_types.h"

#include <limits>

namespace fw {

// Out-of-range values stick at the nearest limit instead of wrapping: 40000 gives 32767, and
// -40000 gives -32768.
std::int16_t PinToShort(VCoordinate c) {
  return static_cast<std::int16_t>(std::clamp<VCoordinate>(
      c, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

tb::Rect ToRect(const VRect& r) {
  return tb::Rect{PinToShort(r.top), PinToShort(r.left), PinToShort(r.bottom), PinToShort(r.right)};
}

VRect ToVRect(const tb::Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

tb::Point ToPoint(const VPoint& p) { return tb::Point{PinToShort(p.v), PinToShort(p.h)}; }

VPoint ToVPoint(const tb::Point& p) { return {p.v, p.h}; }

}  // namespace fw

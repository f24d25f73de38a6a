// The framework's 32-bit view coordinates: points and rectangles in a view's
// own coordinates, which may run far past the 16-bit range of the drawing
// layer (a scrolled drawing view covers ±2^31 pixels).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace fw {

using VCoordinate = std::int32_t;

// A point: vertical first, as the toolbox's Point.
struct VPoint {
  VCoordinate v = 0;
  VCoordinate h = 0;
  constexpr bool operator==(const VPoint&) const = default;
  constexpr VPoint operator+(const VPoint& o) const { return {v + o.v, h + o.h}; }
  constexpr VPoint operator-(const VPoint& o) const { return {v - o.v, h - o.h}; }
  // The coordinate of a direction: 0 vertical, 1 horizontal.
  constexpr VCoordinate& operator[](int dir) { return dir == 0 ? v : h; }
  constexpr VCoordinate operator[](int dir) const { return dir == 0 ? v : h; }
};

// A rectangle; right and bottom lie outside, as in the drawing layer.
struct VRect {
  VCoordinate top = 0;
  VCoordinate left = 0;
  VCoordinate bottom = 0;
  VCoordinate right = 0;
  constexpr bool operator==(const VRect&) const = default;

  constexpr VPoint TopLeft() const { return {top, left}; }
  constexpr VPoint BotRight() const { return {bottom, right}; }
  constexpr VPoint Size() const { return {bottom - top, right - left}; }
  constexpr VCoordinate Width() const { return right - left; }
  constexpr VCoordinate Height() const { return bottom - top; }
  constexpr bool IsEmpty() const { return bottom <= top || right <= left; }
  constexpr bool Contains(const VPoint& p) const {
    return p.v >= top && p.v < bottom && p.h >= left && p.h < right;
  }
  constexpr VRect Offset(const VPoint& d) const {
    return {top + d.v, left + d.h, bottom + d.v, right + d.h};
  }
  constexpr VRect Inset(VCoordinate dh, VCoordinate dv) const {
    return {top + dv, left + dh, bottom - dv, right - dh};
  }
  // The common part (empty (0,0,0,0) when none).
  constexpr VRect Sect(const VRect& o) const {
    VRect r{std::max(top, o.top), std::max(left, o.left), std::min(bottom, o.bottom),
            std::min(right, o.right)};
    return r.IsEmpty() ? VRect{} : r;
  }
  constexpr VRect Union(const VRect& o) const {
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return {std::min(top, o.top), std::min(left, o.left), std::max(bottom, o.bottom),
            std::max(right, o.right)};
  }
  static constexpr VRect FromPointSize(const VPoint& at, const VPoint& size) {
    return {at.v, at.h, at.v + size.v, at.h + size.h};
  }
};

// A 16-bit rectangle of the drawing layer; coordinates outside the 16-bit
// range are pinned to it.
tb::Rect ToRect(const VRect& r);
VRect ToVRect(const tb::Rect& r);
tb::Point ToPoint(const VPoint& p);
VPoint ToVPoint(const tb::Point& p);
std::int16_t PinToShort(VCoordinate c);

// How a view's size follows its superview's, per direction.
enum class SizeDeterminer : std::uint8_t {
  kSizeSuperView = 0,     // the superview's size in that direction
  kSizeRelSuperView = 1,  // keeps its distance to the superview's far edge
  kSizePage = 2,          // as fixed (no printing pages here)
  kSizeFillPages = 3,     // as fixed
  kSizeVariable = 4,      // the view computes it (CalcMinFrame), e.g. fit to text
  kSizeFixed = 5,         // never changes with the superview
};

// Directions for arrays indexed by direction.
inline constexpr int vSel = 0;
inline constexpr int hSel = 1;

}  // namespace fw

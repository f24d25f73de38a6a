/*
 * Does the integer arithmetic on points and rectangles, and on 16.16 fixed-point numbers, without
 * keeping any state between calls. Coordinates are 16 bits wide, so sums and products are formed
 * in wider types and pinned to -32768..32767 instead of wrapping. Rectangles exclude their right
 * and bottom edges, and one with no width or height counts as empty. Initialisers follow the field
 * order: top, left, bottom, right for a Rect, and v before h for a Point.
 */
#include "platform/quickdraw/geometry.h"

#include <algorithm>
#include <cmath>

namespace tb {
namespace {

std::int16_t Clamp16(std::int32_t x) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(x, -32768, 32767));
}

}  // namespace

void SetRect(Rect* r, std::int16_t left, std::int16_t top, std::int16_t right,
             std::int16_t bottom) {
  *r = Rect{top, left, bottom, right};
}

Rect MakeRect(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
  return Rect{top, left, bottom, right};
}

Point MakePoint(std::int16_t h, std::int16_t v) { return Point{v, h}; }

void OffsetRect(Rect* r, std::int16_t dh, std::int16_t dv) {
  r->left = Clamp16(r->left + dh);
  r->right = Clamp16(r->right + dh);
  r->top = Clamp16(r->top + dv);
  r->bottom = Clamp16(r->bottom + dv);
}

void InsetRect(Rect* r, std::int16_t dh, std::int16_t dv) {
  std::int32_t l = r->left + dh, rr = r->right - dh, t = r->top + dv, b = r->bottom - dv;
  // An inset that uses up the width or height gives the zero rectangle, not an inverted one: 0..10
  // inset by 5 leaves 5..5. Negative insets grow the rectangle.
  if (rr <= l || b <= t) {
    *r = Rect{};
    return;
  }
  *r = Rect{Clamp16(t), Clamp16(l), Clamp16(b), Clamp16(rr)};
}

// Rectangles that only touch do not meet: 0..10 and 10..20 give 10..10, so the answer is false and
// dst is zeroed.
bool SectRect(const Rect* a, const Rect* b, Rect* dst) {
  Rect r{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
         std::min(a->right, b->right)};
  if (EmptyRect(&r)) {
    *dst = Rect{};
    return false;
  }
  *dst = r;
  return true;
}

void UnionRect(const Rect* a, const Rect* b, Rect* dst) {
  *dst = Rect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
              std::max(a->right, b->right)};
}

bool PtInRect(Point pt, const Rect* r) {
  return pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

bool EmptyRect(const Rect* r) { return r->bottom <= r->top || r->right <= r->left; }

bool EqualRect(const Rect* a, const Rect* b) { return *a == *b; }

void Pt2Rect(Point a, Point b, Rect* dst) {
  *dst = Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

void PtToAngle(const Rect* r, Point pt, std::int16_t* angle) {
  double w = r->right - r->left, h = r->bottom - r->top;
  double dx = pt.h - (r->left + r->right) / 2.0;
  double dy = pt.v - (r->top + r->bottom) / 2.0;
  // Map the rect to a square so that its corners lie at 45 degrees.
  if (w > 0 && h > 0) {
    // The longer side is scaled down to the shorter. In a 200 x 100 rect the top right corner has
    // dx = 100, dy = -50; dx becomes 50 and the angle 45.
    if (w > h)
      dx *= h / w;
    else
      dy *= w / h;
  }
  if (dx == 0 && dy == 0) {
    *angle = 0;
    return;
  }
  double deg = std::atan2(dx, -dy) * 180.0 / M_PI;  // clockwise from 12 o'clock
  if (deg < 0) deg += 360.0;
  // Rounding can reach 360, as 359.6 does; the remainder brings it back to 0.
  auto a = static_cast<std::int32_t>(std::lround(deg)) % 360;
  *angle = static_cast<std::int16_t>(a);
}

void MapPt(Point* pt, const Rect* src, const Rect* dst) {
  // 64 bits: a frame spanning the whole plane gives products past 32 bits.
  const std::int64_t sw = src->right - src->left, sh = src->bottom - src->top;
  const std::int64_t dw = dst->right - dst->left, dh = dst->bottom - dst->top;
  // A source with no width or no height leaves both coordinates unchanged.
  if (sw == 0 || sh == 0) return;
  auto clamp = [](std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
  };
  // Multiplying before dividing keeps the precision, and the quotient truncates toward zero: 2 in
  // 0..3 mapped to 0..10 gives 20 / 3 = 6.
  pt->h = clamp(dst->left + (std::int64_t(pt->h) - src->left) * dw / sw);
  pt->v = clamp(dst->top + (std::int64_t(pt->v) - src->top) * dh / sh);
}

void MapRect(Rect* r, const Rect* src, const Rect* dst) {
  Point tl{r->top, r->left}, br{r->bottom, r->right};
  MapPt(&tl, src, dst);
  MapPt(&br, src, dst);
  *r = Rect{tl.v, tl.h, br.v, br.h};
}

void AddPt(Point src, Point* dst) {
  dst->h = Clamp16(dst->h + src.h);
  dst->v = Clamp16(dst->v + src.v);
}

void SubPt(Point src, Point* dst) {
  dst->h = Clamp16(dst->h - src.h);
  dst->v = Clamp16(dst->v - src.v);
}

void SetPt(Point* pt, std::int16_t h, std::int16_t v) { *pt = Point{v, h}; }

bool EqualPt(Point a, Point b) { return a == b; }

Fixed FixRatio(std::int16_t numer, std::int16_t denom) {
  // A zero denominator answers the largest value of the numerator's sign, with 0 / 0 counted as
  // positive.
  if (denom == 0) return numer >= 0 ? 0x7FFFFFFF : static_cast<Fixed>(0x80000000u);
  return static_cast<Fixed>((static_cast<std::int64_t>(numer) << 16) / denom);
}

// The 64-bit product carries 32 fraction bits; the shift drops 16 of them: 0x18000 times 0x20000
// (1.5 x 2) gives 0x30000, or 3.
Fixed FixMul(Fixed a, Fixed b) {
  std::int64_t p = (static_cast<std::int64_t>(a) * b) >> 16;
  return static_cast<Fixed>(std::clamp<std::int64_t>(p, INT32_MIN, INT32_MAX));
}

// Halves round upward: 2.5 gives 3 and -2.5 gives -2.
std::int16_t FixRound(Fixed f) { return Clamp16((f + 0x8000) >> 16); }

}  // namespace tb

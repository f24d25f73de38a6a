/*
 * Does region arithmetic on sorted bands of spans and converts them to and from the 16-bit region
 * record. Combine cuts two shapes into slices in which neither changes, merges the spans of each
 * slice with SpanOp and hands the result to AppendBand, which joins equal neighbours. Inset is
 * built from dilation and Combine, since eroding a shape is the same as growing what surrounds it.
 * ToHandle writes only the boundaries that change from one band to the next, and FromBytes replays
 * those changes to rebuild the bands. Coordinates are 32-bit until a shape is encoded.
 */
#include "platform/quickdraw/region_shape.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/quickdraw/regions.h"

namespace tb {
namespace {

using Xs = std::vector<std::int32_t>;

bool Apply(RegionShape::Op op, bool a, bool b) {
  switch (op) {
    case RegionShape::Op::kUnion:
      return a || b;
    case RegionShape::Op::kSect:
      return a && b;
    case RegionShape::Op::kDiff:
      return a && !b;
    case RegionShape::Op::kXor:
      return a != b;
  }
  return false;
}

// Combines two span lists of one scan line.
void SpanOp(const Xs& a, const Xs& b, RegionShape::Op op, Xs& out) {
  // Cleared before a and b are read, so out must not be either input. The loop then sweeps both
  // lists from left to right, flipping ina or inb at each boundary and emitting x only where the
  // combined state changes: {0, 10} and {5, 15} give {0, 15} for a union and {0, 5, 10, 15} for an
  // exclusive-or.
  out.clear();
  std::size_t i = 0, j = 0;
  bool ina = false, inb = false, inr = false;
  while (i < a.size() || j < b.size()) {
    std::int32_t x;
    if (j >= b.size() || (i < a.size() && a[i] < b[j])) {
      x = a[i++];
      ina = !ina;
    } else if (i >= a.size() || b[j] < a[i]) {
      x = b[j++];
      inb = !inb;
    } else {
      // A boundary shared by both lists is consumed in one step; taking them one after the other
      // could emit a change that has no width.
      x = a[i++];
      ++j;
      ina = !ina;
      inb = !inb;
    }
    bool r = Apply(op, ina, inb);
    if (r != inr) {
      if (!out.empty() && out.back() == x)
        out.pop_back();
      else
        out.push_back(x);
      inr = r;
    }
  }
}

// The symmetric difference of two sorted boundary lists.
Xs SymDiff(const Xs& a, const Xs& b) {
  // Boundaries found in both lists cancel. Between two bands this yields the points where the
  // outline changes: {0, 10} followed by {0, 5} gives {5, 10}. Applying the same points to the
  // first list gives back the second, which is how FromBytes decodes.
  Xs out;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

std::int16_t Get16(const std::uint8_t* p) {
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Writes in native byte order and moves the caller's pointer on. The value is cut to 16 bits
// without a check, so ToHandle clamps coordinates beforehand.
void Put16(std::uint8_t*& p, std::int32_t v) {
  auto x = static_cast<std::int16_t>(v);
  std::memcpy(p, &x, 2);
  p += 2;
}

constexpr std::int32_t kMinCoord = -32768;
constexpr std::int32_t kMaxCoord = 32766;  // 32767 is the end mark

}  // namespace

RegionShape RegionShape::FromRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) {
  RegionShape s;
  // An empty or inverted rectangle yields a shape without bands.
  if (right > left && bottom > top) s.bands_.push_back({top, bottom, {left, right}});
  return s;
}

RegionShape RegionShape::FromRect(const Rect& r) {
  return FromRect(r.left, r.top, r.right, r.bottom);
}

RegionShape RegionShape::FromRows(std::int32_t top, const std::vector<Xs>& rows) {
  RegionShape s;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::int32_t y = top + static_cast<std::int32_t>(i);
    s.AppendBand(y, y + 1, rows[i]);
  }
  return s;
}

void RegionShape::AppendBand(std::int32_t top, std::int32_t bottom, Xs xs) {
  // Bands with no spans are dropped, leaving a vertical gap. Empty therefore needs only to look at
  // the band count, and Bounds may take front and back of every band.
  if (bottom <= top || xs.empty()) return;
  // Joining equal touching bands keeps one form per region, which the member by member comparison
  // of shapes relies on.
  if (!bands_.empty() && bands_.back().bottom == top && bands_.back().xs == xs) {
    bands_.back().bottom = bottom;
    return;
  }
  bands_.push_back({top, bottom, std::move(xs)});
}

RegionShape RegionShape::Combine(const RegionShape& a, const RegionShape& b, Op op) {
  // Quick answers that keep the common cases cheap.
  if (a.Empty() || b.Empty()) {
    // With one side empty, union and exclusive-or return the other side, and a difference returns
    // a whichever side was empty.
    switch (op) {
      case Op::kUnion:
      case Op::kXor:
        return a.Empty() ? b : a;
      case Op::kSect:
        return {};
      case Op::kDiff:
        return a;
    }
  }
  // Collects every top and bottom edge of both shapes. Rows 0 to 10 and 5 to 15 give the slices 0
  // to 5, 5 to 10 and 10 to 15, and within a slice each shape has a single span list.
  Xs ys;
  ys.reserve(2 * (a.bands_.size() + b.bands_.size()));
  for (const auto& band : a.bands_) ys.insert(ys.end(), {band.top, band.bottom});
  for (const auto& band : b.bands_) ys.insert(ys.end(), {band.top, band.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  RegionShape out;
  const Xs empty;
  Xs xs;
  std::size_t ia = 0, ib = 0;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    std::int32_t y0 = ys[k], y1 = ys[k + 1];
    while (ia < a.bands_.size() && a.bands_[ia].bottom <= y0) ++ia;
    while (ib < b.bands_.size() && b.bands_[ib].bottom <= y0) ++ib;
    // The finished bands were skipped above, so a band that starts at or before y0 covers the
    // whole slice; otherwise the shape has a gap here and counts as empty.
    const Xs& xa = (ia < a.bands_.size() && a.bands_[ia].top <= y0) ? a.bands_[ia].xs : empty;
    const Xs& xb = (ib < b.bands_.size() && b.bands_[ib].top <= y0) ? b.bands_[ib].xs : empty;
    SpanOp(xa, xb, op, xs);
    out.AppendBand(y0, y1, xs);
  }
  return out;
}

RegionShape RegionShape::Offset(std::int32_t dh, std::int32_t dv) const {
  RegionShape s = *this;
  for (auto& band : s.bands_) {
    band.top += dv;
    band.bottom += dv;
    for (auto& x : band.xs) x += dh;
  }
  return s;
}

namespace {

// Grows every band's spans by d on both sides.
RegionShape DilateH(const RegionShape& s, std::int32_t d) {
  RegionShape out;
  Xs merged;
  for (const auto& band : s.Bands()) {
    merged.clear();
    for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2) {
      std::int32_t l = band.xs[i] - d, r = band.xs[i + 1] + d;
      // Spans that overlap or just touch after growing become one, as the list must be strictly
      // increasing: {0, 4, 6, 10} grown by 1 gives {-1, 11}.
      if (!merged.empty() && l <= merged.back())
        merged.back() = std::max(merged.back(), r);
      else
        merged.insert(merged.end(), {l, r});
    }
    out.AppendBand(band.top, band.bottom, merged);
  }
  return out;
}

// Grows every band by d above and below; overlapping bands unite.
RegionShape DilateV(const RegionShape& s, std::int32_t d) {
  const auto& bands = s.Bands();
  // Grown bands can overlap, so the rows are cut again at every grown edge. Bands 0 to 2 and 5 to
  // 7 grown by 2 become -2 to 4 and 3 to 9, and rows 3 to 4 take the union of both span lists.
  Xs ys;
  for (const auto& band : bands) ys.insert(ys.end(), {band.top - d, band.bottom + d});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  RegionShape out;
  Xs acc, tmp;
  std::size_t lo = 0;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    std::int32_t y0 = ys[k], y1 = ys[k + 1];
    while (lo < bands.size() && bands[lo].bottom + d <= y0) ++lo;
    acc.clear();
    // Bands are in ascending order, so the scan can stop at the first one whose grown top lies at
    // or below the end of the slice.
    for (std::size_t i = lo; i < bands.size() && bands[i].top - d < y1; ++i) {
      if (bands[i].top - d <= y0 && bands[i].bottom + d >= y1) {
        SpanOp(acc, bands[i].xs, RegionShape::Op::kUnion, tmp);
        acc.swap(tmp);
      }
    }
    out.AppendBand(y0, y1, acc);
  }
  return out;
}

// Returns what surrounds s inside its bounding box grown by margin. With a margin of at least 1
// the result encloses s on all sides.
RegionShape Complement(const RegionShape& s, std::int32_t margin) {
  std::int32_t l, t, r, b;
  s.Bounds(&l, &t, &r, &b);
  return RegionShape::Combine(RegionShape::FromRect(l - margin, t - margin, r + margin, b + margin),
                              s, RegionShape::Op::kDiff);
}

}  // namespace

RegionShape RegionShape::Inset(std::int32_t dh, std::int32_t dv) const {
  if (Empty()) return {};
  RegionShape s = *this;
  if (dh < 0) s = DilateH(s, -dh);
  if (dh > 0) {
    // Erosion: what stays outside the grown complement.
    RegionShape c = Complement(s, dh + 1);
    std::int32_t l, t, r, b;
    c.Bounds(&l, &t, &r, &b);
    s = Combine(FromRect(l, t, r, b), DilateH(c, dh), Op::kDiff);
  }
  if (dv < 0) s = DilateV(s, -dv);
  // The horizontal step may have used up the shape, leaving no bounds to build a frame from.
  if (dv > 0 && !s.Empty()) {
    RegionShape c = Complement(s, dv + 1);
    std::int32_t l, t, r, b;
    c.Bounds(&l, &t, &r, &b);
    s = Combine(FromRect(l, t, r, b), DilateV(c, dv), Op::kDiff);
  }
  return s;
}

bool RegionShape::Contains(std::int32_t h, std::int32_t v) const {
  // Finds the first band that ends below v; the check after it rejects a v that falls in a gap or
  // past the last band.
  auto it = std::upper_bound(bands_.begin(), bands_.end(), v,
                             [](std::int32_t y, const RegionBand& b) { return y < b.bottom; });
  if (it == bands_.end() || it->top > v) return false;
  auto x = std::upper_bound(it->xs.begin(), it->xs.end(), h);
  // An odd number of boundaries at or left of h means inside, so left edges belong to a span and
  // right edges don't: in {0, 10} 0 is inside and 10 is outside.
  return ((x - it->xs.begin()) & 1) != 0;
}

bool RegionShape::Meets(const Rect& r) const {
  return !Combine(*this, FromRect(r), Op::kSect).Empty();
}

void RegionShape::Bounds(std::int32_t* left, std::int32_t* top, std::int32_t* right,
                         std::int32_t* bottom) const {
  if (bands_.empty()) {
    *left = *top = *right = *bottom = 0;
    return;
  }
  std::int32_t l = std::numeric_limits<std::int32_t>::max();
  std::int32_t r = std::numeric_limits<std::int32_t>::min();
  for (const auto& band : bands_) {
    l = std::min(l, band.xs.front());
    r = std::max(r, band.xs.back());
  }
  *left = l;
  *right = r;
  *top = bands_.front().top;
  *bottom = bands_.back().bottom;
}

Rect RegionShape::BoundsRect() const {
  std::int32_t l, t, r, b;
  Bounds(&l, &t, &r, &b);
  auto c = [](std::int32_t x) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(x, kMinCoord, kMaxCoord));
  };
  return Rect{c(t), c(l), c(b), c(r)};
}

// Walks the bands just as ToHandle does; the two must change together, as the block is sized from
// this answer. Each line costs 4 bytes for its row and end mark plus 2 per boundary, and the list
// ends with a 2-byte mark. Rows 0 to 5 with {0, 10} and 5 to 10 with {0, 5} take three lines of 8
// bytes, 36 bytes in all with the 10-byte header.
std::int32_t RegionShape::EncodedSize() const {
  if (Empty() || IsRect()) return kRegionHeaderSize;
  std::int32_t size = kRegionHeaderSize + 2;
  const Xs empty;
  const Xs* prev = &empty;
  std::int32_t prevBottom = std::numeric_limits<std::int32_t>::min();
  for (const auto& band : bands_) {
    // A gap after the previous band needs a line of its own that closes its spans, after which the
    // next band starts from nothing.
    if (prevBottom != band.top && !prev->empty()) {
      size += 4 + 2 * static_cast<std::int32_t>(prev->size());
      prev = &empty;
    }
    size += 4 + 2 * static_cast<std::int32_t>(SymDiff(*prev, band.xs).size());
    prev = &band.xs;
    prevBottom = band.bottom;
  }
  size += 4 + 2 * static_cast<std::int32_t>(prev->size());
  return size;
}

std::int16_t RegionShape::ToHandle(RgnHandle rgn) const {
  // Keep every coordinate inside what a 16-bit region can say.
  const RegionShape& s = *this;
  RegionShape clamped;
  std::int32_t l, t, r, b;
  Bounds(&l, &t, &r, &b);
  const RegionShape* src = &s;
  if (l < kMinCoord || t < kMinCoord || r > kMaxCoord || b > kMaxCoord) {
    // Cuts off what lies outside the 16-bit range, so no boundary can collide with the end mark.
    clamped = Combine(s, FromRect(kMinCoord, kMinCoord, kMaxCoord, kMaxCoord), Op::kSect);
    src = &clamped;
  }
  std::int32_t size = src->EncodedSize();
  auto setEmpty = [&] {
    SetHandleSize(rgn, kRegionHeaderSize);
    if (auto* p = DerefAs<Region>(rgn)) *p = Region{kRegionHeaderSize, Rect{}};
  };
  if (size > 32767) {
    setEmpty();
    return rgnTooBigErr;
  }
  SetHandleSize(rgn, size);
  if (MemError() != kNoErr) return kMemFullErr;
  // The address is taken only after the resize, since that can move the block.
  std::uint8_t* p = Deref(rgn);
  if (!p) return kMemFullErr;
  Region head{static_cast<std::int16_t>(size), src->BoundsRect()};
  std::memcpy(p, &head, sizeof head);
  // For an empty or rectangular region the bounding box already says everything.
  if (size == kRegionHeaderSize) return kNoErr;
  std::uint8_t* w = p + kRegionHeaderSize;
  auto line = [&](std::int32_t v, const Xs& xs) {
    Put16(w, v);
    for (auto x : xs) Put16(w, x);
    Put16(w, kRegionEndMark);
  };
  const Xs empty;
  const Xs* prev = &empty;
  std::int32_t prevBottom = std::numeric_limits<std::int32_t>::min();
  for (const auto& band : src->bands_) {
    if (prevBottom != band.top && !prev->empty()) {
      line(prevBottom, *prev);
      prev = &empty;
    }
    line(band.top, SymDiff(*prev, band.xs));
    prev = &band.xs;
    prevBottom = band.bottom;
  }
  line(prevBottom, *prev);
  Put16(w, kRegionEndMark);
  return kNoErr;
}

std::optional<RegionShape> RegionShape::FromBytes(const std::uint8_t* data, std::int32_t avail) {
  if (!data || avail < kRegionHeaderSize) return std::nullopt;
  Region head;
  std::memcpy(&head, data, sizeof head);
  std::int32_t size = static_cast<std::uint16_t>(head.rgnSize);
  if (size < kRegionHeaderSize || size > avail) return std::nullopt;
  // A record of header size has no outline, so its bounding box is the region.
  if (size == kRegionHeaderSize) {
    const Rect& r = head.rgnBBox;
    return FromRect(r);
  }
  RegionShape s;
  Xs cur;
  std::int32_t pos = kRegionHeaderSize;
  std::int32_t prevV = std::numeric_limits<std::int32_t>::min();
  bool first = true;
  while (true) {
    if (pos + 2 > size) return std::nullopt;
    std::int16_t v = Get16(data + pos);
    pos += 2;
    if (v == kRegionEndMark) break;
    // Rows must strictly increase, as AppendBand expects its bands from top to bottom.
    if (!first && v <= prevV) return std::nullopt;
    Xs inv;
    while (true) {
      if (pos + 2 > size) return std::nullopt;
      std::int16_t h = Get16(data + pos);
      pos += 2;
      if (h == kRegionEndMark) break;
      if (!inv.empty() && h <= inv.back()) return std::nullopt;
      inv.push_back(h);
    }
    // Boundaries come in pairs; an odd count would leave a span without a right edge.
    if (inv.size() % 2 != 0) return std::nullopt;
    // The spans gathered so far hold from the previous line down to this one, so the band is added
    // before this line's changes are applied to cur.
    if (!first) s.AppendBand(prevV, v, cur);
    cur = SymDiff(cur, inv);
    prevV = v;
    first = false;
  }
  if (!cur.empty()) return std::nullopt;  // the outline never closes
  return s;
}

std::optional<RegionShape> RegionShape::FromHandle(RgnHandle rgn) {
  auto bytes = Bytes(rgn);
  if (bytes.empty()) return std::nullopt;
  return FromBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

}  // namespace tb

#include "platform/quickdraw/direct_paint.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/scan_rows.h"

namespace tb {
namespace {

bool gDirectPaint = true;

}  // namespace

void SetDirectPaintEnabled(bool on) { gDirectPaint = on; }
bool DirectPaintEnabled() { return gDirectPaint; }

DirectPainter::DirectPainter(CGrafPort& port, const PaintSource& src, std::int16_t mode) {
  if (!gDirectPaint) return;
  const std::int16_t m = NormalizeMode(mode);
  if (m < srcCopy || m > notSrcBic) return;
  const auto* pm = DerefAs<PixMap>(port.portPixMap);
  if (!pm || pm->pixelSize != 32) return;
  base_ = UsablePixels(*pm);
  if (!base_) return;
  const auto* pp = DerefAs<PixPat>(src.pp);
  if (src.pp && pp && pp->patType != kOneBitPatType) return;
  pat_ = src.pp && pp ? pp->pat1Data : src.pat;
  rowBytes_ = pm->rowBytes & kRowBytesMask;
  ox_ = pm->bounds.left;
  oy_ = pm->bounds.top;
  cl_ = pm->bounds.left;
  ct_ = pm->bounds.top;
  cr_ = pm->bounds.right;
  cb_ = pm->bounds.bottom;
  for (RgnHandle r : {port.visRgn, port.clipRgn}) {
    if (!r) continue;
    auto bytes = Bytes(r);
    if (bytes.size() < sizeof(Region)) return;
    Region head;
    std::memcpy(&head, bytes.data(), sizeof head);
    if (head.rgnSize != kRegionHeaderSize) return;  // not a rectangle
    cl_ = std::max<std::int32_t>(cl_, head.rgnBBox.left);
    ct_ = std::max<std::int32_t>(ct_, head.rgnBBox.top);
    cr_ = std::min<std::int32_t>(cr_, head.rgnBBox.right);
    cb_ = std::min<std::int32_t>(cb_, head.rgnBBox.bottom);
  }
  // Every boolean mode turns a destination pixel d into (d & A) ^ X for a
  // given source bit; A and X are read off the combiner.
  const PixelCombiner comb(*pm, port, mode);
  for (int set = 0; set < 2; ++set) {
    std::uint32_t x = comb.Bit(0, set != 0);
    rule_[set] = Rule{comb.Bit(0xFFFFFF, set != 0) ^ x, x};
  }
  solid_ = std::all_of(std::begin(pat_.pat), std::end(pat_.pat),
                       [&](std::uint8_t b) { return b == pat_.pat[0]; }) &&
           (pat_.pat[0] == 0 || pat_.pat[0] == 0xFF);
  ready_ = true;
}

void DirectPainter::Span(std::int32_t y, std::int32_t l, std::int32_t r) {
  if (y < ct_ || y >= cb_) return;
  RowSpans(y, &l, &r, 2);
}

void DirectPainter::Spans(std::int32_t y, const std::vector<std::int32_t>& xs) {
  if (y < ct_ || y >= cb_ || xs.size() < 2) return;
  RowSpans(y, xs.data(), xs.data() + 1, static_cast<std::ptrdiff_t>(xs.size()));
}

void DirectPainter::RowSpans(std::int32_t y, const std::int32_t* ls, const std::int32_t* rs,
                             std::ptrdiff_t n) {
  std::uint32_t* row = Row(y);
  const std::uint8_t bits = pat_.pat[(y - oy_) & 7];
  const bool solid = bits == 0 || bits == 0xFF;
  const bool copy = rule_[0].andMask == 0 && rule_[1].andMask == 0;
  std::uint32_t am[8], xv[8];
  for (int p = 0; p < 8; ++p) {
    const Rule& k = rule_[(bits >> (7 - p)) & 1];
    am[p] = k.andMask;
    xv[p] = k.xorValue;
  }
  for (std::ptrdiff_t s = 0; s + 1 < n; s += 2) {
    std::int32_t x = std::max(ls[s], cl_) - ox_;
    const std::int32_t end = std::min(rs[s], cr_) - ox_;
    if (x >= end) continue;
    if (copy && solid && end - x >= 8) {
      // Blocks of eight pixels; the last block may overlap the one before.
      for (; x + 8 <= end; x += 8) std::memcpy(row + x, xv, sizeof xv);
      if (x < end) std::memcpy(row + end - 8, xv, sizeof xv);
    } else if (copy && solid) {
      // Short runs: two stores that may overlap.
      const std::uint32_t v = xv[0];
      const std::int32_t len = end - x;
      if (len >= 4) {
        std::memcpy(row + x, xv, 16);
        std::memcpy(row + end - 4, xv, 16);
      } else if (len >= 2) {
        row[x] = row[x + 1] = v;
        row[end - 2] = row[end - 1] = v;
      } else {
        row[x] = v;
      }
    } else if (copy) {
      // Whole runs of eight pixels at a time.
      for (; x < end && (x & 7) != 0; ++x) row[x] = xv[x & 7];
      for (; x + 8 <= end; x += 8) std::memcpy(row + x, xv, sizeof xv);
      for (; x < end; ++x) row[x] = xv[x & 7];
    } else {
      for (; x < end; ++x) row[x] = (row[x] & am[x & 7]) ^ xv[x & 7];
    }
  }
}

namespace {

// The eight-lane masks of every byte: lane i all ones when bit i is set.
struct LaneMasks {
  std::uint32_t lanes[256][8];
  constexpr LaneMasks() : lanes() {
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i) lanes[b][i] = (b >> i) & 1 ? 0xFFFFFFFFu : 0u;
  }
};
constexpr LaneMasks kLaneMasks;

}  // namespace

// Paints the pixels of one row of the clip given as bits (bit i of a word:
// column 64 w + i from the clip's left).
class DirectPainter::RowPainter {
 public:
  RowPainter(const DirectPainter& p, std::int32_t y)
      : row_(p.Row(y) + (p.cl_ - p.ox_)), width_(p.cr_ - p.cl_) {
    const std::uint8_t bits = p.pat_.pat[(y - p.oy_) & 7];
    // Lane i of a group of eight starts at a pattern phase of its own.
    const std::int32_t phase0 = (p.cl_ - p.ox_) & 7;
    for (int i = 0; i < 8; ++i) {
      const Rule& k = p.rule_[(bits >> (7 - ((phase0 + i) & 7))) & 1];
      and_[i] = k.andMask;
      xor_[i] = k.xorValue;
    }
  }
  void Word(std::int32_t col, std::uint64_t inside) {
    for (int b = 0; b < 8 && inside; ++b, inside >>= 8, col += 8) {
      const auto byte = static_cast<std::uint8_t>(inside);
      if (byte == 0) continue;
      std::uint32_t* px = row_ + col;
      if (col + 8 > width_) {
        // The last group may reach past the clip: pixel by pixel.
        for (int i = 0; i < 8 && col + i < width_; ++i)
          if ((byte >> i) & 1) px[i] = (px[i] & and_[i]) ^ xor_[i];
        continue;
      }
      const std::uint32_t* m = kLaneMasks.lanes[byte];
      std::uint32_t out[8];
      for (int i = 0; i < 8; ++i) {
        const std::uint32_t d = px[i];
        const std::uint32_t v = (d & and_[i]) ^ xor_[i];
        out[i] = (v & m[i]) | (d & ~m[i]);
      }
      std::memcpy(px, out, sizeof out);
    }
  }

 private:
  std::uint32_t* row_;  // the clip's first pixel of the row
  std::int32_t width_;
  std::uint32_t and_[8], xor_[8];
};

void DirectPainter::EvenOddFill(const std::vector<Edge>& edges) {
  if (ClipEmpty()) return;
  const std::int32_t width = cr_ - cl_, height = cb_ - ct_;
  const std::size_t words = (static_cast<std::size_t>(width) + 63) / 64;
  // One bit per pixel of the clip: set where an odd number of crossings
  // start. Kept all zero between calls (each word is cleared as it is read).
  static std::vector<std::uint64_t> flags;
  if (flags.size() < words * static_cast<std::size_t>(height))
    flags.resize(words * static_cast<std::size_t>(height), 0);
  std::int32_t rowLo = cb_, rowHi = ct_;
  constexpr std::int64_t kLimit = 1 << 20;
  for (const auto& e : edges) {
    if (e.y0 == e.y1) continue;
    std::int64_t xa = std::clamp<std::int64_t>(e.x0, -kLimit, kLimit);
    std::int64_t ya = std::clamp<std::int64_t>(e.y0, -kLimit, kLimit);
    std::int64_t xb = std::clamp<std::int64_t>(e.x1, -kLimit, kLimit);
    std::int64_t yb = std::clamp<std::int64_t>(e.y1, -kLimit, kLimit);
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
    const std::int64_t first = std::max<std::int64_t>(ya, ct_);
    const std::int64_t last = std::min<std::int64_t>(yb, cb_);
    if (last <= first) continue;
    // The column where the edge crosses a row's centre line, as EdgeRows
    // works it out: ceil(N / D), N kept as q * D + r.
    const std::int64_t dx = xb - xa, dy = yb - ya, D = 2 * dy;
    const std::int64_t N = 2 * xa * dy + (2 * (first - ya) + 1) * dx - dy;
    std::int64_t q = scan_detail::FloorDiv(N, D), r = N - q * D;
    const std::int64_t iq = scan_detail::FloorDiv(2 * dx, D), ir = 2 * dx - iq * D;
    std::uint64_t* row = flags.data() + static_cast<std::size_t>(first - ct_) * words;
    for (std::int64_t y = first; y < last; ++y, row += words) {
      const std::int64_t c = q + (r != 0);
      if (c < cr_) {
        const auto bit = static_cast<std::size_t>(std::max<std::int64_t>(c, cl_) - cl_);
        row[bit >> 6] ^= std::uint64_t{1} << (bit & 63);
      }
      r += ir;
      q += iq;
      if (r >= D) {
        r -= D;
        ++q;
      }
    }
    rowLo = std::min(rowLo, static_cast<std::int32_t>(first));
    rowHi = std::max(rowHi, static_cast<std::int32_t>(last));
  }
  // Along each row: a pixel is inside where the flags up to it are odd. The
  // inside bits are painted eight pixels at a time, whatever the number of
  // spans they make.
  const std::uint64_t lastMask =
      (width & 63) ? (std::uint64_t{1} << (width & 63)) - 1 : ~std::uint64_t{0};
  for (std::int32_t y = rowLo; y < rowHi; ++y) {
    std::uint64_t* row = flags.data() + static_cast<std::size_t>(y - ct_) * words;
    RowPainter paint(*this, y);
    std::uint64_t inside = 0;  // the state left of the word, 0 or 1
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t x = row[w];
      row[w] = 0;
      if (x == 0 && inside == 0) continue;
      // Prefix parity within the word, then the state carried in.
      x ^= x << 1;
      x ^= x << 2;
      x ^= x << 4;
      x ^= x << 8;
      x ^= x << 16;
      x ^= x << 32;
      if (inside) x = ~x;
      inside = x >> 63;
      if (w + 1 == words) x &= lastMask;
      paint.Word(static_cast<std::int32_t>(w * 64), x);
    }
  }
}

void DirectPainter::ThinLine(Point a, Point b) {
  const PenLineWalk walk(a, b);
  // Only the positions on rows inside the clip are walked.
  const std::int64_t kA = std::max<std::int64_t>(0, std::int64_t(ct_) - walk.y0);
  const std::int64_t kB = std::min<std::int64_t>(walk.dy, std::int64_t(cb_) - 1 - walk.y0);
  if (kA > kB || cl_ >= cr_) return;
  const std::int64_t iBegin = walk.FirstOnRow(kA), iEnd = walk.FirstOnRow(kB + 1);
  // Offsets along both axes, each floor((2 d i + steps) / (2 steps)), kept
  // as a remainder that steps without division. Every position is its own
  // pixel: one axis moves at every step.
  const std::int64_t den = 2 * std::max<std::int64_t>(walk.steps, 1);
  auto start = [&](std::int64_t d, std::int64_t* q, std::int64_t* r) {
    // From the first position the offsets are 0 and the remainders `steps`
    // (below den): no division for a line that starts inside the clip.
    if (iBegin == 0) {
      *q = 0;
      *r = walk.steps;
      return;
    }
    std::int64_t n = walk.steps == 0 ? 0 : 2 * d * iBegin + walk.steps;
    *q = n / den;
    *r = n % den;
  };
  std::int64_t qx, rx, qy, ry;
  start(walk.adx, &qx, &rx);
  start(walk.dy, &qy, &ry);
  std::int32_t x = static_cast<std::int32_t>(walk.x0 + walk.sx * qx) - ox_;
  std::int32_t y = static_cast<std::int32_t>(walk.y0 + qy) - oy_;
  const std::int32_t left = cl_ - ox_, width = cr_ - cl_;
  const std::int32_t sx = walk.sx;
  const std::int64_t incX = 2 * walk.adx, incY = 2 * walk.dy;
  auto* row = reinterpret_cast<std::uint8_t*>(Row(y + oy_));
  std::uint8_t bits = pat_.pat[y & 7];
  // One walk for each kind of line: the longer axis moves at every step,
  // only the other one carries a remainder. `put` paints one pixel; a line
  // whose columns all lie inside the clip tests none of them.
  const std::int32_t xLast = walk.x0 + walk.sx * static_cast<std::int32_t>(walk.adx);
  const bool columnsInside = std::min(walk.x0, xLast) >= cl_ && std::max(walk.x0, xLast) < cr_;
  auto walkClipped = [&](auto&& put, auto clipped) {
    std::int64_t count = iEnd - iBegin;
    if (walk.adx >= walk.dy) {
      // Along x: y moves when its remainder carries.
      for (; count > 0; --count) {
        if (!clipped || static_cast<std::uint32_t>(x - left) < static_cast<std::uint32_t>(width))
          put(reinterpret_cast<std::uint32_t*>(row) + x, (bits >> (7 - (x & 7))) & 1);
        x += sx;
        ry += incY;
        const std::int64_t cy = -static_cast<std::int64_t>(ry >= den);
        ry -= den & cy;
        y -= static_cast<std::int32_t>(cy);
        row += rowBytes_ & cy;
        bits = pat_.pat[y & 7];
      }
    } else {
      // Along y: x moves when its remainder carries.
      for (; count > 0; --count) {
        if (!clipped || static_cast<std::uint32_t>(x - left) < static_cast<std::uint32_t>(width))
          put(reinterpret_cast<std::uint32_t*>(row) + x, (bits >> (7 - (x & 7))) & 1);
        rx += incX;
        const std::int64_t cx = -static_cast<std::int64_t>(rx >= den);
        rx -= den & cx;
        x += sx & static_cast<std::int32_t>(cx);
        ++y;
        row += rowBytes_;
        bits = pat_.pat[y & 7];
      }
    }
  };
  auto walkLine = [&](auto&& put) {
    if (columnsInside)
      walkClipped(put, std::false_type{});
    else
      walkClipped(put, std::true_type{});
  };
  if (rule_[0].andMask == 0 && rule_[1].andMask == 0) {
    if (solid_) {
      const std::uint32_t v = rule_[pat_.pat[0] ? 1 : 0].xorValue;
      walkLine([v](std::uint32_t* px, unsigned) { *px = v; });
    } else {
      const std::uint32_t v[2] = {rule_[0].xorValue, rule_[1].xorValue};
      walkLine([&v](std::uint32_t* px, unsigned bit) { *px = v[bit]; });
    }
  } else {
    const Rule r0 = rule_[0], r1 = rule_[1];
    walkLine([r0, r1](std::uint32_t* px, unsigned bit) {
      const Rule& k = bit ? r1 : r0;
      *px = (*px & k.andMask) ^ k.xorValue;
    });
  }
}

void DirectPainter::ThinLines(Point from, const Point* points, std::int32_t count) {
  // A solid pen replacing the pixels paints a line wholly inside the clip
  // by the bare walk of ThinLine: the same positions, nothing to test.
  const bool bare = solid_ && rule_[0].andMask == 0 && rule_[1].andMask == 0;
  const std::uint32_t value = rule_[pat_.pat[0] ? 1 : 0].xorValue;
  for (std::int32_t n = 0; n < count; ++n) {
    const Point a = from, b = points[n];
    from = b;
    std::int32_t ax = a.h, ay = a.v, bx = b.h, by = b.v;
    if (by < ay) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    if (!bare || ay < ct_ || by >= cb_ || std::min(ax, bx) < cl_ || std::max(ax, bx) >= cr_) {
      ThinLine(a, b);
      continue;
    }
    const std::int32_t sx = bx >= ax ? 1 : -1;
    const std::int32_t adx = std::abs(bx - ax), dy = by - ay;
    const std::int32_t steps = std::max(adx, dy), den = 2 * std::max(steps, 1);
    auto* row = reinterpret_cast<std::uint8_t*>(Row(ay));
    std::int32_t x = ax - ox_, r = steps;
    if (adx >= dy) {
      for (std::int32_t i = 0; i <= steps; ++i) {
        reinterpret_cast<std::uint32_t*>(row)[x] = value;
        x += sx;
        r += 2 * dy;
        // Without a branch: which way it goes follows no pattern.
        const std::int32_t carry = -static_cast<std::int32_t>(r >= den);
        r -= den & carry;
        row += rowBytes_ & carry;
      }
    } else {
      for (std::int32_t i = 0; i <= steps; ++i) {
        reinterpret_cast<std::uint32_t*>(row)[x] = value;
        row += rowBytes_;
        r += 2 * adx;
        const std::int32_t carry = -static_cast<std::int32_t>(r >= den);
        r -= den & carry;
        x += sx & carry;
      }
    }
  }
}

}  // namespace tb

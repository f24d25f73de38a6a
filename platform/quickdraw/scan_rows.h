// Scan-line walkers shared by the region builders and the direct painters:
// the rows a pen covers along a line and the even-odd spans of a set of
// edges, each limited to a band of rows so that clipping happens before any
// work is done outside it. Both walk in whole-number arithmetic, so every
// caller gets exactly the same pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/quickdraw/qd_types.h"

namespace tb {

struct Edge {
  std::int32_t x0, y0, x1, y1;
};

namespace scan_detail {

// n / d rounded down, for d > 0.
inline std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}
// n / d rounded up, for d > 0.
inline std::int64_t CeilDiv(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  return (n % d != 0 && n > 0) ? q + 1 : q;
}

// One coordinate of the pen's positions along a line: offset(i) =
// floor((2 * d * i + steps) / (2 * steps)) for 0 <= d <= steps, stepped
// without division.
class LineStepper {
 public:
  LineStepper(std::int64_t d, std::int64_t steps, std::int64_t i) : inc_(2 * d), den_(2 * steps) {
    if (steps == 0) {
      den_ = 1;
      inc_ = 0;
      return;
    }
    std::int64_t n = 2 * d * i + steps;
    q_ = n / den_;
    r_ = n % den_;
  }
  std::int64_t value() const { return q_; }
  void Step() {
    r_ += inc_;
    if (r_ >= den_) {
      r_ -= den_;
      ++q_;
    }
  }

 private:
  std::int64_t inc_, den_, q_ = 0, r_ = 0;
};

}  // namespace scan_detail

// The pen's positions moving from a to b, one per step of the longer axis,
// halves rounded away from the start so that the line is symmetric.
struct PenLineWalk {
  std::int32_t x0, y0;  // the upper end
  std::int32_t sx;      // +1 or -1: direction of x going down
  std::int64_t adx, dy, steps;

  PenLineWalk(Point a, Point b) {
    std::int32_t ax = a.h, ay = a.v, bx = b.h, by = b.v;
    if (by < ay) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    x0 = ax;
    y0 = ay;
    sx = bx >= ax ? 1 : -1;
    adx = std::abs(static_cast<std::int64_t>(bx) - ax);
    dy = static_cast<std::int64_t>(by) - ay;
    steps = std::max(adx, dy);
  }
  // The first position on row y0 + k (0 <= k <= dy + 1; dy + 1 gives steps + 1).
  std::int64_t FirstOnRow(std::int64_t k) const {
    if (k <= 0) return 0;
    if (k > dy) return steps + 1;
    return scan_detail::CeilDiv((2 * k - 1) * steps, 2 * dy);
  }
};

// Calls emit(y, left, right) for every row y in [yLo, yHi) that a pen of
// w x h covers moving from a to b (both ends included), top to bottom; the
// pen's top-left corner follows the line.
template <class Emit>
void PenLineRows(Point a, Point b, std::int32_t w, std::int32_t h, std::int32_t yLo,
                 std::int32_t yHi, Emit&& emit) {
  if (w <= 0 || h <= 0) return;
  const PenLineWalk walk(a, b);
  // Output row r (relative to y0) is covered by the positions of rows
  // r - h + 1 .. r; only the rows that reach [yLo, yHi) are walked.
  const std::int64_t rLo = std::max<std::int64_t>(0, std::int64_t(yLo) - walk.y0);
  const std::int64_t rHi = std::min<std::int64_t>(walk.dy + h, std::int64_t(yHi) - walk.y0);
  if (rLo >= rHi) return;
  const std::int64_t kA = std::max<std::int64_t>(0, rLo - h + 1);
  const std::int64_t kB = std::min<std::int64_t>(walk.dy, rHi - 1);
  // The x of the first and last position of every row kA..kB; x moves one
  // way only, so a run of rows reaches from one end's x to the other's.
  std::vector<std::int32_t> firstX(static_cast<std::size_t>(kB - kA + 1));
  std::vector<std::int32_t> lastX(firstX.size());
  const std::int64_t iBegin = walk.FirstOnRow(kA), iEnd = walk.FirstOnRow(kB + 1);
  scan_detail::LineStepper xs(walk.adx, walk.steps, iBegin), ys(walk.dy, walk.steps, iBegin);
  std::int64_t row = -1;
  for (std::int64_t i = iBegin; i < iEnd; ++i, xs.Step(), ys.Step()) {
    auto x = static_cast<std::int32_t>(walk.x0 + walk.sx * xs.value());
    std::int64_t k = ys.value() - kA;
    if (k != row) {
      firstX[static_cast<std::size_t>(k)] = x;
      row = k;
    }
    lastX[static_cast<std::size_t>(k)] = x;
  }
  for (std::int64_t r = rLo; r < rHi; ++r) {
    std::int64_t kmin = std::max<std::int64_t>(0, r - h + 1), kmax = std::min(r, walk.dy);
    std::int32_t xa = firstX[static_cast<std::size_t>(kmin - kA)];
    std::int32_t xb = lastX[static_cast<std::size_t>(kmax - kA)];
    emit(static_cast<std::int32_t>(walk.y0 + r), std::min(xa, xb), std::max(xa, xb) + w);
  }
}

// Calls emit(y, xs) for every row y in [yLo, yHi) that the even-odd fill of
// the closed outlines `edges` covers, xs the row's sorted, disjoint spans
// (l0, r0, l1, r1 ...). A pixel is inside when its centre is.
template <class Emit>
void EdgeRows(const std::vector<Edge>& edges, std::int32_t yLo, std::int32_t yHi, Emit&& emit) {
  // An edge crossing rows first..last-1 meets the centre line of row y at
  // x = xa + (y + 0.5 - ya) * dx / dy; the pixel column that starts there
  // is ceil(x - 0.5) = ceil(N / D) with D = 2 dy and N growing by 2 dx a
  // row. N is kept as q * D + r with 0 <= r < D. Coordinates are those of
  // points (16 bits), so everything but the first N fits 32 bits.
  struct Active {
    std::int32_t q, r, D, iq, ir, last;
  };
  struct Pending {
    std::int32_t first;
    Active a;
  };
  std::vector<Pending> pending;
  pending.reserve(edges.size());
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
    std::int64_t first = std::max<std::int64_t>(ya, yLo), last = std::min<std::int64_t>(yb, yHi);
    if (last <= first) continue;
    std::int64_t dx = xb - xa, dy = yb - ya, D = 2 * dy;
    std::int64_t N = 2 * xa * dy + (2 * (first - ya) + 1) * dx - dy;
    std::int64_t q = scan_detail::FloorDiv(N, D), iq = scan_detail::FloorDiv(2 * dx, D);
    pending.push_back(
        {static_cast<std::int32_t>(first),
         Active{static_cast<std::int32_t>(q), static_cast<std::int32_t>(N - q * D),
                static_cast<std::int32_t>(D), static_cast<std::int32_t>(iq),
                static_cast<std::int32_t>(2 * dx - iq * D), static_cast<std::int32_t>(last)}});
  }
  if (pending.empty()) return;
  std::sort(pending.begin(), pending.end(),
            [](const Pending& a, const Pending& b) { return a.first < b.first; });
  std::int32_t bottom = INT32_MIN;
  for (const auto& p : pending) bottom = std::max(bottom, p.a.last);
  std::vector<Active> active;
  std::vector<std::int32_t> cols, xs;
  std::size_t next = 0;
  for (std::int32_t y = pending.front().first; y < bottom; ++y) {
    // Step the edges of the row above to this row and drop the finished
    // ones, keeping them in order of their columns: the order changes
    // little from one row to the next, so each is inserted from where it
    // stood (the edges that start here come last and go to their place).
    std::size_t keep = 0;
    auto insert = [&](const Active& a) {
      const std::int32_t c = a.q + (a.r != 0);
      std::size_t j = keep;
      while (j > 0 && cols[j - 1] > c) {
        cols[j] = cols[j - 1];
        active[j] = active[j - 1];
        --j;
      }
      cols[j] = c;
      active[j] = a;
      ++keep;
    };
    const std::size_t before = active.size();
    std::size_t starting = 0;
    while (next + starting < pending.size() && pending[next + starting].first <= y) ++starting;
    cols.resize(before + starting);
    active.resize(before + starting);
    for (std::size_t i = 0; i < before; ++i) {
      Active a = active[i];
      if (a.last <= y) continue;
      a.r += a.ir;
      a.q += a.iq;
      const std::int32_t carry = a.r >= a.D;
      a.q += carry;
      a.r -= a.D & -carry;
      insert(a);
    }
    for (; starting > 0; --starting) insert(pending[next++].a);
    active.resize(keep);
    cols.resize(keep);
    if (active.empty()) {
      if (next < pending.size()) y = pending[next].first - 1;
      continue;
    }
    xs.clear();
    for (std::size_t i = 0; i + 1 < cols.size(); i += 2) {
      const std::int32_t l = cols[i], r = cols[i + 1];
      if (r <= l) continue;
      if (!xs.empty() && l <= xs.back()) {
        xs.back() = std::max(xs.back(), r);
      } else {
        xs.push_back(l);
        xs.push_back(r);
      }
    }
    if (!xs.empty()) emit(y, xs);
  }
}

}  // namespace tb

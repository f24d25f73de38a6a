#include "platform/quickdraw/scan_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tb {
namespace {

// The half-width of an ellipse of radii rx, ry at vertical distance dy from
// its centre.
double HalfWidth(double rx, double ry, double dy) {
  if (ry <= 0) return 0;
  double t = 1.0 - (dy * dy) / (ry * ry);
  return t <= 0 ? 0 : rx * std::sqrt(t);
}

}  // namespace

RegionShape OvalShape(const Rect& r) {
  return RoundRectShape(r, r.right - r.left, r.bottom - r.top);
}

RegionShape RoundRectShape(const Rect& r, std::int32_t ow, std::int32_t oh) {
  std::int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return {};
  ow = std::clamp(ow, 0, w);
  oh = std::clamp(oh, 0, h);
  if (ow == 0 || oh == 0) return RegionShape::FromRect(r);
  double rx = ow / 2.0, ry = oh / 2.0;
  std::vector<std::vector<std::int32_t>> rows(static_cast<std::size_t>(h));
  for (std::int32_t y = 0; y < h; ++y) {
    double yc = y + 0.5;
    double dy = 0;
    if (yc < ry)
      dy = ry - yc;
    else if (yc > h - ry)
      dy = yc - (h - ry);
    double inset = rx - HalfWidth(rx, ry, dy);
    // Pixels whose centres lie inside [inset, w - inset).
    auto l = static_cast<std::int32_t>(std::ceil(inset - 0.5));
    std::int32_t rr = w - l;
    if (rr > l) rows[static_cast<std::size_t>(y)] = {r.left + l, r.left + rr};
  }
  return RegionShape::FromRows(r.top, rows);
}

RegionShape WedgeOf(const RegionShape& shape, const Rect& r, std::int32_t start, std::int32_t arc) {
  if (arc == 0 || shape.Empty()) return {};
  if (arc >= 360 || arc <= -360) return shape;
  if (arc < 0) {
    start += arc;
    arc = -arc;
  }
  start %= 360;
  if (start < 0) start += 360;
  double w = r.right - r.left, h = r.bottom - r.top;
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double sx = 1, sy = 1;
  if (w > 0 && h > 0) {
    if (w > h)
      sx = h / w;
    else
      sy = w / h;
  }
  auto inside = [&](double x, double y) {
    double dx = (x - cx) * sx, dy = (y - cy) * sy;
    double deg = std::atan2(dx, -dy) * 180.0 / M_PI;
    if (deg < 0) deg += 360.0;
    double rel = deg - start;
    if (rel < 0) rel += 360.0;
    return rel < arc;
  };
  RegionShape out;
  std::vector<std::int32_t> xs;
  for (const auto& band : shape.Bands()) {
    for (std::int32_t y = band.top; y < band.bottom; ++y) {
      xs.clear();
      bool in = false;
      for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2) {
        for (std::int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x) {
          bool now = inside(x + 0.5, y + 0.5);
          if (now != in) {
            xs.push_back(x);
            in = now;
          }
        }
        if (in) {
          xs.push_back(band.xs[i + 1]);
          in = false;
        }
      }
      out.AppendBand(y, y + 1, xs);
    }
  }
  return out;
}

RegionShape EdgesShape(const std::vector<Edge>& edges) {
  // Each edge crosses the centres of rows first..last-1; an active list keeps
  // the edges of the current row.
  struct Active {
    std::int32_t first, last;
    double x0, y0, dx, dy;  // crossings as x0 + (y - y0) * dx / dy, exact for whole numbers
  };
  std::vector<Active> pending;
  for (const auto& e : edges) {
    if (e.y0 == e.y1) continue;
    double xa = e.x0, ya = e.y0, xb = e.x1, yb = e.y1;
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
    auto first = static_cast<std::int32_t>(std::ceil(ya - 0.5));
    auto last = static_cast<std::int32_t>(std::ceil(yb - 0.5));
    if (last > first) pending.push_back({first, last, xa, ya, xb - xa, yb - ya});
  }
  if (pending.empty()) return {};
  std::sort(pending.begin(), pending.end(),
            [](const Active& a, const Active& b) { return a.first < b.first; });
  std::int32_t bottom = INT32_MIN;
  for (const auto& a : pending) bottom = std::max(bottom, a.last);
  RegionShape out;
  std::vector<Active> active;
  std::vector<double> cross;
  std::vector<std::int32_t> xs;
  std::size_t next = 0;
  for (std::int32_t y = pending.front().first; y < bottom; ++y) {
    while (next < pending.size() && pending[next].first <= y) active.push_back(pending[next++]);
    active.erase(
        std::remove_if(active.begin(), active.end(), [y](const Active& a) { return a.last <= y; }),
        active.end());
    if (active.empty()) {
      if (next < pending.size()) y = pending[next].first - 1;
      continue;
    }
    double yc = y + 0.5;
    cross.clear();
    for (const auto& a : active) cross.push_back(a.x0 + (yc - a.y0) * a.dx / a.dy);
    std::sort(cross.begin(), cross.end());
    xs.clear();
    for (std::size_t i = 0; i + 1 < cross.size(); i += 2) {
      auto l = static_cast<std::int32_t>(std::ceil(cross[i] - 0.5));
      auto r = static_cast<std::int32_t>(std::ceil(cross[i + 1] - 0.5));
      if (r <= l) continue;
      if (!xs.empty() && l <= xs.back())
        xs.back() = std::max(xs.back(), r);
      else
        xs.insert(xs.end(), {l, r});
    }
    out.AppendBand(y, y + 1, xs);
  }
  return out;
}

RegionShape PenLineShape(Point a, Point b, std::int32_t w, std::int32_t h) {
  if (w <= 0 || h <= 0) return {};
  // The pen's positions along the line, one per step of the longer axis.
  std::int32_t x0 = a.h, y0 = a.v, x1 = b.h, y1 = b.v;
  if (y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  std::int32_t dx = x1 - x0, dy = y1 - y0;
  std::int32_t rowsN = dy + 1;
  std::vector<std::int32_t> minX(static_cast<std::size_t>(rowsN), INT32_MAX);
  std::vector<std::int32_t> maxX(static_cast<std::size_t>(rowsN), INT32_MIN);
  std::int32_t steps = std::max(std::abs(dx), dy);
  for (std::int32_t i = 0; i <= steps; ++i) {
    std::int32_t x = x0, y = y0;
    if (steps > 0) {
      // Round half away from the start so that the line is symmetric.
      std::int64_t nx = static_cast<std::int64_t>(dx) * i * 2 + (dx >= 0 ? steps : -steps);
      std::int64_t ny = static_cast<std::int64_t>(dy) * i * 2 + steps;
      x = x0 + static_cast<std::int32_t>(nx / (2 * steps));
      y = y0 + static_cast<std::int32_t>(ny / (2 * steps));
    }
    auto k = static_cast<std::size_t>(y - y0);
    minX[k] = std::min(minX[k], x);
    maxX[k] = std::max(maxX[k], x);
  }
  // Row y is covered by the pen positions of rows y - h + 1 .. y.
  std::vector<std::vector<std::int32_t>> rows(static_cast<std::size_t>(rowsN + h - 1));
  for (std::int32_t y = 0; y < rowsN + h - 1; ++y) {
    std::int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (std::int32_t k = std::max(0, y - h + 1); k <= std::min(y, rowsN - 1); ++k) {
      if (minX[static_cast<std::size_t>(k)] == INT32_MAX) continue;
      lo = std::min(lo, minX[static_cast<std::size_t>(k)]);
      hi = std::max(hi, maxX[static_cast<std::size_t>(k)]);
    }
    if (lo <= hi) rows[static_cast<std::size_t>(y)] = {lo, hi + w};
  }
  return RegionShape::FromRows(y0, rows);
}

RegionShape FrameOf(const RegionShape& outer, const RegionShape& inner) {
  return RegionShape::Combine(outer, inner, RegionShape::Op::kDiff);
}

}  // namespace tb

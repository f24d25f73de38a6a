/*
 * Works out which pixels ovals, round rects, wedges, filled outlines and pen lines cover, and
 * stores them as regions or as span lists per row. An oval is a round rect whose corner ovals fill
 * the whole rect, and a wedge is cut out of a shape that was built earlier. Filled outlines and
 * pen lines come row by row from the walkers in scan_rows.h, through callbacks that append each
 * row. A frame is the difference of two finished shapes. Nothing is kept between calls.
 */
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
  // Negative oval sizes, which a frame's inner shape can ask for, become 0 and so give square
  // corners.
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
    // For a 4 by 4 oval, row 0 has dy 1.5 and inset about 0.68, so l is 1 and rr is 3; row 1 has
    // inset about 0.06 and spans all four columns.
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
  // Turned clockwise: start 90 with arc -30 becomes start 60 with arc 30.
  if (arc < 0) {
    start += arc;
    arc = -arc;
  }
  // The remainder keeps its sign, so -30 still needs the added 360 to become 330.
  start %= 360;
  if (start < 0) start += 360;
  double w = r.right - r.left, h = r.bottom - r.top;
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double sx = 1, sy = 1;
  // The longer side is scaled down to the shorter: in a 200 by 100 rect the top right corner lies
  // at 45 degrees.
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
    // The start angle is inside and the end angle outside, so wedges of 0 to 90 and 90 to 180
    // share no pixel.
    return rel < arc;
  };
  // Along one scan line the angle moves one way only, through half a turn,
  // so the wedge's edges cross it at most once each (and the centre column
  // may flip it): only the pixels near those places are looked at one by
  // one, every stretch between them takes the state of its first pixel.
  const double toRad = M_PI / 180.0;
  std::vector<std::int32_t> cuts;
  RegionShape out;
  std::vector<std::int32_t> xs;
  for (const auto& band : shape.Bands()) {
    for (std::int32_t y = band.top; y < band.bottom; ++y) {
      const double yc = y + 0.5;
      const double ddy = (yc - cy) * sy;
      xs.clear();
      for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2) {
        const std::int32_t xl = band.xs[i], xr = band.xs[i + 1];
        cuts.assign({xl, xr});
        auto near = [&](double xc) {
          // Near 90 or 270 degrees the tangent can be huge; this test drops such an xc before the
          // cast to 32 bits.
          if (!(xc > xl - 4.0 && xc < xr + 4.0)) return;
          const auto p = static_cast<std::int32_t>(std::floor(xc));
          for (std::int32_t k = p - 2; k <= p + 3; ++k) cuts.push_back(std::clamp(k, xl, xr));
        };
        near(cx);
        for (double theta : {double(start), double(start + arc)}) {
          const double c = std::cos(theta * toRad);
          if (c == 0 || (ddy < 0) != (c > 0)) continue;  // the ray does not reach this line
          // At 45 degrees with ddy -10 and sx 0.5 the edge crosses at cx + 20.
          near(cx - ddy * std::tan(theta * toRad) / sx);
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
          const std::int32_t a = cuts[k], b = cuts[k + 1];
          if (!inside(a + 0.5, yc)) continue;
          if (!xs.empty() && xs.back() == a)
            xs.back() = b;
          else
            xs.insert(xs.end(), {a, b});
        }
      }
      out.AppendBand(y, y + 1, xs);
    }
  }
  return out;
}

RegionShape EdgesShape(const std::vector<Edge>& edges, std::int32_t yLo, std::int32_t yHi) {
  RegionShape out;
  EdgeRows(edges, yLo, yHi, [&](std::int32_t y, const std::vector<std::int32_t>& xs) {
    out.AppendBand(y, y + 1, xs);
  });
  return out;
}

RegionShape PenLineShape(Point a, Point b, std::int32_t w, std::int32_t h, std::int32_t yLo,
                         std::int32_t yHi) {
  RegionShape out;
  PenLineRows(a, b, w, h, yLo, yHi, [&](std::int32_t y, std::int32_t l, std::int32_t r) {
    out.AppendBand(y, y + 1, {l, r});
  });
  return out;
}

void PenPolylineRows(const std::vector<Point>& pts, std::int32_t w, std::int32_t h,
                     std::int32_t yLo, std::int32_t yHi,
                     std::vector<std::vector<std::int32_t>>& rows) {
  // Emptied even when the call then returns early; resize alone would keep old spans.
  rows.clear();
  if (pts.empty() || yHi <= yLo || w <= 0 || h <= 0) return;
  rows.resize(static_cast<std::size_t>(yHi - yLo));
  auto add = [&](std::int32_t y, std::int32_t l, std::int32_t r) {
    auto& row = rows[static_cast<std::size_t>(y - yLo)];
    row.push_back(l);
    row.push_back(r);
  };
  if (pts.size() == 1) PenLineRows(pts[0], pts[0], w, h, yLo, yHi, add);
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    PenLineRows(pts[i], pts[i + 1], w, h, yLo, yHi, add);
  // Each row's spans, sorted and joined where they meet or overlap.
  std::vector<std::pair<std::int32_t, std::int32_t>> spans;
  for (auto& row : rows) {
    if (row.size() <= 2) continue;
    spans.clear();
    for (std::size_t i = 0; i + 1 < row.size(); i += 2) spans.emplace_back(row[i], row[i + 1]);
    std::sort(spans.begin(), spans.end());
    row.clear();
    for (const auto& [l, r] : spans) {
      // Touching spans join too: [1, 3) and [3, 5) become [1, 5).
      if (!row.empty() && l <= row.back())
        row.back() = std::max(row.back(), r);
      else
        row.insert(row.end(), {l, r});
    }
  }
}

// An empty inner shape leaves all of outer.
RegionShape FrameOf(const RegionShape& outer, const RegionShape& inner) {
  return RegionShape::Combine(outer, inner, RegionShape::Op::kDiff);
}

}  // namespace tb

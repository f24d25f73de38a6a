#include "geometry/figure_orientation.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geometry/box_grid.h"

namespace {

// Outlines of fewer edges are scanned whole.
constexpr std::int32_t kIndexedEdges = 64;

// The crossings of the vertical line through px with the edges `edges`
// yields (edge k runs from vertex k − 1 to vertex k), in ascending edge
// order, classified as ClassifyPointAgainstOutline answers. An edge crosses when
// one end lies right of the line and the other on it or left of it (the
// line read as moved a step to the right), so that a boundary passing
// through a vertex on the line crosses it once and one touching it there
// twice or not at all. A point within 1e-10 of an edge, relative to the
// point's coordinates past 1, is on the boundary: vertices worked out as
// crossings are themselves rounded, and an edge between two of them can lean
// off the vertical by as much.
double OnBoundaryWidth(double px, double py) {
  return 1e-10 * std::max({1.0, std::abs(px), std::abs(py)});
}

template <typename ForEachEdge>
std::int16_t ClassifyByCrossings(double px, double py, const Point2DRecord* v,
                                 ForEachEdge&& edges) {
  const double tol = OnBoundaryWidth(px, py);
  // Every crossing is judged as it is found: how many lie below the point,
  // and whether one lies on it. No list is kept, so no number of crossings
  // is too many.
  std::int64_t n = 0, below = 0;
  bool onBoundary = false;
  edges([&](std::int32_t k) {
    const double x1 = X(v[k - 1]), y1 = Y(v[k - 1]), x2 = X(v[k]), y2 = Y(v[k]);
    if (x1 == x2 && y1 == y2) return true;
    if (!onBoundary && px >= std::min(x1, x2) - tol && px <= std::max(x1, x2) + tol &&
        py >= std::min(y1, y2) - tol && py <= std::max(y1, y2) + tol) {
      const double dx = x2 - x1, dy = y2 - y1;
      const double t =
          std::clamp(((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      const double ex = x1 + t * dx - px, ey = y1 + t * dy - py;
      onBoundary = ex * ex + ey * ey <= tol * tol;
    }
    if ((x1 > px) != (x2 > px)) {
      const double y = y1 + (y2 - y1) * (px - x1) / (x2 - x1);
      ++n;
      if (std::abs(py - y) <= tol) {
        onBoundary = true;
      } else if (y < py) {
        ++below;
      }
    }
    return true;
  });
  if (onBoundary || n < 2) return 0;
  // Taken in pairs from the lowest, the point lies inside a pair when an odd
  // number of crossings lie below it and one more above.
  return (below & 1) != 0 && below < n ? 1 : -1;
}

// The point test against one outline, asked many times: the edges are filed
// in vertical slabs by the x range they cover, so that a vertical line meets
// only the edges of its own slab, met in the same order as by a scan.
class OutlinePointTest {
 public:
  OutlinePointTest(const Point2DRecord* v, std::int32_t count) : v_(v), count_(count) {}

  std::int16_t Classify(double px, double py) {
    if (count_ <= kIndexedEdges) return ClassifyPointAgainstOutline(px, py, v_, count_);
    if (starts_.empty()) Build();
    // A line through the right end of the box meets the edges of the last
    // slab there. The edges near enough to hold the point on the boundary
    // lie in the same slab, or the whole outline is read.
    const double tol = OnBoundaryWidth(px, py);
    auto slabOf = [&](double x) {
      return std::min(std::floor((x - minX_) / width_), double(slabs_ - 1));
    };
    const double slab = slabOf(px);
    if (slabOf(px - tol) != slab || slabOf(px + tol) != slab)
      return ClassifyPointAgainstOutline(px, py, v_, count_);
    if (!(slab >= 0 && px <= maxX_)) return ClassifyByCrossings(px, py, v_, [](auto&&) {});
    const size_t at = size_t(slab);
    return ClassifyByCrossings(px, py, v_, [&](auto&& visit) {
      for (std::int32_t i = starts_[at]; i < starts_[at + 1]; ++i)
        if (!visit(members_[size_t(i)])) break;
    });
  }

 private:
  void Build() {
    const RealRect box = VertexBounds(v_, count_);
    minX_ = box.minFirst;
    maxX_ = box.maxFirst;
    slabs_ = std::max<std::int32_t>(1, count_ / 4);
    width_ = (box.maxFirst - box.minFirst) / slabs_;
    if (!(width_ > 0)) width_ = 1, slabs_ = 1;
    auto range = [&](std::int32_t k, std::int32_t& lo, std::int32_t& hi) {
      const double a = std::min(X(v_[k - 1]), X(v_[k])), b = std::max(X(v_[k - 1]), X(v_[k]));
      lo = std::clamp(std::int32_t(std::floor((a - minX_) / width_)), 0, slabs_ - 1);
      hi = std::clamp(std::int32_t(std::floor((b - minX_) / width_)), 0, slabs_ - 1);
    };
    starts_.assign(size_t(slabs_) + 1, 0);
    for (std::int32_t k = 1; k < count_; ++k) {
      std::int32_t lo, hi;
      range(k, lo, hi);
      for (std::int32_t c = lo; c <= hi; ++c) ++starts_[size_t(c) + 1];
    }
    for (size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    members_.resize(size_t(starts_.back()));
    std::vector<std::int32_t> fill(starts_.begin(), starts_.end() - 1);
    for (std::int32_t k = 1; k < count_; ++k) {
      std::int32_t lo, hi;
      range(k, lo, hi);
      for (std::int32_t c = lo; c <= hi; ++c) members_[size_t(fill[size_t(c)]++)] = k;
    }
  }

  const Point2DRecord* v_;
  std::int32_t count_;
  double minX_ = 0, maxX_ = 0, width_ = 1;
  std::int32_t slabs_ = 1;
  std::vector<std::int32_t> starts_, members_;
};

template <typename Classify>
bool InsideBy(const Point2DRecord* a, std::int32_t countA, Classify&& classify) {
  for (std::int32_t i = 0; i < countA; ++i) {
    const std::int16_t c = classify(X(a[i]), Y(a[i]));
    if (c == 1) return true;
    if (c == -1) return false;
  }
  // Every vertex lies on the other's boundary (a figure whose corners all
  // touch the other): the middles of a's edges decide, since the figures do
  // not cross.
  for (std::int32_t i = 1; i < countA; ++i) {
    const std::int16_t c = classify((X(a[i - 1]) + X(a[i])) / 2, (Y(a[i - 1]) + Y(a[i])) / 2);
    if (c == 1) return true;
    if (c == -1) return false;
  }
  return false;
}

}  // namespace

std::int16_t ClassifyPointAgainstOutline(double px, double py, const Point2DRecord* v,
                                         std::int32_t count) {
  return ClassifyByCrossings(px, py, v, [&](auto&& visit) {
    for (std::int32_t k = 1; k < count; ++k)
      if (!visit(k)) break;
  });
}

bool PolygonSignedAreaSign(std::int32_t first, std::int32_t last, const PolygonShape& shape) {
  double sum = 0;
  auto edge = [&sum](const Point2DRecord& p, const Point2DRecord& q) {
    sum += X(p) * (Y(q) - Y(p)) + 0.5 * (X(q) - X(p)) * (Y(q) - Y(p));
  };
  for (std::int32_t i = first; i < last; ++i) edge(shape.Vertex(i), shape.Vertex(i + 1));
  if (!SameXY(shape.Vertex(first), shape.Vertex(last)))
    edge(shape.Vertex(last), shape.Vertex(first));
  return sum > 0;
}

void ReverseVertexRun(std::int32_t first, std::int32_t last, PolygonShape& shape) {
  for (std::int32_t i = 0; i <= (last - first) / 2; ++i)
    std::swap(shape.Vertex(first + i), shape.Vertex(last - i));
}

void PreparePolylineElement(PolygonShape& shape, bool outerCounterClockwise) {
  const std::int32_t m = std::int32_t(shape.figures.size());
  // The nesting depths are all taken before any figure is turned. A figure
  // can only lie inside another whose box holds its own, so the box grid
  // spares the containment test for every other pair.
  std::vector<RealRect> boxes(static_cast<size_t>(m), RealRect{});
  for (std::int32_t f = 0; f < m; ++f) {
    const FigureSpan& s = shape.figures[size_t(f)];
    boxes[size_t(f)] = VertexBounds(&shape.Vertex(s.first), s.Count());
  }
  BoxGrid grid(boxes);
  std::vector<OutlinePointTest> tests;
  tests.reserve(size_t(m));
  for (const FigureSpan& s : shape.figures) tests.emplace_back(&shape.Vertex(s.first), s.Count());
  std::vector<bool> isHole(size_t(m), false);
  for (std::int32_t f = 0; f < m; ++f) {
    const FigureSpan& s = shape.figures[size_t(f)];
    if (s.last - s.first < 2) continue;
    int depth = 0;
    const RealRect& own = boxes[size_t(f)];
    grid.ForEachOverlapping(own, [&](std::int32_t g) {
      if (g == f) return;
      // Figures do not cross: one lies inside another only when its box lies
      // within the other's (up to the width of the boundary).
      const RealRect& other = boxes[size_t(g)];
      const double w =
          OnBoundaryWidth(std::max(std::abs(other.minFirst), std::abs(other.maxFirst)),
                          std::max(std::abs(other.minSecond), std::abs(other.maxSecond)));
      if (own.minFirst < other.minFirst - w || own.maxFirst > other.maxFirst + w ||
          own.minSecond < other.minSecond - w || own.maxSecond > other.maxSecond + w)
        return;
      if (InsideBy(&shape.Vertex(s.first), s.Count(),
                   [&](double x, double y) { return tests[size_t(g)].Classify(x, y); }))
        ++depth;
    });
    isHole[size_t(f)] = depth % 2 == 1;
  }
  std::int32_t firstOuter = -1;
  for (std::int32_t f = 0; f < m; ++f) {
    const FigureSpan& s = shape.figures[size_t(f)];
    if (s.last - s.first < 2) continue;
    const bool ccw = PolygonSignedAreaSign(s.first, s.last, shape);
    if ((ccw == outerCounterClockwise) == isHole[size_t(f)])
      ReverseVertexRun(s.first, s.last, shape);
    if (!isHole[size_t(f)] && firstOuter < 0) firstOuter = f;
  }
  if (m == 0 || !isHole[0] || firstOuter < 0) return;
  // An outer figure takes the first place; the vertices are rewritten in the
  // new table order.
  const std::vector<Point2DRecord> old = shape.vertices;
  std::swap(shape.figures[0], shape.figures[size_t(firstOuter)]);
  std::int32_t next = 1;
  for (FigureSpan& s : shape.figures) {
    const std::int32_t count = s.Count();
    std::copy(old.begin() + (s.first - 1), old.begin() + s.last,
              shape.vertices.begin() + (next - 1));
    s = {std::int16_t(next), std::int16_t(next + count - 1)};
    next += count;
  }
}

#include "geometry/figure_orientation.h"

#include <algorithm>
#include <utility>

#include "geometry/box_grid.h"

namespace {
constexpr int kMaxCrossings = 255;
}

std::int16_t ClassifyPointInPolygon(double px, double py, const Point2DRecord* v,
                                    std::int32_t count) {
  double crossings[kMaxCrossings];
  int n = 0;
  for (std::int32_t k = 1; k < count && n < kMaxCrossings; ++k) {
    const double x1 = X(v[k - 1]), y1 = Y(v[k - 1]), x2 = X(v[k]), y2 = Y(v[k]);
    if (x1 == x2 && y1 == y2) continue;
    if ((x1 > px && x2 < px) || (x2 > px && x1 < px))
      crossings[n++] = y1 + (y2 - y1) * (px - x1) / (x2 - x1);
  }
  std::sort(crossings, crossings + n);
  for (int i = 0; i < n; ++i)
    if (std::abs(py - crossings[i]) <= 1e-10) return 0;
  if (n < 2) return 0;
  for (int i = 0; i + 1 < n; i += 2)
    if (crossings[i] < py && py < crossings[i + 1]) return 1;
  return -1;
}

bool IsPolygonInsidePolygon(const Point2DRecord* a, std::int32_t countA, const Point2DRecord* b,
                            std::int32_t countB) {
  for (std::int32_t i = 0; i < countA; ++i) {
    const std::int16_t c = ClassifyPointInPolygon(X(a[i]), Y(a[i]), b, countB);
    if (c == 1) return true;
    if (c == -1) return false;
  }
  // Every vertex lies on b's boundary (a figure whose corners all touch the
  // other): the middles of a's edges decide, since the figures do not cross.
  for (std::int32_t i = 1; i < countA; ++i) {
    const double mx = (X(a[i - 1]) + X(a[i])) / 2, my = (Y(a[i - 1]) + Y(a[i])) / 2;
    const std::int16_t c = ClassifyPointInPolygon(mx, my, b, countB);
    if (c == 1) return true;
    if (c == -1) return false;
  }
  return false;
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
  // can only lie inside another whose box meets its own, so the box grid
  // spares the containment test for every other pair.
  std::vector<RealRect> boxes(static_cast<size_t>(m), RealRect{});
  for (std::int32_t f = 0; f < m; ++f) {
    const FigureSpan& s = shape.figures[size_t(f)];
    boxes[size_t(f)] = VertexBounds(&shape.Vertex(s.first), s.Count());
  }
  BoxGrid grid(boxes);
  std::vector<bool> isHole(size_t(m), false);
  for (std::int32_t f = 0; f < m; ++f) {
    const FigureSpan& s = shape.figures[size_t(f)];
    if (s.last - s.first < 2) continue;
    int depth = 0;
    grid.ForEachOverlapping(boxes[size_t(f)], [&](std::int32_t g) {
      if (g == f) return;
      const FigureSpan& t = shape.figures[size_t(g)];
      if (IsPolygonInsidePolygon(&shape.Vertex(s.first), s.Count(), &shape.Vertex(t.first),
                                 t.Count()))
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

#include "geometry/polygon_shape.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/byte_flips.h"

RealRect VertexBounds(const Point2DRecord* v, std::int32_t count) {
  RealRect r;
  if (count <= 0) return r;
  r = {X(v[0]), Y(v[0]), X(v[0]), Y(v[0])};
  for (std::int32_t i = 1; i < count; ++i) {
    if (X(v[i]) < r.minFirst) r.minFirst = X(v[i]);
    if (Y(v[i]) < r.minSecond) r.minSecond = Y(v[i]);
    if (X(v[i]) > r.maxFirst) r.maxFirst = X(v[i]);
    if (Y(v[i]) > r.maxSecond) r.maxSecond = Y(v[i]);
  }
  return r;
}

RealRect ShapeBounds(const PolygonShape& shape) {
  return VertexBounds(shape.vertices.data(), shape.VertexCount());
}

bool FigureTableIsSound(const PolygonShape& shape) {
  std::int32_t next = 1;
  for (const FigureSpan& f : shape.figures) {
    if (f.first != next || f.last < f.first || f.last > shape.VertexCount()) return false;
    next = f.last + 1;
  }
  return true;
}

void SetSingleFigure(PolygonShape& shape) {
  shape.figures.assign(1, FigureSpan{1, std::int16_t(shape.VertexCount())});
}

bool AddFigure(PolygonShape& target, PolygonShape& other) {
  if (target.VertexCount() + other.VertexCount() > kMaxElementVertices) return false;
  const std::int32_t base = target.VertexCount();
  target.vertices.insert(target.vertices.end(), other.vertices.begin(), other.vertices.end());
  for (const FigureSpan& f : other.figures)
    target.figures.push_back({std::int16_t(f.first + base), std::int16_t(f.last + base)});
  other.vertices.clear();
  other.figures.clear();
  return true;
}

namespace {

// Distance of p from the line through a and b (from a when they coincide).
double DistanceFromLine(const Point2DRecord& p, const Point2DRecord& a, const Point2DRecord& b) {
  const double dx = X(b) - X(a), dy = Y(b) - Y(a);
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len == 0 || !std::isfinite(len)) {
    const double exact = std::hypot(dx, dy);
    if (exact == 0) return std::hypot(X(p) - X(a), Y(p) - Y(a));
    return std::fabs(dx * (Y(p) - Y(a)) - dy * (X(p) - X(a))) / exact;
  }
  return std::fabs(dx * (Y(p) - Y(a)) - dy * (X(p) - X(a))) / len;
}

}  // namespace

// The cleaning of an operand on the kernel's working form, which the kernel
// relies on: a cleaned polyline of the same figures, or none. Closed figures
// lose every corner that lies on the line through its neighbours and go when
// fewer than three corners are left; open figures lose such inner vertices
// only. A shape of fewer than three vertices is left as it is.
bool ConvertToClosedPolygon(PolygonShape& shape) {
  if (shape.VertexCount() < 3) return !shape.vertices.empty();
  const RealRect bounds = ShapeBounds(shape);
  const double tolerance = 100 * PrecisionScaleOfBox(&bounds.minFirst);
  std::vector<Point2DRecord> kept;
  std::vector<FigureSpan> figures;
  kept.reserve(shape.vertices.size());
  // The figure's vertices as a ring linked both ways; a pass visits them in
  // order, and after a removal looks again at the same place, now holding
  // the vertex that followed.
  std::vector<std::int32_t> prev, next;
  for (const FigureSpan& f : shape.figures) {
    const Point2DRecord* v = &shape.Vertex(f.first);
    std::int32_t size = f.Count();
    if (size <= 0) continue;
    const bool closed = size >= 2 && SameXY(v[0], v[size - 1]);
    if (closed) --size;
    const std::int32_t minimum = closed ? 3 : 2;
    prev.resize(size_t(size));
    next.resize(size_t(size));
    for (std::int32_t i = 0; i < size; ++i) prev[size_t(i)] = i - 1, next[size_t(i)] = i + 1;
    if (closed && size > 0) prev[0] = size - 1, next[size_t(size - 1)] = 0;
    std::int32_t head = 0, count = size;
    bool removed = true;
    while (removed && count > 2) {
      removed = false;
      // Open figures keep their two ends: the pass runs from the second
      // vertex to the one before the last. Those visited and kept in this
      // pass lie before the place looked at.
      std::int32_t i = closed ? head : next[size_t(head)];
      std::int32_t visited = 0;
      while (visited < (closed ? count : count - 2) && count > 2) {
        const std::int32_t p = prev[size_t(i)], n = next[size_t(i)];
        if (DistanceFromLine(v[i], v[p], v[n]) <= tolerance) {
          next[size_t(p)] = n;
          prev[size_t(n)] = p;
          if (i == head) head = n;
          --count;
          removed = true;
        } else {
          ++visited;
        }
        i = n;
      }
    }
    if (count < minimum) continue;
    const std::int32_t first = std::int32_t(kept.size()) + 1;
    for (std::int32_t k = 0, i = head; k < count; ++k, i = next[size_t(i)]) kept.push_back(v[i]);
    if (closed) kept.push_back(v[head]);
    figures.push_back({std::int16_t(first), std::int16_t(kept.size())});
  }
  shape.vertices = std::move(kept);
  shape.figures = std::move(figures);
  return !shape.figures.empty();
}

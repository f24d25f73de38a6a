#include "geometry/polygon_shape.h"

#include <algorithm>
#include <cmath>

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
  const double len = std::hypot(dx, dy);
  if (len == 0) return std::hypot(X(p) - X(a), Y(p) - Y(a));
  return std::fabs(dx * (Y(p) - Y(a)) - dy * (X(p) - X(a))) / len;
}

}  // namespace

// Stand-in until the tool framework's polygon cleaning exists: the same
// contract (a cleaned polyline of the same figures, or none) on the kernel's
// working form. Closed figures lose every corner that lies on the line through
// its neighbours and go when fewer than three corners are left; open figures
// lose such inner vertices only. A shape of fewer than three vertices is left
// as it is.
bool ConvertToClosedPolygon(PolygonShape& shape) {
  if (shape.VertexCount() < 3) return !shape.vertices.empty();
  const RealRect bounds = ShapeBounds(shape);
  const double tolerance = 100 * PrecisionScaleOfBox(&bounds.minFirst);
  std::vector<Point2DRecord> kept;
  std::vector<FigureSpan> figures;
  kept.reserve(shape.vertices.size());
  for (const FigureSpan& f : shape.figures) {
    std::vector<Point2DRecord> ring(shape.vertices.begin() + (f.first - 1),
                                    shape.vertices.begin() + f.last);
    const bool closed = ring.size() >= 2 && SameXY(ring.front(), ring.back());
    if (closed) ring.pop_back();
    const size_t minimum = closed ? 3 : 2;
    bool removed = true;
    while (removed && ring.size() > 2) {
      removed = false;
      for (size_t i = closed ? 0 : 1; i < (closed ? ring.size() : ring.size() - 1); ++i) {
        if (ring.size() <= 2) break;
        const Point2DRecord& prev = ring[(i + ring.size() - 1) % ring.size()];
        const Point2DRecord& next = ring[(i + 1) % ring.size()];
        if (DistanceFromLine(ring[i], prev, next) <= tolerance) {
          ring.erase(ring.begin() + std::ptrdiff_t(i));
          removed = true;
          --i;
        }
      }
    }
    if (ring.size() < minimum) continue;
    const std::int32_t first = std::int32_t(kept.size()) + 1;
    kept.insert(kept.end(), ring.begin(), ring.end());
    if (closed) kept.push_back(ring.front());
    figures.push_back({std::int16_t(first), std::int16_t(kept.size())});
  }
  shape.vertices = std::move(kept);
  shape.figures = std::move(figures);
  return !shape.figures.empty();
}

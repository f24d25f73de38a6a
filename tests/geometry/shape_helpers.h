// Small shapes and measures shared by the geometry tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "geometry/polygon_shape.h"

namespace shapes {

using Ring = std::vector<std::pair<double, double>>;

// One closed figure per ring, each ring's first point repeated at its end.
inline PolygonShape FromRings(std::initializer_list<Ring> rings) {
  PolygonShape s;
  for (const Ring& r : rings) {
    const auto first = std::int16_t(s.vertices.size() + 1);
    for (const auto& [x, y] : r) s.vertices.push_back(MakeVertex(x, y));
    s.vertices.push_back(MakeVertex(r.front().first, r.front().second));
    s.figures.push_back({first, std::int16_t(s.vertices.size())});
  }
  return s;
}

inline Ring Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};  // counter-clockwise
}

inline Ring Reversed(Ring r) { return Ring(r.rbegin(), r.rend()); }

inline PolygonShape Square(double x0, double y0, double x1, double y1) {
  return FromRings({Rect(x0, y0, x1, y1)});
}

// Signed area of figure f (from 0), positive counter-clockwise.
inline double FigureArea(const PolygonShape& s, size_t f) {
  const FigureSpan& span = s.figures[f];
  double sum = 0;
  for (std::int32_t i = span.first; i < span.last; ++i) {
    const Point2DRecord &p = s.Vertex(i), &q = s.Vertex(i + 1);
    sum += X(p) * Y(q) - X(q) * Y(p);
  }
  const Point2DRecord &p = s.Vertex(span.last), &q = s.Vertex(span.first);
  sum += X(p) * Y(q) - X(q) * Y(p);
  return sum / 2;
}

inline double ShapeArea(const PolygonShape& s) {
  double a = 0;
  for (size_t f = 0; f < s.figures.size(); ++f) a += FigureArea(s, f);
  return a;
}

}  // namespace shapes

// The kernel's working form of a polyline element: its 110-byte header, its
// vertices (18-byte records, numbered from 1; the kernel reads the first
// coordinate as x and the second as y) and its figure table (first and last
// vertex of each figure, inclusive). polyline_record.h reads and writes the
// element records.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/geometry_records.h"

// The most vertices one element can count (its 16-bit point count).
inline constexpr std::int32_t kMaxElementVertices = 32767;

struct FigureSpan {
  std::int16_t first = 1;
  std::int16_t last = 0;
  std::int32_t Count() const { return last - first + 1; }
  bool operator==(const FigureSpan&) const = default;
};

struct PolygonShape {
  std::array<std::uint8_t, 110> header{};
  std::vector<Point2DRecord> vertices;
  std::vector<FigureSpan> figures;

  std::int32_t VertexCount() const { return std::int32_t(vertices.size()); }
  // Vertex i, numbered from 1.
  Point2DRecord& Vertex(std::int32_t i) { return vertices[size_t(i - 1)]; }
  const Point2DRecord& Vertex(std::int32_t i) const { return vertices[size_t(i - 1)]; }
};

inline double X(const Point2DRecord& p) { return p.first; }
inline double Y(const Point2DRecord& p) { return p.second; }
inline Point2DRecord MakeVertex(double x, double y) { return Point2DRecord{x, y, 0}; }
inline bool SameXY(const Point2DRecord& a, const Point2DRecord& b) {
  return a.first == b.first && a.second == b.second;
}

// Minimum x, minimum y, maximum x, maximum y of the vertices (zeros for none):
// RealRect's fields in that order, and the layout PrecisionScaleOfBox reads.
RealRect ShapeBounds(const PolygonShape& shape);
RealRect VertexBounds(const Point2DRecord* v, std::int32_t count);
// Every figure's first vertex is 1..n and each follows the one before.
bool FigureTableIsSound(const PolygonShape& shape);
// Figure tables on the kernel's working form: SetSingleFigure gives one
// figure spanning all vertices; AddFigure appends
// the other shape's vertices as further figures (the other is left empty),
// and answers false, changing nothing, when the sum would pass the vertex
// limit.
void SetSingleFigure(PolygonShape& shape);
bool AddFigure(PolygonShape& target, PolygonShape& other);
// Removes, figure by figure, the vertices that lie within 100 ×
// PrecisionScaleOfBox of the bounds from the line through their neighbours
// and drops closed figures left with fewer than three corners. Answers false
// (the shape is then empty) when no figure is left.
bool ConvertToClosedPolygon(PolygonShape& shape);

// Point and polygon containment by the crossings of a vertical line: the
// tests the hit tests of closed 2D kinds and the group picks use.
//
// A test walks the edges once. Every edge that meets the vertical line
// through the point gives a crossing ordinate; the answer follows from how
// many crossings lie below the point and whether one lies on it, counted as
// they are found. So any number of crossings is judged, nothing is allocated
// and nothing is sorted; the answer is the one a sorted list of the
// crossings taken in pairs (first and second, third and fourth, ...; an
// unpaired last one ignored) would give: the point is inside when it lies
// strictly between the two ordinates of a pair.
//
// Points and vertices are (x, y) as (first, second). The vertex records are
// the 18-byte element vertices; only x and y are read.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"

// Whether the closed polygon through the points holds the point, by the
// counting of ClosedPolygonCrossings below: the edge from the last point back
// to the first included (a list that repeats its first point as its last
// gives the same answer). Points are any records with x and y as first and
// second (element vertices, world point pairs). No point, nothing inside.
template <typename Point>
bool PointInClosedPolygon(const double point[2], const Point* points, std::int32_t count);

// The closed polygon through the vertices, the edge from the last vertex back
// to the first included. An edge counts when one end has x < px and the other
// x >= px (an end on the line counts as right of it), so a vertex on the line
// is met once. No tolerance: a point exactly on a crossing is outside.
bool PointInElementPolygon(const double point[2], const Point2DRecord* vertices,
                           std::int32_t count);

// The counting of PointInElementPolygon for polygons kept in other point
// layouts (the drawing context's point lists): feed every edge of the closed
// polygon, the closing one included, then ask Inside.
class ClosedPolygonCrossings {
 public:
  ClosedPolygonCrossings(double px, double py) : px_(px), py_(py) {}
  // Feeds the edge a-b.
  void Edge(double ax, double ay, double bx, double by) {
    if ((ax < px_) == (bx < px_)) return;
    const double y = ay + (by - ay) * (px_ - ax) / (bx - ax);
    if (y < py_) {
      ++below_;
    } else if (y == py_) {
      onCrossing_ = true;
    }
    ++count_;
  }
  // Strictly between the ordinates of a pair: an odd number below, one more
  // above, none on the point.
  bool Inside() const { return !onCrossing_ && (below_ & 1) != 0 && below_ < count_; }

 private:
  double px_, py_;
  std::int64_t below_ = 0, count_ = 0;
  bool onCrossing_ = false;
};

template <typename Point>
bool PointInClosedPolygon(const double point[2], const Point* points, std::int32_t count) {
  if (count < 1) return false;
  ClosedPolygonCrossings crossings(point[0], point[1]);
  for (std::int32_t k = 0; k < count; ++k) {
    const Point& a = points[k];
    const Point& b = points[k + 1 < count ? k + 1 : 0];
    crossings.Edge(a.first, a.second, b.first, b.second);
  }
  return crossings.Inside();
}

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

#include <cstddef>
#include <cstdint>

#include "core/geometry_records.h"

// The band around a crossing ordinate within which ClassifyPointInPolygon
// calls the point on the boundary.
inline constexpr double kCrossingBoundaryBand = 1e-10;

// The vertices form an open chain: edges join vertex k-1 to vertex k for k =
// 1..count-1 (a closed outline repeats its first vertex as its last). Only
// edges that strictly straddle the vertical line count; an edge with an end
// on the line and a vertical edge give no crossing. 1 inside, -1 outside, 0
// on the boundary (a crossing within kCrossingBoundaryBand of the point) or
// undecided (fewer than two crossings).
std::int16_t ClassifyPointInPolygon(const double point[2], const Point2DRecord* vertices,
                                    std::int32_t count);

// Whether polygon a lies inside polygon b: the first vertex of a that
// ClassifyPointInPolygon finds inside b answers true, the first outside
// answers false; vertices on b's boundary are skipped, and when all are, the
// answer is false. For figures that do not cross, as in a multi-figure
// polyline, this decides nesting.
bool IsPolygonInsidePolygon(const Point2DRecord* a, std::int32_t countA, const Point2DRecord* b,
                            std::int32_t countB);

// The closed polygon through the vertices, the edge from the last vertex back
// to the first included. An edge counts when one end has x < px and the other
// x >= px (an end on the line counts as right of it), so a vertex on the line
// is met once. No tolerance: a point exactly on a crossing is outside.
bool PointInElementPolygon(const double point[2], const Point2DRecord* vertices,
                           std::int32_t count);

struct RealPair;
// The same test for a polygon the caller has built as (x, y) pairs (the
// outlines that the polymorph and parallel-polyline kinds compute).
bool PointInClosedPolygon(const double point[2], const RealPair* points, std::size_t count);
// The counting of PointInElementPolygon: feed every edge of the closed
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

// Where two plane curves meet: lines, ellipses (centre C, perpendicular
// semi-axis vectors A and B: C + A cos θ + B sin θ) and quadratic curves
// (Q0 + t b + t² a with a = Q0 − 2 Q1 + Q2, b = 2 (Q1 − Q0)). The whole
// carriers are intersected; restricting to segments, arcs or 0..1 is the
// caller's business.
//
// Every routine clears the shared result list first, so after a call it holds
// that call's points alone; a failed or degenerate call leaves the count 0.
// The routines with a reference point replace it by the intersection nearest
// to it (strictly nearer than 1e10 and than every earlier point, in solver
// order).
#pragma once

#include <cstdint>

#include "geometry/real_point.h"

struct IntersectionEntry {
  double x = 0;
  double y = 0;
  double parameter = 0;
};

inline constexpr int kIntersectionRoom = 4;

struct IntersectionResultList {
  std::int16_t count = 0;
  IntersectionEntry entries[kIntersectionRoom];
};

// The program's one list. Entries beyond the count hold whatever an earlier
// call left there.
IntersectionResultList& IntersectionResults();
// The count through `count`; the entries.
const IntersectionEntry* GetIntersectionResults(std::int16_t& count);

// The ellipse's axis frame: origin C, x along B, y along A. Both normalise the
// axis vectors they are given in place.
void PointToAxisFrame(RealPoint& p, const RealPoint& centre, RealPoint& a, RealPoint& b);
void PointFromAxisFrame(RealPoint& p, const RealPoint& centre, RealPoint& a, RealPoint& b);

// One entry with the parameter along the second line (0 at p3, 1 at p4);
// the point also goes to `out`. Parallel lines (exact test): false.
bool IntersectLinesToList(const RealPoint& p1, const RealPoint& p2, const RealPoint& p3,
                          const RealPoint& p4, RealPoint& out);
// Parameters along the line. p1 and p2 are overwritten with their images in
// the ellipse's axis frame: callers pass copies.
bool IntersectEllipseWithLine(const RealPoint& c, RealPoint a, RealPoint b, RealPoint& p1,
                              RealPoint& p2, RealPoint& reference);
// Parameters are the curve's t. A line parallel to the curve's axis meets it
// once (none when it also misses it).
bool IntersectLineWithQuadratic(const RealPoint& p1, const RealPoint& p2, const RealPoint& q0,
                                const RealPoint& q1, const RealPoint& q2, RealPoint& reference);
// Parameters are the curve's t; true when a point was chosen. q0..q2 are
// overwritten with their images in the ellipse's axis frame.
bool IntersectEllipseWithQuadratic(const RealPoint& c, RealPoint a, RealPoint b, RealPoint& q0,
                                   RealPoint& q1, RealPoint& q2, RealPoint& reference);
// Parameters are the first curve's t; true when a point was chosen. A
// straight second curve gives false: callers retry with the curves exchanged.
bool IntersectQuadratics(const RealPoint& q0, const RealPoint& q1, const RealPoint& q2,
                         const RealPoint& r0, const RealPoint& r1, const RealPoint& r2,
                         RealPoint& reference);

// Plane geometry on pairs of reals (first, second) and triples (first,
// second, third): intersections, projections, cross products, growing
// rectangles and boxes, and the nearest points on the constraint curves of
// the snapping chain.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"

struct RealPair;

// The lines a1-a2 and b1-b2: 0 when parallel (t := the determinant), else
// the sign of the determinant, with the crossing in `out` and t its
// parameter along b.
std::int16_t IntersectLines2D(const RealPair& a1, const RealPair& a2, const RealPair& b1,
                              const RealPair& b2, RealPair& out, double& t);
// 1 when the segments meet (within a tolerance of the size of a), with the
// meeting point in `out` and its parameter along a in t; else 0.
std::int16_t IntersectSegments2D(const RealPair& a1, const RealPair& a2, const RealPair& b1,
                                 const RealPair& b2, RealPair& out, double& t);
double Distance2D(const RealPair& p, const RealPair& q);
// The signed distance of p from the line a-b, the foot of the
// perpendicular and (when asked) its parameter along a-b.
double ProjectPointOntoLine2D(const RealPair& a, const RealPair& b, const RealPair& p,
                              RealPair& foot, double* parameter);
// True when the foot of p lies on the segment a-b and p is not further than
// the limit (-1: no limit); the limit then becomes the distance.
bool PointNearSegment2D(const RealPair& p, const RealPair& a, const RealPair& b, double& limit,
                        double& parameter);
// out = v × u in (first, second, third) components.
void CrossProduct3D(const Coord3& u, const Coord3& v, Coord3& out);
// Scales the (non-zero) vector to the length.
void ScaleVectorToLength(double& x, double& y, double length);
void ExtendRealRectByPoint(double second, double first, RealRect& rect);
bool Points2DEqual(const RealPair& p, const RealPair& q);

// The point becomes the foot of its perpendicular on the line a-b; false
// (the point kept) when a equals b.
bool PerpendicularFoot(const RealPair& a, const RealPair& b, RealPair& point);
// The point becomes the nearest point of the ellipse with centre c and
// perpendicular half-axis vectors A and B; answers it.
RealPair NearestPointOnEllipse(const RealPair& c, const RealPair& axisA, const RealPair& axisB,
                               RealPair& point);
// The point becomes the nearest point of the quadratic curve c0 c1 c2
// (extended beyond its ends); answers its parameter, -1 when none.
double NearestPointOnQuadraticBezier(const RealPair& c0, const RealPair& c1, const RealPair& c2,
                                     RealPair& point);

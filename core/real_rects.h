// Rectangles of reals (minimum first, minimum second, maximum first, maximum
// second; the first coordinate is the vertical one), 3D boxes, and the angle
// factors. Boundaries are inclusive.
#pragma once

#include "core/geometry_records.h"

// True when the rectangles share a point (edges included). Inline: the
// redraw asks it for every element.
inline bool RealRectsOverlap(const RealRect& a, const RealRect& b) {
  if (a.minFirst > b.maxFirst || a.maxFirst < b.minFirst || a.minSecond > b.maxSecond) return false;
  return a.maxSecond >= b.minSecond;
}
// True when a lies inside b (equal edges allowed).
bool RealRectInside(const RealRect& a, const RealRect& b);
// The point lies in the rectangle or on its edge; three argument layouts.
bool RealPointInRect(const Point2DRecord& p, const RealRect& r);
bool RealPointInRect2(double first, double second, const RealRect& r);
bool RealPointInRect3(const RealRect& r, const double point[2]);

RealRect& RealRectFromPoints(const Point2DRecord& p, const Point2DRecord& q, RealRect& out);
RealRect& RealBoxFromTwoPoints(const double p[2], const double q[2], RealRect& out);
RealRect& RealRectFromCoordinates(RealRect& out, double f1, double s1, double f2, double s2);
RealRect& UnionRealRects(const RealRect& a, const RealRect& b, RealRect& out);
RealBox3D& UnionBoxes3D(const RealBox3D& a, const RealBox3D& b, RealBox3D& out);
// out = the larger minima and smaller maxima; true when out is not inverted
// on either coordinate (rectangles sharing an edge intersect).
bool IntersectRealRects(const RealRect& a, const RealRect& b, RealRect& out);
// Second-coordinate edges move out by d2, first-coordinate edges by d1.
void GrowRealRect(RealRect& r, double d2, double d1);
void ShrinkRealRect(RealRect& r, double d2, double d1);
// Grows the rectangle so that it holds the point (first, second).
void ExtendBoxByBox(const double point[2], RealRect& r);

inline constexpr double kDegreesToRadians = 0.017453292519943295;
inline constexpr double kRadiansToDegrees = 57.29577951308232;
double DegreesToRadians(double degrees);
double RadiansToDegrees(double radians);

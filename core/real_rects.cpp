/*
 * Builds, combines and tests boxes of doubles. The point tests all end in RealPointInRect2 and the
 * two-point builders in RealRectFromCoordinates, so the edge rule and the sorting of corners each
 * live in one place. Functions that produce a box write it to the caller's object and, except for
 * the intersection, return that object too.
 */
#include "core/real_rects.h"

#include <algorithm>
#include <cmath>

bool RealRectInside(const RealRect& a, const RealRect& b) {
  return a.minFirst >= b.minFirst && a.minSecond >= b.minSecond && a.maxFirst <= b.maxFirst &&
         a.maxSecond <= b.maxSecond;
}

bool RealPointInRect2(double first, double second, const RealRect& r) {
  return first >= r.minFirst && first <= r.maxFirst && second >= r.minSecond &&
         second <= r.maxSecond;
}

bool RealPointInRect(const Point2DRecord& p, const RealRect& r) {
  return RealPointInRect2(p.first, p.second, r);
}

bool RealPointInRect3(const RealRect& r, const double point[2]) {
  return RealPointInRect2(point[0], point[1], r);
}

RealRect& RealRectFromCoordinates(RealRect& out, double f1, double s1, double f2, double s2) {
  out.minFirst = std::min(f1, f2);
  out.maxFirst = std::max(f1, f2);
  out.minSecond = std::min(s1, s2);
  out.maxSecond = std::max(s1, s2);
  return out;
}

RealRect& RealRectFromPoints(const Point2DRecord& p, const Point2DRecord& q, RealRect& out) {
  return RealRectFromCoordinates(out, p.first, p.second, q.first, q.second);
}

RealRect& RealBoxFromTwoPoints(const double p[2], const double q[2], RealRect& out) {
  return RealRectFromCoordinates(out, p[0], p[1], q[0], q[1]);
}

RealRect& UnionRealRects(const RealRect& a, const RealRect& b, RealRect& out) {
  // Completed before out is written, so out may be a or b and a box can be accumulated in place.
  const RealRect u{std::min(a.minFirst, b.minFirst), std::min(a.minSecond, b.minSecond),
                   std::max(a.maxFirst, b.maxFirst), std::max(a.maxSecond, b.maxSecond)};
  out = u;
  return out;
}

RealBox3D& UnionBoxes3D(const RealBox3D& a, const RealBox3D& b, RealBox3D& out) {
  RealBox3D u;
  for (int i = 0; i < 3; ++i) {
    u.min[i] = std::min(a.min[i], b.min[i]);
    u.max[i] = std::max(a.max[i], b.max[i]);
  }
  out = u;
  return out;
}

bool IntersectRealRects(const RealRect& a, const RealRect& b, RealRect& out) {
  const RealRect i{std::max(a.minFirst, b.minFirst), std::max(a.minSecond, b.minSecond),
                   std::min(a.maxFirst, b.maxFirst), std::min(a.maxSecond, b.maxSecond)};
  out = i;
  // An inverted result still stays in out: ranges 0..2 and 5..8 leave 5..2 and answer false, while
  // 0..2 and 2..5 leave 2..2 and answer true.
  return !(out.maxFirst < out.minFirst) && !(out.maxSecond < out.minSecond);
}

void GrowRealRect(RealRect& r, double d2, double d1) {
  r.minSecond -= d2;
  r.maxSecond += d2;
  r.minFirst -= d1;
  r.maxFirst += d1;
}

// Nothing stops the edges at the centre: shrinking 0..4 by 3 gives 3..1, an inverted rectangle.
void ShrinkRealRect(RealRect& r, double d2, double d1) { GrowRealRect(r, -d2, -d1); }

void ExtendBoxByBox(const double point[2], RealRect& r) {
  // The tests are independent, not else-if, because one point can move both edges of an inverted
  // rectangle: 1..-1 extended by 0 becomes 0..0.
  if (r.maxFirst < point[0]) r.maxFirst = point[0];
  if (r.minFirst > point[0]) r.minFirst = point[0];
  if (r.maxSecond < point[1]) r.maxSecond = point[1];
  if (r.minSecond > point[1]) r.minSecond = point[1];
}

double DegreesToRadians(double degrees) { return degrees * kDegreesToRadians; }
double RadiansToDegrees(double radians) { return radians * kRadiansToDegrees; }

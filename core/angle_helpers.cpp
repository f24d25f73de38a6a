#include "core/angle_helpers.h"

#include <cmath>
#include <numbers>

#include "core/layout.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The quadrant rule shared by the helpers: the base angle b in the quadrant
// of (x, y), where `upper` and `right` say which half the vector lies in.
double InQuadrant(double b, bool upper, bool right, double half, double full) {
  if (upper) return right ? b : half - b;
  return right ? full - b : half + b;
}

}  // namespace

double AngleOfVector(double x, double y) {
  if (x == 0 && y == 0) return 0;
  double b;
  if (x == 0)
    b = kPi / 2;
  else if (y == 0)
    b = 0;
  else
    b = std::atan(std::fabs(y / x));
  return InQuadrant(b, y >= 0, x > 0, kPi, 2 * kPi);
}

double VectorAngle(const double* u, const double* w) {
  double b;
  if (*u != 0 && *w != 0)
    b = std::atan(std::fabs(*w / *u));
  else if (*u == 0 && *w != 0)
    b = kPi / 2;
  else
    b = 0;
  return InQuadrant(b, *w > 0, *u > 0, kPi, 2 * kPi);
}

namespace {

// The direction of p→q from south towards east, before the final
// reduction, with the given units for a quarter, a half and a full turn.
double SouthAngle(const RealPair& p, const RealPair& q, double unit, double quarter, double half,
                  double full) {
  const double dx = q.second - p.second;
  const double d = p.first - q.first;
  double b;
  if (dx != 0 && d != 0)
    b = std::atan(std::fabs(dx / d)) * unit;
  else if (d == 0 && dx != 0)
    b = quarter;
  else
    b = 0;
  double a;
  if (dx > 0)
    a = d > 0 ? full - b : b + half;
  else
    a = d > 0 ? b : half - b;
  return full - a;
}

}  // namespace

double SegmentAngle(const RealPair& p, const RealPair& q) {
  double a = SouthAngle(p, q, kDegreesPerRadian, 90, 180, 360);
  if (a >= 360) a -= 360 * std::floor(a / 360);
  return a;
}

double AngleBetweenPoints(const RealPair& p, const RealPair& q) {
  return SouthAngle(p, q, 1.0, kPi / 2, kPi, 2 * kPi);
}

#include "core/plane_geometry.h"

#include <cmath>

#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/polynomial_solvers.h"

std::int16_t IntersectLines2D(const RealPair& a1, const RealPair& a2, const RealPair& b1,
                              const RealPair& b2, RealPair& out, double& t) {
  const double det = (b2.second - b1.second) * (a2.first - a1.first) -
                     (a2.second - a1.second) * (b2.first - b1.first);
  if (det == 0) {
    t = det;
    return 0;
  }
  t = ((a2.second - a1.second) * (b1.first - a1.first) -
       (a2.first - a1.first) * (b1.second - a1.second)) /
      det;
  out = {b1.first + t * (b2.first - b1.first), b1.second + t * (b2.second - b1.second)};
  return det > 0 ? 1 : -1;
}

std::int16_t IntersectSegments2D(const RealPair& a1, const RealPair& a2, const RealPair& b1,
                                 const RealPair& b2, RealPair& out, double& t) {
  const double box[4] = {std::fmin(a1.first, a2.first), std::fmin(a1.second, a2.second),
                         std::fmax(a1.first, a2.first), std::fmax(a1.second, a2.second)};
  const double tol = PrecisionScaleOfBox(box);
  RealPair crossing;
  double tb = 0;
  if (IntersectLines2D(a1, a2, b1, b2, crossing, tb) == 0) return 0;
  if (tb < -tol || tb > 1 + tol) return 0;
  RealPair unused;
  double ta = 0;
  if (IntersectLines2D(b1, b2, a1, a2, unused, ta) == 0) return 0;
  if (ta < -tol || ta > 1 + tol) return 0;
  out = crossing;
  t = ta;
  return 1;
}

double Distance2D(const RealPair& p, const RealPair& q) {
  return std::sqrt((p.first - q.first) * (p.first - q.first) +
                   (p.second - q.second) * (p.second - q.second));
}

double ProjectPointOntoLine2D(const RealPair& a, const RealPair& b, const RealPair& p,
                              RealPair& foot, double* parameter) {
  const RealPair q{p.first + (b.second - a.second), p.second + (a.first - b.first)};
  double t = 0;
  foot = p;
  IntersectLines2D(p, q, a, b, foot, t);
  if (parameter) *parameter = t;
  const double side = (p.second - foot.second) * (b.first - a.first) -
                      (b.second - a.second) * (p.first - foot.first);
  const double d = Distance2D(p, foot);
  if (side == 0) return 0;
  return side > 0 ? d : -d;
}

bool PointNearSegment2D(const RealPair& p, const RealPair& a, const RealPair& b, double& limit,
                        double& parameter) {
  if (Points2DEqual(a, b)) return false;
  const double pa[2] = {a.first, a.second}, pb[2] = {b.first, b.second};
  const double tol = PrecisionScaleOfSegment(pa, pb);
  RealPair foot;
  const double d = std::fabs(ProjectPointOntoLine2D(a, b, p, foot, nullptr));
  if (limit != -1 && d > limit) return false;
  if (std::fabs(b.second - a.second) > std::fabs(b.first - a.first))
    parameter = (foot.second - a.second) / (b.second - a.second);
  else
    parameter = (foot.first - a.first) / (b.first - a.first);
  if (-tol < parameter && parameter < 1 + tol) {
    limit = d;
    return true;
  }
  return false;
}

void CrossProduct3D(const Coord3& u, const Coord3& v, Coord3& out) {
  const Coord3 r{{v[1] * u[2] - v[2] * u[1], v[2] * u[0] - v[0] * u[2], v[0] * u[1] - v[1] * u[0]}};
  out = r;
}

void ScaleVectorToLength(double& x, double& y, double length) {
  const double k = length / std::sqrt(x * x + y * y);
  x *= k;
  y *= k;
}

void ExtendRealRectByPoint(double second, double first, RealRect& rect) {
  if (first < rect.minFirst) rect.minFirst = first;
  if (first > rect.maxFirst) rect.maxFirst = first;
  if (second < rect.minSecond) rect.minSecond = second;
  if (second > rect.maxSecond) rect.maxSecond = second;
}

bool Points2DEqual(const RealPair& p, const RealPair& q) {
  return p.first == q.first && p.second == q.second;
}

bool PerpendicularFoot(const RealPair& a, const RealPair& b, RealPair& point) {
  const RealPair q{point.first - (a.second - b.second), point.second + (a.first - b.first)};
  RealPair foot;
  double t = 0;
  if (IntersectLines2D(a, b, point, q, foot, t) == 0) return false;
  point = foot;
  return true;
}

namespace {

// The point (a cos s, b sin s) of the ellipse with half axes a and b (along
// the first and second local axes) where the normal passes through the
// local point (x, y): Newton's method on the angle s, from the angle of the
// point seen from the centre with the axes scaled to a circle.
RealPair NormalFootOnEllipse(double a, double b, double x, double y) {
  double s = std::atan2(a * y, b * x);
  for (int step = 0; step < 32; ++step) {
    const double cs = std::cos(s), sn = std::sin(s);
    // The derivative of half the squared distance along the curve, and its
    // own derivative.
    const double g = (b * b - a * a) * sn * cs + a * x * sn - b * y * cs;
    const double dg = (b * b - a * a) * (cs * cs - sn * sn) + a * x * cs + b * y * sn;
    if (dg == 0 || !std::isfinite(g / dg)) break;
    const double next = s - g / dg;
    if (next == s) break;
    s = next;
  }
  return {a * std::cos(s), b * std::sin(s)};
}

}  // namespace

RealPair NearestPointOnEllipse(const RealPair& c, const RealPair& axisA, const RealPair& axisB,
                               RealPair& point) {
  const double a = std::hypot(axisA.first, axisA.second);
  const double b = std::hypot(axisB.first, axisB.second);
  if (a == 0 || b == 0) return point;  // no ellipse to lie on
  const RealPair u{axisA.first / a, axisA.second / a};
  const RealPair v{axisB.first / b, axisB.second / b};
  const RealPair d{point.first - c.first, point.second - c.second};
  const double x = d.first * u.first + d.second * u.second;
  const double y = d.first * v.first + d.second * v.second;
  const double k = 2 * (b * b - a * a), w = 2 * a * x, h = 2 * b * y;
  PolynomialCoefficients poly;
  poly.a0 = h * h;
  poly.a1 = 2 * h * k;
  poly.a2 = k * k - h * h - w * w;
  poly.a3 = -2 * h * k;
  poly.a4 = -k * k;
  double roots[4];
  const std::int32_t n = SolveQuartic(poly, roots);
  double best = 1e10;
  RealPair bestPoint = point;
  for (std::int32_t i = 0; i < n; ++i) {
    // Roots that lie close together come out of the solver a little off:
    // a few Newton steps bring them back onto the curve's true normal.
    double root = roots[i];
    for (int step = 0; step < 4; ++step) {
      const double f =
          (((poly.a4 * root + poly.a3) * root + poly.a2) * root + poly.a1) * root + poly.a0;
      const double df = ((4 * poly.a4 * root + 3 * poly.a3) * root + 2 * poly.a2) * root + poly.a1;
      if (df == 0) break;
      const double next = root - f / df;
      const double fn =
          (((poly.a4 * next + poly.a3) * next + poly.a2) * next + poly.a1) * next + poly.a0;
      if (!(std::fabs(fn) < std::fabs(f))) break;
      root = next;
    }
    const double t = std::fmax(-1.0, std::fmin(1.0, root));
    const double r = std::sqrt(1 - t * t);
    for (double sign : {1.0, -1.0}) {
      const RealPair cand{c.first + sign * a * r * u.first - b * t * v.first,
                          c.second + sign * a * r * u.second - b * t * v.second};
      const double dist = Distance2D(cand, point);
      if (dist < best) {
        best = dist;
        bestPoint = cand;
      }
    }
  }
  // When the two axes are nearly equal (an oval drawn as a circle whose
  // corners were rounded to the displayed precision) the quartic's highest
  // terms vanish against the others and its roots near -1..1 are lost. The
  // foot of the normal found along the curve itself, starting from the
  // direction of the point, is one more candidate: for a circle it is the
  // point on the ray from the centre.
  const RealPair onCurve = NormalFootOnEllipse(a, b, x, y);
  const RealPair cand{c.first + onCurve.first * u.first + onCurve.second * v.first,
                      c.second + onCurve.first * u.second + onCurve.second * v.second};
  if (std::isfinite(cand.first) && std::isfinite(cand.second) && Distance2D(cand, point) < best)
    bestPoint = cand;
  point = bestPoint;
  return point;
}

double NearestPointOnQuadraticBezier(const RealPair& c0, const RealPair& c1, const RealPair& c2,
                                     RealPair& point) {
  const RealPair A{c0.first - 2 * c1.first + c2.first, c0.second - 2 * c1.second + c2.second};
  const RealPair B{2 * (c1.first - c0.first), 2 * (c1.second - c0.second)};
  const RealPair D{c0.first - point.first, c0.second - point.second};
  auto dot = [](const RealPair& p, const RealPair& q) {
    return p.first * q.first + p.second * q.second;
  };
  PolynomialCoefficients poly;
  poly.a3 = 4 * dot(A, A);
  poly.a2 = 6 * dot(A, B);
  poly.a1 = 2 * dot(B, B) + 4 * dot(A, D);
  poly.a0 = 2 * dot(B, D);
  double roots[3];
  const std::int32_t n = SolveCubic(poly, roots);
  const RealPair p = point;
  double best = 1e10, bestT = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    const double t = roots[i];
    const RealPair q{A.first * t * t + B.first * t + c0.first,
                     A.second * t * t + B.second * t + c0.second};
    const double dist = Distance2D(q, p);
    if (dist < best) {
      best = dist;
      bestT = t;
      point = q;
    }
  }
  return bestT;
}

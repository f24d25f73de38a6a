/*
 * Reduces the meeting of two curves to an equation in one curve's parameter, then evaluates that
 * curve at the roots to get the points. Two lines are solved directly; the other pairs go through
 * the polynomial solvers. For an ellipse, the other curve and the reference point are carried into
 * its axis frame, which leaves distances unchanged, and the answers are carried back. Results sit
 * in one shared list that the next call overwrites, so a caller has to read them before
 * intersecting anything else.
 */
#include "geometry/curve_intersections.h"

#include <cmath>
#include <utility>

#include "core/polynomial_solvers.h"

namespace {

// An absolute threshold, not scaled to the size of the curves: it bounds the ellipse's semi-axis
// lengths and the divisors of the quadratic pair.
constexpr double kDegenerate = 1.0e-7;
constexpr double kFarAway = 1.0e10;

IntersectionResultList gResults;

bool InBand(double v, double band) { return -band < v && v < band; }

double Length(const RealPoint& v) { return std::hypot(v.x, v.y); }

double Distance(const RealPoint& p, const RealPoint& q) { return std::hypot(p.x - q.x, p.y - q.y); }

// The nearest-point rule: `candidate` replaces `reference` when it is
// strictly nearer to `original` than the best so far.
void OfferNearest(const RealPoint& candidate, const RealPoint& original, double& best,
                  RealPoint& reference) {
  const double d = Distance(candidate, original);
  // A tie keeps the earlier point, and a NaN distance fails the test, so it cannot displace the
  // reference.
  if (d < best) {
    best = d;
    reference = candidate;
  }
}

void SwapXY(RealPoint& p) { std::swap(p.x, p.y); }

}  // namespace

IntersectionResultList& IntersectionResults() { return gResults; }

// The pointer leads into the shared list itself, so the next intersection call changes what it
// shows.
const IntersectionEntry* GetIntersectionResults(std::int16_t& count) {
  count = gResults.count;
  return gResults.entries;
}

// Projects the offset from the centre onto the unit axes and adds the centre back, so the ellipse
// stays where it was. With centre (1, 1), b = (0, 2) and a = (-3, 0), the point (1, 4) becomes (4,
// 1). A zero axis would divide by zero, so the ellipse routines test the lengths first.
void PointToAxisFrame(RealPoint& p, const RealPoint& centre, RealPoint& a, RealPoint& b) {
  const double la = Length(a), lb = Length(b);
  a = {a.x / la, a.y / la};
  b = {b.x / lb, b.y / lb};
  const double dx = p.x - centre.x, dy = p.y - centre.y;
  p = {centre.x + dx * b.x + dy * b.y, centre.y + dx * a.x + dy * a.y};
}

// Applies the transpose of the matrix in PointToAxisFrame, which is its inverse only while a and b
// are perpendicular.
void PointFromAxisFrame(RealPoint& p, const RealPoint& centre, RealPoint& a, RealPoint& b) {
  const double la = Length(a), lb = Length(b);
  a = {a.x / la, a.y / la};
  b = {b.x / lb, b.y / lb};
  const double u = p.x - centre.x, v = p.y - centre.y;
  p = {centre.x + u * b.x + v * a.x, centre.y + u * b.y + v * a.y};
}

bool IntersectLinesToList(const RealPoint& p1, const RealPoint& p2, const RealPoint& p3,
                          const RealPoint& p4, RealPoint& out) {
  gResults.count = 0;
  const double d1x = p2.x - p1.x, d1y = p2.y - p1.y;
  const double d2x = p4.x - p3.x, d2y = p4.y - p3.y;
  const double k = d1x * d2y - d1y * d2x;
  if (k == 0) return false;
  // Solves d1 × (p3 + s d2 − p1) = 0 for s. For (0, 0)-(2, 0) and (1, -1)-(1, 3), k is 8 and s is
  // 2 / 8 = 0.25, giving the point (1, 0).
  const double s = (d1y * (p3.x - p1.x) - d1x * (p3.y - p1.y)) / k;
  out = {p3.x + s * d2x, p3.y + s * d2y};
  gResults.entries[0] = {out.x, out.y, s};
  gResults.count = 1;
  return true;
}

bool IntersectEllipseWithLine(const RealPoint& c, RealPoint a, RealPoint b, RealPoint& p1,
                              RealPoint& p2, RealPoint& reference) {
  gResults.count = 0;
  const double la = Length(a), lb = Length(b);
  if (InBand(la, kDegenerate) || InBand(lb, kDegenerate)) return false;

  // The frame functions normalise the vectors they receive, so each call gets fresh copies; the
  // true lengths stay in la and lb.
  RealPoint ua = a, ub = b;
  PointToAxisFrame(p1, c, ua, ub);
  ua = a, ub = b;
  PointToAxisFrame(p2, c, ua, ub);
  ua = a, ub = b;
  PointToAxisFrame(reference, c, ua, ub);
  const RealPoint original = reference;

  const RealPoint d{p2.x - p1.x, p2.y - p1.y};
  const double v = d.x / lb, w = d.y / la;
  const double g = (p1.x - c.x) / lb, h = (p1.y - c.y) / la;
  double roots[2];
  // Dividing by the semi-axes turns the ellipse into the unit circle, leaving (g + t v)² + (h + t
  // w)² = 1, passed with the constant term first. With lb = 2, la = 1, centre 0 and a line from
  // (-4, 0) to (4, 0), this is 3 − 16t + 16t² = 0: t = 0.25 and 0.75, so x = -2 and 2.
  const int n = SolveQuadratic({g * g + h * h - 1, 2 * (v * g + w * h), v * v + w * w}, roots);
  if (n > 0) {
    gResults.count = std::int16_t(n);
    double best = kFarAway;
    const double dd = d.x * d.x + d.y * d.y;
    for (int i = 0; i < n; ++i) {
      RealPoint pt{p1.x + roots[i] * d.x, p1.y + roots[i] * d.y};
      // This has to precede the move back, because original is still in the axis frame.
      OfferNearest(pt, original, best, reference);
      // The parameter is that of the foot of the perpendicular from the
      // point onto the line, which is the root itself.
      const double s = ((pt.x - p1.x) * d.x + (pt.y - p1.y) * d.y) / dd;
      ua = a, ub = b;
      PointFromAxisFrame(pt, c, ua, ub);
      gResults.entries[i] = {pt.x, pt.y, s};
    }
  }
  // Needed even without a crossing, since the reference was moved into the axis frame above.
  ua = a, ub = b;
  PointFromAxisFrame(reference, c, ua, ub);
  return n > 0;
}

bool IntersectLineWithQuadratic(const RealPoint& p1, const RealPoint& p2, const RealPoint& q0,
                                const RealPoint& q1, const RealPoint& q2, RealPoint& reference) {
  gResults.count = 0;
  const RealPoint d{p2.x - p1.x, p2.y - p1.y};
  const RealPoint a{q0.x - 2 * q1.x + q2.x, q0.y - 2 * q1.y + q2.y};
  const RealPoint b{2 * (q1.x - q0.x), 2 * (q1.y - q0.y)};
  // The coefficients of d × (Q(t) − p1) = 0, which holds where the curve's point lies on the line.
  // For the curve (0, 0), (1, 2), (2, 0) and the line y = 0.75 with d = (1, 0), they are -4, 4 and
  // -0.75, so t = 0.25 and 0.75.
  const double c2 = d.x * a.y - d.y * a.x;
  const double c1 = d.x * b.y - d.y * b.x;
  const double c0 = d.x * (q0.y - p1.y) - d.y * (q0.x - p1.x);
  // With c2 = 0 (the line parallel to the curve's axis) the solver solves the
  // linear equation: one crossing, or none when c1 is 0 too.
  double roots[2];
  const int n = SolveQuadratic({c0, c1, c2}, roots);
  if (n == 0) return false;
  gResults.count = std::int16_t(n);
  const RealPoint original = reference;
  double best = kFarAway;
  for (int i = 0; i < n; ++i) {
    const double t = roots[i];
    const RealPoint pt{q0.x + t * b.x + t * t * a.x, q0.y + t * b.y + t * t * a.y};
    gResults.entries[i] = {pt.x, pt.y, t};
    OfferNearest(pt, original, best, reference);
  }
  return true;
}

bool IntersectEllipseWithQuadratic(const RealPoint& c, RealPoint a, RealPoint b, RealPoint& q0,
                                   RealPoint& q1, RealPoint& q2, RealPoint& reference) {
  gResults.count = 0;
  const double la = Length(a), lb = Length(b);
  if (InBand(la, kDegenerate) || InBand(lb, kDegenerate)) return false;

  // Moving the control points moves the whole curve and keeps its t, so the roots found in the
  // frame hold for the caller's curve too.
  for (RealPoint* p : {&q0, &q1, &q2, &reference}) {
    RealPoint ua = a, ub = b;
    PointToAxisFrame(*p, c, ua, ub);
  }
  const RealPoint original = reference;
  const RealPoint ca{q0.x - 2 * q1.x + q2.x, q0.y - 2 * q1.y + q2.y};
  const RealPoint cb{2 * (q1.x - q0.x), 2 * (q1.y - q0.y)};
  const double ax = ca.x / lb, bx = cb.x / lb, cx = (q0.x - c.x) / lb;
  const double ay = ca.y / la, by = cb.y / la, cy = (q0.y - c.y) / la;
  PolynomialCoefficients k;
  // Expands x(t)² + y(t)² − 1, with both coordinates divided by the semi-axes; a0 is negative when
  // q0 lies inside the ellipse.
  k.a4 = ax * ax + ay * ay;
  k.a3 = 2 * (ax * bx + ay * by);
  k.a2 = bx * bx + by * by + 2 * (ax * cx + ay * cy);
  k.a1 = 2 * (bx * cx + by * cy);
  k.a0 = cx * cx + cy * cy - 1;
  double roots[4];
  const int n = SolveQuartic(k, roots);
  gResults.count = std::int16_t(n);
  double best = kFarAway;
  for (int i = 0; i < n; ++i) {
    const double t = roots[i];
    RealPoint pt{q0.x + t * cb.x + t * t * ca.x, q0.y + t * cb.y + t * t * ca.y};
    OfferNearest(pt, original, best, reference);
    RealPoint ua = a, ub = b;
    PointFromAxisFrame(pt, c, ua, ub);
    gResults.entries[i] = {pt.x, pt.y, t};
  }
  RealPoint ua = a, ub = b;
  PointFromAxisFrame(reference, c, ua, ub);
  // False also when every crossing is too far away to be chosen, although the list then still
  // holds them.
  return best < kFarAway;
}

namespace {

// The core method: the second curve in implicit form about the parameter
// where its y is extreme, the first curve substituted into it.
bool IntersectQuadraticsCore(const RealPoint& q0, const RealPoint& q1, const RealPoint& q2,
                             const RealPoint& r0, const RealPoint& r1, const RealPoint& r2,
                             RealPoint& reference) {
  gResults.count = 0;
  const double ax = q0.x - 2 * q1.x + q2.x, bx = 2 * (q1.x - q0.x), cx = q0.x;
  const double ay = q0.y - 2 * q1.y + q2.y, by = 2 * (q1.y - q0.y), cy = q0.y;
  const double Ax = r0.x - 2 * r1.x + r2.x, Bx = 2 * (r1.x - r0.x), Cx = r0.x;
  const double Ay = r0.y - 2 * r1.y + r2.y, By = 2 * (r1.y - r0.y), Cy = r0.y;
  if (InBand(Ay, kDegenerate)) return false;
  // For the second curve (0, 0), (1, 2), (2, 0), Ay = -4 and By = 4, so u0 = 0.5, h = 2 and xu0 =
  // 1.
  const double u0 = -By / (2 * Ay);
  const double h = 2 * Ax * u0 + Bx;
  // h is the x derivative at u0, where the y derivative is zero; if both vanish the curve is
  // straight and x cannot give the parameter.
  if (InBand(h, kDegenerate)) return false;
  const double xu0 = Ax * u0 * u0 + Bx * u0 + Cx;
  // With s = u − u0, the second curve's y equation gives s² = O t² + P t + Q along the first
  // curve.
  const double O = ay / Ay, P = by / Ay, Q = (cy - Cy) / Ay + u0 * u0;
  const double m = ax / h, o = bx / h, v = (cx - xu0) / h, w = -Ax / h;
  // The x equation, with that s² put in, gives s = e2 t² + e1 t + e0; squaring it and subtracting
  // s² leaves the quartic in t alone.
  const double e2 = m + w * O, e1 = o + w * P, e0 = v + w * Q;
  PolynomialCoefficients k;
  k.a4 = e2 * e2;
  k.a3 = 2 * e2 * e1;
  k.a2 = e1 * e1 + 2 * e2 * e0 - O;
  k.a1 = 2 * e1 * e0 - P;
  k.a0 = e0 * e0 - Q;
  double roots[4];
  const int n = SolveQuartic(k, roots);
  gResults.count = std::int16_t(n);
  const RealPoint original = reference;
  double best = kFarAway;
  for (int i = 0; i < n; ++i) {
    const double t = roots[i];
    const RealPoint pt{ax * t * t + bx * t + cx, ay * t * t + by * t + cy};
    gResults.entries[i] = {pt.x, pt.y, t};
    OfferNearest(pt, original, best, reference);
  }
  return best < kFarAway;
}

}  // namespace

bool IntersectQuadratics(const RealPoint& q0, const RealPoint& q1, const RealPoint& q2,
                         const RealPoint& r0, const RealPoint& r1, const RealPoint& r2,
                         RealPoint& reference) {
  const double sax = r0.x - 2 * r1.x + r2.x, say = r0.y - 2 * r1.y + r2.y;
  if (!(std::fabs(sax) > std::fabs(say)))
    return IntersectQuadraticsCore(q0, q1, q2, r0, r1, r2, reference);
  // The core method divides by the second curve's y coefficient: the larger
  // of the two is made the y coefficient by exchanging the axes.
  RealPoint p[6] = {q0, q1, q2, r0, r1, r2};
  for (RealPoint& pt : p) SwapXY(pt);
  SwapXY(reference);
  const bool chosen = IntersectQuadraticsCore(p[0], p[1], p[2], p[3], p[4], p[5], reference);
  SwapXY(reference);
  // The core stored its points with the axes exchanged; t belongs to the first curve and is the
  // same either way.
  for (int i = 0; i < gResults.count; ++i) std::swap(gResults.entries[i].x, gResults.entries[i].y);
  return chosen;
}

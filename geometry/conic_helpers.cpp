#include "geometry/conic_helpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/byte_flips.h"
#include "core/polynomial_solvers.h"
#include "geometry/curve_intersections.h"

namespace {

constexpr double kSplitBand = 1.0e-9;
constexpr double kDegenerate = 1.0e-7;

bool InBand(double v, double band) { return -band < v && v < band; }

void ToMatrix(const ConicCoefficients& q, Matrix3 m) {
  m[0][0] = q.A, m[0][1] = q.B, m[0][2] = q.D;
  m[1][0] = q.B, m[1][1] = q.C, m[1][2] = q.E;
  m[2][0] = q.D, m[2][1] = q.E, m[2][2] = q.F;
}

double Determinant(const Matrix3 m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

double Length(const RealPoint& v) { return std::hypot(v.x, v.y); }

// The two points of one line of a degenerate conic, mapped into ellipse 1's
// unit circle, cut with it and mapped back as candidates.
void CutLineWithEllipse(RealPoint p, RealPoint q, const AffineTransform2D& toUnit,
                        const AffineTransform2D& fromUnit, RealPoint* out, int& count) {
  AffineApplyToPoint(p, toUnit);
  AffineApplyToPoint(q, toUnit);
  RealPoint cut[2];
  const int n = IntersectLineWithCircle(cut, {0, 0}, 1, p, q);
  for (int i = 0; i < n && count < kConicCandidateRoom; ++i) {
    AffineApplyToPoint(cut[i], fromUnit);
    out[count++] = cut[i];
  }
}

// The result list with crossings met more than once merged: a point whose
// coordinates both lie within the tolerance of an entry's is not added
// again, and the list never grows past its room.
struct CandidateSink {
  double tolerance = 0;
  RealPoint original;
  double best = 1.0e100;
  RealPoint* reference = nullptr;

  bool Add(const RealPoint& p) {
    IntersectionResultList& list = IntersectionResults();
    for (int i = 0; i < list.count; ++i) {
      if (std::fabs(list.entries[i].x - p.x) <= tolerance &&
          std::fabs(list.entries[i].y - p.y) <= tolerance)
        return true;
    }
    if (list.count >= kIntersectionRoom) return false;
    list.entries[list.count++] = {p.x, p.y, 0};
    const double d = std::hypot(p.x - original.x, p.y - original.y);
    if (d < best) {
      best = d;
      *reference = p;
    }
    return true;
  }
};

double EllipsePairTolerance(const RealPoint& c1, const RealPoint& a1, const RealPoint& b1,
                            const RealPoint& c2, const RealPoint& a2, const RealPoint& b2) {
  const double hx1 = std::hypot(a1.x, b1.x), hy1 = std::hypot(a1.y, b1.y);
  const double hx2 = std::hypot(a2.x, b2.x), hy2 = std::hypot(a2.y, b2.y);
  const double box[4] = {std::min(c1.x - hx1, c2.x - hx2), std::min(c1.y - hy1, c2.y - hy2),
                         std::max(c1.x + hx1, c2.x + hx2), std::max(c1.y + hy1, c2.y + hy2)};
  return PrecisionScaleOfBox(box);
}

// The substitution method for two ellipses parallel to the axes, in world
// coordinates. True when a point was appended.
bool IntersectAxisAlignedEllipses(const RealPoint& c1, const RealPoint& a1, const RealPoint& b1,
                                  const RealPoint& c2, const RealPoint& a2, const RealPoint& b2,
                                  CandidateSink& sink) {
  if (!IsAxisAligned(a1) || !IsAxisAligned(b1) || !IsAxisAligned(a2) || !IsAxisAligned(b2))
    return false;
  const double la1 = Length(a1), lb1 = Length(b1), la2 = Length(a2), lb2 = Length(b2);
  if (InBand(la1, kDegenerate) || InBand(lb1, kDegenerate) || InBand(la2, kDegenerate) ||
      InBand(lb2, kDegenerate))
    return false;
  const bool sameRow = std::fabs(c1.y - c2.y) < kDegenerate;
  double p, q, r, s;
  if (sameRow) {
    p = lb1 / lb2, q = (c1.x - c2.x) / lb2, r = la1 / la2, s = (c1.y - c2.y) / la2;
  } else {
    p = la1 / la2, q = (c1.y - c2.y) / la2, r = lb1 / lb2, s = (c1.x - c2.x) / lb2;
  }
  const double D = 2 * p * q;
  if (InBand(D, kDegenerate)) return false;
  const double alpha = (p * p - r * r) / D, beta = -2 * r * s / D;
  const double gamma = (1 - p * p - q * q - s * s) / D;
  PolynomialCoefficients k;
  k.a4 = alpha * alpha;
  k.a3 = 2 * alpha * beta;
  k.a2 = beta * beta + 2 * alpha * gamma + 1;
  k.a1 = 2 * beta * gamma;
  k.a0 = gamma * gamma - 1;
  double roots[4];
  const int n = SolveQuartic(k, roots);
  bool any = false;
  for (int i = 0; i < n; ++i) {
    const double u = roots[i];
    if (std::fabs(u) > 1) continue;
    const double w = std::sqrt(1 - u * u);
    for (const double sign : {1.0, -1.0}) {
      const RealPoint pt = sameRow ? RealPoint{c1.x + sign * w * lb1, c1.y + u * la1}
                                   : RealPoint{c1.x + u * lb1, c1.y + sign * w * la1};
      if (IsPointOnEllipse(c1, la1, lb1, pt) && IsPointOnEllipse(c2, la2, lb2, pt)) {
        any = sink.Add(pt) || any;
        break;
      }
    }
  }
  return any;
}

// One attempt of the general method in the frame of ellipse 1, then the
// substitution method when the pencil gave nothing.
bool IntersectEllipsesInFrame(const RealPoint& c1, const RealPoint& a1, const RealPoint& b1,
                              const RealPoint& c2, const RealPoint& a2, const RealPoint& b2,
                              RealPoint& reference) {
  IntersectionResults().count = 0;
  const double la1 = Length(a1), lb1 = Length(b1);
  const double la2 = Length(a2), lb2 = Length(b2);
  if (InBand(la1, kDegenerate) || InBand(lb1, kDegenerate) || InBand(la2, kDegenerate) ||
      InBand(lb2, kDegenerate))
    return false;
  const RealPoint ua{a1.x / la1, a1.y / la1}, ub{b1.x / lb1, b1.y / lb1};
  // E1's frame: x along its A axis, y along its B axis, origin at C1.
  auto toFrame = [&](const RealPoint* origin, RealPoint v) {
    ProjectOntoAxes(origin, ub, ua, v);
    return v;
  };
  const RealPoint fa1 = toFrame(nullptr, a1), fb1 = toFrame(nullptr, b1),
                  fa2 = toFrame(nullptr, a2), fb2 = toFrame(nullptr, b2);
  const RealPoint fc2 = toFrame(&c1, c2);

  auto record = [](const RealPoint& centre, const RealPoint& a, const RealPoint& b) {
    const double la = Length(a), lb = Length(b);
    const bool bLonger = lb >= la;
    const RealPoint& longer = bLonger ? b : a;
    return EllipseRecord{centre.x, centre.y, bLonger ? lb : la, bLonger ? la : lb,
                         AngleOfVector(longer.x, longer.y)};
  };
  const EllipseRecord e1 = record({0, 0}, fa1, fb1);
  const EllipseRecord e2 = record(fc2, fa2, fb2);
  RealPoint candidates[kConicCandidateRoom];
  const int n = IntersectConics(candidates, e1, e2);

  CandidateSink sink{EllipsePairTolerance(c1, a1, b1, c2, a2, b2), reference, 1.0e100, &reference};
  for (int i = 0; i < n; ++i) {
    const RealPoint& f = candidates[i];
    sink.Add({c1.x + f.x * ua.x + f.y * ub.x, c1.y + f.x * ua.y + f.y * ub.y});
  }
  if (n > 0) return true;
  return IntersectAxisAlignedEllipses(c1, a1, b1, c2, a2, b2, sink);
}

}  // namespace

void AffineTranslate(AffineTransform2D& t, double dx, double dy) {
  t.m[4] += dx;
  t.m[5] += dy;
}

void AffineRotate(AffineTransform2D& t, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < 6; i += 2) {
    const double p = t.m[i], q = t.m[i + 1];
    t.m[i] = c * p - s * q;
    t.m[i + 1] = s * p + c * q;
  }
}

void AffineScale(AffineTransform2D& t, double sx, double sy) {
  for (int i = 0; i < 6; i += 2) {
    t.m[i] *= sx;
    t.m[i + 1] *= sy;
  }
}

void AffineApplyToPoint(RealPoint& point, const AffineTransform2D& t) {
  const double x = point.x, y = point.y;
  point = {t.m[0] * x + t.m[2] * y + t.m[4], t.m[1] * x + t.m[3] * y + t.m[5]};
}

void EllipseToUnitCircleTransform(const EllipseRecord& e, AffineTransform2D& t) {
  t = AffineTransform2D{};
  AffineTranslate(t, -e.centreX, -e.centreY);
  AffineRotate(t, -e.angle);
  AffineScale(t, 1 / e.a, 1 / e.b);
}

void UnitCircleToEllipseTransform(const EllipseRecord& e, AffineTransform2D& t) {
  t = AffineTransform2D{};
  AffineScale(t, e.a, e.b);
  AffineRotate(t, e.angle);
  AffineTranslate(t, e.centreX, e.centreY);
}

void EllipseToConic(const EllipseRecord& e, ConicCoefficients& q) {
  const double s = std::sin(e.angle), c = std::cos(e.angle);
  const double ia = 1 / (e.a * e.a), ib = 1 / (e.b * e.b);
  const double cx = e.centreX, cy = e.centreY;
  q.A = c * c * ia + s * s * ib;
  q.B = s * c * (ia - ib);
  q.C = s * s * ia + c * c * ib;
  q.D = -(q.A * cx + q.B * cy);
  q.E = -(q.B * cx + q.C * cy);
  q.F = q.A * cx * cx + 2 * q.B * cx * cy + q.C * cy * cy - 1;
}

void MultiplyMatrices3x3(const Matrix3 a, const Matrix3 b, Matrix3 out) {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = r[i][j];
}

void TransformConic(ConicCoefficients& conic, const AffineTransform2D& t) {
  const double det = t.m[0] * t.m[3] - t.m[2] * t.m[1];
  const double i0 = t.m[3] / det, i2 = -t.m[2] / det, i1 = -t.m[1] / det, i3 = t.m[0] / det;
  const double i4 = -(i0 * t.m[4] + i2 * t.m[5]), i5 = -(i1 * t.m[4] + i3 * t.m[5]);
  const Matrix3 inverse = {{i0, i2, i4}, {i1, i3, i5}, {0, 0, 1}};
  const Matrix3 inverseT = {{i0, i1, 0}, {i2, i3, 0}, {i4, i5, 1}};
  Matrix3 q, r;
  ToMatrix(conic, q);
  MultiplyMatrices3x3(inverseT, q, r);
  MultiplyMatrices3x3(r, inverse, r);
  conic = {r[0][0], r[0][1], r[1][1], r[0][2], r[1][2], r[2][2]};
}

int IntersectLineWithCircle(RealPoint out[2], const RealPoint& centre, double radius,
                            const RealPoint& p1, const RealPoint& p2) {
  const double dx = p2.x - p1.x, dy = p2.y - p1.y;
  const double fx = p1.x - centre.x, fy = p1.y - centre.y;
  const double a = dx * dx + dy * dy;
  const double b = 2 * (fx * dx + fy * dy);
  const double c = fx * fx + fy * fy - radius * radius;
  const double disc = b * b - 4 * a * c;
  if (!(disc > 0) || !(a > 0)) return 0;
  const double root = std::sqrt(disc);
  const double s1 = (-b + root) / (2 * a), s2 = (-b - root) / (2 * a);
  out[0] = {p1.x + s1 * dx, p1.y + s1 * dy};
  out[1] = {p1.x + s2 * dx, p1.y + s2 * dy};
  return 2;
}

int IntersectConics(RealPoint out[kConicCandidateRoom], const EllipseRecord& e1,
                    const EllipseRecord& e2) {
  ConicCoefficients q1, q2;
  EllipseToConic(e1, q1);
  EllipseToConic(e2, q2);
  AffineTransform2D t1, u1, t2;
  EllipseToUnitCircleTransform(e1, t1);
  UnitCircleToEllipseTransform(e1, u1);
  EllipseToUnitCircleTransform(e2, t2);

  // det(Q1 + λ Q2) as a cubic in λ, by its values at four points.
  auto detAt = [&](double l) {
    Matrix3 m1, m2;
    ToMatrix(q1, m1);
    ToMatrix(q2, m2);
    Matrix3 s;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s[i][j] = m1[i][j] + l * m2[i][j];
    return Determinant(s);
  };
  Matrix3 m1, m2;
  ToMatrix(q1, m1);
  ToMatrix(q2, m2);
  const double c0 = Determinant(m1), c3 = Determinant(m2);
  const double f1 = detAt(1), fm1 = detAt(-1);
  // f(1) = c0 + c1 + c2 + c3, f(−1) = c0 − c1 + c2 − c3.
  const double c2 = (f1 + fm1) / 2 - c0;
  const double c1 = (f1 - fm1) / 2 - c3;
  double lambdas[3];
  const int nl = SolveCubic({c0, c1, c2, c3}, lambdas);

  RealPoint candidates[kConicCandidateRoom];
  int count = 0;
  for (int li = 0; li < nl; ++li) {
    const double l = lambdas[li];
    ConicCoefficients m{q1.A + l * q2.A, q1.B + l * q2.B, q1.C + l * q2.C,
                        q1.D + l * q2.D, q1.E + l * q2.E, q1.F + l * q2.F};
    const double a = m.A, b = m.B, c = m.C, d = m.D, e = m.E, f = m.F;
    if (InBand(a, kSplitBand) && InBand(b, kSplitBand) && InBand(c, kSplitBand)) {
      // The single line 2d x + 2e y + f = 0.
      RealPoint p, q;
      if (std::fabs(d) > std::fabs(e)) {
        p = {-f / (2 * d), 0}, q = {-(2 * e + f) / (2 * d), 1};
      } else {
        p = {0, -f / (2 * e)}, q = {1, -(2 * d + f) / (2 * e)};
      }
      CutLineWithEllipse(p, q, t1, u1, candidates, count);
      continue;
    }
    double theta = 0;
    if (std::fabs(2 * b) < std::fabs(a - c))
      theta = 0.5 * std::atan(2 * b / (a - c));
    else if (b != 0)
      theta = 0.5 * (std::numbers::pi / 2 - std::atan((a - c) / (2 * b)));
    const double delta = b * b - a * c;
    AffineTransform2D back;
    RealPoint lines[2][2];
    int nLines = 0;
    if (InBand(delta, kSplitBand)) {
      // Two parallel lines: turned by −θ they run along an axis.
      AffineTransform2D turn;
      AffineRotate(turn, -theta);
      ConicCoefficients r = m;
      TransformConic(r, turn);
      double roots[2];
      const bool vertical = InBand(r.C, kSplitBand);
      const int nr = vertical ? SolveQuadratic({r.F, 2 * r.D, r.A}, roots)
                              : SolveQuadratic({r.F, 2 * r.E, r.C}, roots);
      for (int i = 0; i < nr; ++i) {
        if (vertical)
          lines[nLines][0] = {roots[i], -1}, lines[nLines][1] = {roots[i], 1};
        else
          lines[nLines][0] = {-1, roots[i]}, lines[nLines][1] = {1, roots[i]};
        ++nLines;
      }
      AffineRotate(back, theta);
    } else {
      // Two lines through the centre: moved there and turned by −θ, the
      // member reads a' x² + c' y² = 0.
      const double cx = (d * c - e * b) / delta, cy = (e * a - d * b) / delta;
      AffineTransform2D move;
      AffineTranslate(move, -cx, -cy);
      AffineRotate(move, -theta);
      ConicCoefficients r = m;
      TransformConic(r, move);
      double p = std::sqrt(std::fabs(1 / r.A)), q = std::sqrt(std::fabs(1 / r.C));
      const double larger = std::max(p, q);
      p /= larger, q /= larger;
      lines[0][0] = {p, q}, lines[0][1] = {-p, -q};
      lines[1][0] = {p, -q}, lines[1][1] = {-p, q};
      nLines = 2;
      AffineRotate(back, theta);
      AffineTranslate(back, cx, cy);
    }
    for (int i = 0; i < nLines; ++i) {
      AffineApplyToPoint(lines[i][0], back);
      AffineApplyToPoint(lines[i][1], back);
      CutLineWithEllipse(lines[i][0], lines[i][1], t1, u1, candidates, count);
    }
  }

  int kept = 0;
  for (int i = 0; i < count; ++i) {
    RealPoint p = candidates[i];
    AffineApplyToPoint(p, t2);
    const double r = std::hypot(p.x, p.y);
    if (-kSplitBand < 1 - r && 1 - r < kSplitBand) out[kept++] = candidates[i];
  }
  return kept;
}

bool IntersectEllipses(RealPoint c1, RealPoint a1, RealPoint b1, RealPoint c2, RealPoint a2,
                       RealPoint b2, RealPoint& reference) {
  if (IntersectEllipsesInFrame(c1, a1, b1, c2, a2, b2, reference)) return true;
  if (IntersectEllipsesInFrame(c2, a2, b2, c1, a1, b1, reference)) return true;
  RealPoint* seven[7] = {&c1, &a1, &b1, &c2, &a2, &b2, &reference};
  SwapEllipsePairAxes(seven);
  bool chosen = IntersectEllipsesInFrame(c1, a1, b1, c2, a2, b2, reference);
  if (!chosen) chosen = IntersectEllipsesInFrame(c2, a2, b2, c1, a1, b1, reference);
  SwapEllipsePairAxes(seven);
  IntersectionResultList& list = IntersectionResults();
  for (int i = 0; i < list.count; ++i) std::swap(list.entries[i].x, list.entries[i].y);
  return chosen;
}

bool IsPointOnEllipse(const RealPoint& centre, double a, double b, const RealPoint& point) {
  const double u = (point.x - centre.x) / b, v = (point.y - centre.y) / a;
  return std::fabs(u * u + v * v - 1) < 1.0e-8;
}

void ProjectOntoAxes(const RealPoint* origin, const RealPoint& axis1, const RealPoint& axis2,
                     RealPoint& point) {
  const double dx = point.x - (origin ? origin->x : 0), dy = point.y - (origin ? origin->y : 0);
  point = {dx * axis2.x + dy * axis2.y, dx * axis1.x + dy * axis1.y};
}

bool IsAxisAligned(const RealPoint& vector) {
  if (std::fabs(vector.y) < 1.0e-12) return true;
  return std::fabs(vector.x) < 1.0e-12;
}

void SwapEllipsePairAxes(RealPoint* points[7]) {
  for (int i = 0; i < 7; ++i) std::swap(points[i]->x, points[i]->y);
}

#include "geometry/tangent_circle.h"

#include <algorithm>
#include <cmath>

#include "core/polynomial_solvers.h"

namespace {

// The working frame: origin C1, first axis along C2 − C1.
struct TangentFrame {
  RealPoint origin;
  RealPoint u;  // unit vector along C2 − C1

  RealPoint To(const RealPoint& p) const {
    const double dx = p.x - origin.x, dy = p.y - origin.y;
    return {dx * u.x + dy * u.y, -dx * u.y + dy * u.x};
  }
  RealPoint From(const RealPoint& p) const {
    return {origin.x + p.x * u.x - p.y * u.y, origin.y + p.x * u.y + p.y * u.x};
  }
};

double Distance(const RealPoint& p, const RealPoint& q) { return std::hypot(p.x - q.x, p.y - q.y); }

}  // namespace

void CircleTangentToThreeCircles(const RealPoint& c1, double r1, const RealPoint& c2, double r2,
                                 const RealPoint& c3, double r3, RealPoint& centre,
                                 double& radius) {
  radius = 0;
  const double d = Distance(c1, c2);
  if (!(d > 0)) return;
  const TangentFrame frame{c1, {(c2.x - c1.x) / d, (c2.y - c1.y) / d}};
  const RealPoint p3 = frame.To(c3);
  const double x3 = p3.x, y3 = p3.y;
  // A third centre on the line through the first two leaves the frame's
  // equations without a solution for y: no circle.
  if (std::fabs(y3) <= 1e-12 * std::max(d, std::fabs(x3))) return;
  const double D = r2 - r1, E = r1 - r3;

  double roots[4];
  int n;
  double x0 = d * 0.5, x1 = 0;  // x = x0 + x1·ρ
  if (D != 0) {
    x0 = (d * d - D * D) / (2 * d);
    x1 = -D / d;
    // (x − x3)² + (ρ² − x²) + y3² − (ρ − E)² = 2·y·y3 is linear in ρ: L = l0 + l1·ρ.
    // Squaring away y = ±√(ρ² − x²): L² − 4·y3²·(ρ² − x²) = 0.
    const double l0 = -2 * x0 * x3 + x3 * x3 + y3 * y3 - E * E;
    const double l1 = -2 * x1 * x3 + 2 * E;
    PolynomialCoefficients k;
    k.a2 = l1 * l1 - 4 * y3 * y3 + 4 * y3 * y3 * x1 * x1;
    k.a1 = 2 * l0 * l1 + 8 * y3 * y3 * x0 * x1;
    k.a0 = l0 * l0 + 4 * y3 * y3 * x0 * x0;
    n = SolveQuartic(k, roots);
  } else {
    const double x = x0;
    const double G = ((x - x3) * (x - x3) - x * x + y3 * y3 - E * E) / (2 * y3);
    PolynomialCoefficients k;
    k.a2 = E * E / (y3 * y3) - 1;
    k.a1 = 2 * G * E / y3;
    k.a0 = x * x + G * G;
    n = SolveQuartic(k, roots);
  }

  const RealPoint f1{0, 0}, f2{d, 0};
  double bestRadius = -1;
  RealPoint best;
  for (int i = 0; i < n; ++i) {
    const double rho = roots[i];
    const double x = x0 + x1 * rho;
    if (rho * rho < x * x) continue;
    const double m = std::sqrt(rho * rho - x * x);
    for (const double y : {m, -m}) {
      const RealPoint p{x, y};
      const double r = rho - r1;
      const bool touchesThird = std::fabs(Distance(p, p3) - r - r3) < 0.0001;
      const bool touchesFirstTwo =
          std::fabs((Distance(p, f1) - r1) - (Distance(p, f2) - r2)) < 0.00001;
      if (touchesThird && touchesFirstTwo && (bestRadius < 0 || bestRadius > r)) {
        bestRadius = r;
        best = p;
      }
    }
  }
  if (bestRadius == -1) return;
  centre = frame.From(best);
  radius = bestRadius;
}

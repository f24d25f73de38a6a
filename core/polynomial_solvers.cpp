#include "core/polynomial_solvers.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kBand = 1e-7;

bool InBand(double x) { return -kBand < x && x < kBand; }

// The real cube root: x^(1/3) for positive x, −(−x)^(1/3) for negative x.
double RealCubeRoot(double x) {
  if (x > 0) return std::pow(x, 1.0 / 3.0);
  if (x < 0) return -std::pow(-x, 1.0 / 3.0);
  return 0;
}

}  // namespace

std::int32_t SolveQuadratic(const PolynomialCoefficients& c, double roots[2]) {
  const double p = c.a2 != 0 ? c.a1 / (2 * c.a2) : 0;
  const double q = c.a2 != 0 ? c.a0 / c.a2 : 0;
  if (c.a2 == 0 || !std::isfinite(p) || !std::isfinite(q)) {
    // No usable square term: the linear equation a0 + a1·x = 0.
    if (c.a1 == 0) return 0;
    const double x = -c.a0 / c.a1;
    if (!std::isfinite(x)) return 0;
    roots[0] = x;
    return 1;
  }
  const double d = p * p - q;
  if (InBand(d)) {
    roots[0] = -p;
    return 1;
  }
  if (!(d >= 0)) return 0;  // negative, or not a number
  const double s = std::sqrt(d);
  roots[0] = -p + s;
  roots[1] = -p - s;
  return 2;
}

std::int32_t SolveCubic(const PolynomialCoefficients& c, double roots[3]) {
  if (InBand(c.a3)) return SolveQuadratic(PolynomialCoefficients{c.a0, c.a1, c.a2}, roots);

  const double A = c.a2 / c.a3, B = c.a1 / c.a3, C = c.a0 / c.a3;
  const double p = (B - A * A / 3) / 3;
  const double q = (2 * A * A * A / 27 - A * B / 3 + C) / 2;
  const double D = q * q + p * p * p;

  std::int32_t n;
  // A double root needs D inside the band and small beside its own terms:
  // small coefficients make a small D without any double root, and large
  // ones a D far outside the band for roots only a tenth apart.
  const double scale = std::fmax(q * q, std::fabs(p * p * p));
  if (InBand(D) && std::fabs(D) <= kBand * scale) {
    if (InBand(q)) {
      roots[0] = 0;
      n = 1;
    } else {
      const double u = RealCubeRoot(-q);
      roots[0] = 2 * u;
      roots[1] = -u;
      n = 2;
    }
  } else if (D < 0) {
    // Three real roots (D < 0 implies p < 0). Rounding can carry the cosine's
    // argument a hair outside [−1, 1]; it is clamped so that no root is lost.
    double arg = -q / std::sqrt(-p * p * p);
    arg = std::fmax(-1.0, std::fmin(1.0, arg));
    const double phi = std::acos(arg) / 3;
    const double r = 2 * std::sqrt(-p);
    constexpr double third = std::numbers::pi / 3;
    roots[0] = r * std::cos(phi);
    roots[1] = -r * std::cos(phi + third);
    roots[2] = -r * std::cos(phi - third);
    n = 3;
  } else if (D > 0) {
    const double s = std::sqrt(D);
    roots[0] = RealCubeRoot(s - q) - RealCubeRoot(q + s);
    n = 1;
  } else {
    return 0;  // not a number
  }
  for (std::int32_t i = 0; i < n; ++i) roots[i] -= A / 3;
  return n;
}

std::int32_t SolveQuartic(const PolynomialCoefficients& c, double roots[4]) {
  if (InBand(c.a4)) return SolveCubic(PolynomialCoefficients{c.a0, c.a1, c.a2, c.a3}, roots);

  const double A = c.a3 / c.a4, B = c.a2 / c.a4, C = c.a1 / c.a4, D = c.a0 / c.a4;
  const double A2 = A * A;
  const double p = B - 3 * A2 / 8;
  const double q = A2 * A / 8 - A * B / 2 + C;
  const double r = -3 * A2 * A2 / 256 + A2 * B / 16 - A * C / 4 + D;

  std::int32_t n = 0;
  if (InBand(r)) {
    // y·(y³ + p·y + q) = 0: the cubic's roots, then the root 0.
    n = SolveCubic(PolynomialCoefficients{q, p, 0, 1}, roots);
    roots[n++] = 0;
  } else {
    double z[3];
    const std::int32_t m =
        SolveCubic(PolynomialCoefficients{p * r / 2 - q * q / 8, -r, -p / 2, 1}, z);
    if (m == 0) return 0;
    // The largest root of the resolvent makes both squares below
    // non-negative whenever the quartic has real roots.
    for (std::int32_t i = 1; i < m; ++i) z[0] = std::fmax(z[0], z[i]);
    double u2 = z[0] * z[0] - r;
    double v2 = 2 * z[0] - p;
    if (InBand(u2)) u2 = 0;
    if (InBand(v2)) v2 = 0;
    if (u2 < 0 || v2 < 0 || std::isnan(u2) || std::isnan(v2)) return 0;
    const double u = std::sqrt(u2);
    const double v = std::sqrt(v2);
    const double s = q < 0 ? -1 : 1;
    n = SolveQuadratic(PolynomialCoefficients{z[0] - u, s * v, 1}, roots);
    n += SolveQuadratic(PolynomialCoefficients{z[0] + u, -s * v, 1}, roots + n);
  }
  for (std::int32_t i = 0; i < n; ++i) roots[i] -= A / 4;
  return n;
}

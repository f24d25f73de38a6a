// Real roots of polynomials of degree 2, 3 and 4, in the order the snapping
// constraints and intersection routines rely on.
#pragma once

#include <cstdint>

// a0 + a1·x + a2·x² + a3·x³ + a4·x⁴.
struct PolynomialCoefficients {
  double a0 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0;
};
static_assert(sizeof(PolynomialCoefficients) == 40);

// Each answers the number of real roots written to `roots`, which must have
// room for 2, 3 and 4 values respectively. A leading coefficient that is
// (near) zero solves the lower degree.
std::int32_t SolveQuadratic(const PolynomialCoefficients& c, double roots[2]);
std::int32_t SolveCubic(const PolynomialCoefficients& c, double roots[3]);
std::int32_t SolveQuartic(const PolynomialCoefficients& c, double roots[4]);

/*
 * Checks the quadratic, cubic and quartic solvers against polynomials whose real roots are known.
 * Coefficients are listed from the constant term upwards. A solver writes the roots into the
 * caller's array and returns how many there are; entries beyond that count are not meaningful. The
 * fixed examples also pin the order of the answers, while the random and the badly scaled cases
 * sort first and compare the set. A leading coefficient at or near zero hands the work to a lower
 * degree.
 */
#include "core/polynomial_solvers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct SolverCase {
  const char* name;
  PolynomialCoefficients c;
  std::vector<double> roots;  // in the order the solver answers them
};

void ExpectRoots(const std::vector<double>& want, const double* got, int n, const char* name) {
  // Stops before the loop when the counts differ, so got is not read past the roots found. ASSERT
  // leaves this helper only; the caller goes on with its next case.
  ASSERT_EQ(n, int(want.size())) << name;
  for (int i = 0; i < n; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << name << " root " << i;
}

TEST(SolveQuadratic, WorkedExamplesAndLeadingZero) {
  const SolverCase cases[] = {
      {"x^2 - 2x + 1", {1, -2, 1}, {1}},
      {"x^2 + 1", {1, 0, 1}, {}},
      {"x^2 - 5x + 6", {6, -5, 1}, {3, 2}},
      {"2x^2 - 2 (scaled)", {-2, 0, 2}, {1, -1}},
      // No square term: the linear equation is solved instead of dividing by 0.
      {"3x - 6", {-6, 3, 0}, {2}},
      {"constant 5", {5, 0, 0}, {}},
      {"zero polynomial", {0, 0, 0}, {}},
  };
  for (const auto& k : cases) {
    double r[2] = {};
    ExpectRoots(k.roots, r, SolveQuadratic(k.c, r), k.name);
  }
}

TEST(SolveCubic, WorkedExamples) {
  // A repeated root is answered once: (x - 1)^3 gives a single 1. The answers are not sorted, as
  // -2 before 1 shows. In the row with 1e-8 the full cubic would also have a root near -1e8, which
  // is dropped.
  const SolverCase cases[] = {
      {"x^3 - 6x^2 + 11x - 6", {-6, 11, -6, 1}, {3, 2, 1}},
      {"(x - 1)^3", {-1, 3, -3, 1}, {1}},
      // a3 inside the band: the quadratic of the lower coefficients.
      {"1e-8 x^3 + x^2 - 5x + 6", {6, -5, 1, 1e-8}, {3, 2}},
      {"x^3 - 1", {-1, 0, 0, 1}, {1}},
      {"x^3 - 3x + 2 = (x-1)^2 (x+2)", {2, -3, 0, 1}, {-2, 1}},
      {"leading zero, linear rest", {-6, 3, 0, 0}, {2}},
  };
  for (const auto& k : cases) {
    double r[3] = {};
    ExpectRoots(k.roots, r, SolveCubic(k.c, r), k.name);
  }
}

TEST(SolveQuartic, WorkedExamples) {
  // Unlike the cubic, the quartic can list a double root twice, as the two zeros of x^4 - x^2
  // show.
  const SolverCase cases[] = {
      {"x^4 - 5x^2 + 4", {4, 0, -5, 0, 1}, {-1, -2, 2, 1}},
      {"x^4 + 1", {1, 0, 0, 0, 1}, {}},
      // r = 0: the cubic's roots first, then the appended root 0.
      {"x^4 - x^2", {0, 0, -1, 0, 1}, {1, 0, -1, 0}},
      {"a4 inside the band", {-6, 11, -6, 1, 1e-9}, {3, 2, 1}},
  };
  for (const auto& k : cases) {
    double r[4] = {};
    ExpectRoots(k.roots, r, SolveQuartic(k.c, r), k.name);
  }
}

// Expands (x − r0)(x − r1)... times a leading factor into coefficients.
PolynomialCoefficients FromRoots(const std::vector<double>& roots, double lead) {
  std::vector<double> c{lead};
  for (double r : roots) {
    std::vector<double> next(c.size() + 1, 0.0);
    // Multiplies by (x - r): x moves a coefficient up one place, -r scales it in place. Roots 2
    // and 3 with lead 1 go {1}, {-2, 1}, {6, -5, 1}.
    for (std::size_t i = 0; i < c.size(); ++i) {
      next[i + 1] += c[i];
      next[i] -= r * c[i];
    }
    c = next;
  }
  c.resize(5, 0.0);
  return {c[0], c[1], c[2], c[3], c[4]};
}

// Distinct roots, at least `gap` apart, in [−range, range].
std::vector<double> RandomRoots(std::mt19937_64& rng, int n, double range, double gap) {
  std::uniform_real_distribution<double> d(-range, range);
  std::vector<double> roots;
  // Draws again until a value keeps its distance. This ends only if the range has room: with four
  // roots, the first three block at most 3 of the 20 units.
  while (int(roots.size()) < n) {
    double x = d(rng);
    bool ok =
        std::all_of(roots.begin(), roots.end(), [&](double y) { return std::fabs(x - y) >= gap; });
    if (ok) roots.push_back(x);
  }
  std::sort(roots.begin(), roots.end());
  return roots;
}

void ExpectSameRootSet(std::vector<double> want, const double* got, int n, int trial) {
  ASSERT_EQ(n, int(want.size())) << "trial " << trial;
  std::vector<double> g(got, got + n);
  std::sort(g.begin(), g.end());
  for (int i = 0; i < n; ++i) {
    // The tolerance is relative above 1 and absolute below, so a root of 10 may differ by 1e-8.
    const double scale = std::max(1.0, std::fabs(want[i]));
    EXPECT_NEAR(g[i], want[i], 1e-9 * scale) << "trial " << trial << " root " << i;
  }
}

TEST(Solvers, RandomPolynomialsFromKnownRoots) {
  std::mt19937_64 rng(20261214);
  std::uniform_real_distribution<double> lead(0.5, 4.0);
  for (int trial = 0; trial < 300; ++trial) {
    const double a = (trial % 2 ? -1 : 1) * lead(rng);
    {
      auto roots = RandomRoots(rng, 2, 10, 0.5);
      double r[2];
      ExpectSameRootSet(roots, r, SolveQuadratic(FromRoots(roots, a), r), trial);
    }
    {
      auto roots = RandomRoots(rng, 3, 10, 0.5);
      double r[3];
      ExpectSameRootSet(roots, r, SolveCubic(FromRoots(roots, a), r), trial);
    }
    {
      auto roots = RandomRoots(rng, 4, 10, 0.5);
      double r[4];
      ExpectSameRootSet(roots, r, SolveQuartic(FromRoots(roots, a), r), trial);
    }
  }
}

// Small coefficients give a small discriminant without a double root, and
// large ones a discriminant far from zero for roots that lie close
// together; and a quartic whose resolvent's first root is not its largest.
// Every real root is found.
TEST(SolveCubicAndQuartic, SmallAndLargeCoefficientsKeepTheirRealRoots) {
  struct Case {
    const char* name;
    PolynomialCoefficients c;
    bool quartic;
    std::vector<double> roots;  // sorted
  };
  // In the second row t = 0.5 + s turns the quartic into 64s^4 + s^2 - 0.75, so its two real roots
  // lie evenly about 0.5.
  const Case cases[] = {
      {"(z - 1/128)(z^2 + 3/256)",
       {-0.01171875 / 128, 0.01171875, -0.0078125, 1},
       false,
       {0.0078125}},
      {"64t^4 - 128t^3 + 97t^2 - 33t + 3.5",
       {3.5, -33, 97, -128, 64},
       true,
       {0.5 - std::sqrt(0.1007218), 0.5 + std::sqrt(0.1007218)}},
      {"(t - 0.1)(t - 0.2)(t - 0.3)(t - 0.4)",
       {0.0024, -0.05, 0.35, -1, 1},
       true,
       {0.1, 0.2, 0.3, 0.4}},
      {"(x - 1000)(x - 1000.1)(x - 2000)",
       {-2000200000, 5000300, -4000.1, 1},
       false,
       {1000, 1000.1, 2000}},
      {"(x^2 - 49^2)(x^2 - 50^2)", {6002500, 0, -4901, 0, 1}, true, {-50, -49, 49, 50}},
  };
  for (const Case& k : cases) {
    double r[4] = {};
    const int n = k.quartic ? SolveQuartic(k.c, r) : SolveCubic(k.c, r);
    std::sort(r, r + n);
    ASSERT_EQ(n, int(k.roots.size())) << k.name;
    // 1e-6 leaves room for the expected roots that rest on a constant given to seven decimals.
    for (int i = 0; i < n; ++i) EXPECT_NEAR(r[i], k.roots[i], 1e-6) << k.name << " root " << i;
  }
}

}  // namespace

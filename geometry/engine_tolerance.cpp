/*
 * Holds one tolerance shared by the whole program, which callers swap and put back, and works out
 * another from a box's size.
 */
#include "geometry/engine_tolerance.h"

#include <algorithm>
#include <cmath>

namespace {
double gEngineTolerance = kDefaultEngineTolerance;
}

double EngineTolerance() { return gEngineTolerance; }

double SetTolerance(double value) {
  const double previous = gEngineTolerance;
  gEngineTolerance = value;
  return previous;
}

double ModelTolerance(const RealBox3D& box) {
  const double e = std::max({std::fabs(box.max[0] - box.min[0]), std::fabs(box.max[1] - box.min[1]),
                             std::fabs(box.min[2] - box.max[2])});
  if (!(e > 0) || !std::isfinite(e)) return kDefaultEngineTolerance;
  // An extent of 250 has log10 about 2.4, rounded to 2, giving 1e-7.
  return std::pow(10.0, std::round(std::log10(e)) - 9);
}

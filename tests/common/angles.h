// Angles in the geometry tests: pi and one degree in radians.
#pragma once

#include <numbers>

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kDeg = kPi / 180;

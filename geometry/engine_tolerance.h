// The kernel's engine-wide comparison tolerance and the model-relative
// tolerance. Two points coincide when their x values and their y values each
// differ by at most EngineTolerance(). Whoever changes it restores the
// previous value when done.
#pragma once

#include "core/geometry_records.h"

inline constexpr double kDefaultEngineTolerance = 1e-9;

double EngineTolerance();
// Installs a new tolerance and answers the previous one.
double SetTolerance(double value);

// Restores the tolerance in force when it was made.
class EngineToleranceScope {
 public:
  explicit EngineToleranceScope(double value) : saved_(SetTolerance(value)) {}
  ~EngineToleranceScope() { SetTolerance(saved_); }
  EngineToleranceScope(const EngineToleranceScope&) = delete;
  EngineToleranceScope& operator=(const EngineToleranceScope&) = delete;

 private:
  double saved_;
};

// 10^(r − 9), r = log10 of the largest extent of the box rounded to the
// nearest whole number (halves away from zero).
double ModelTolerance(const RealBox3D& box);

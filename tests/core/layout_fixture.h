// A layout for tests of its texts and snapping: built-in preferences that a
// test may change, no view transform, the point separators, and the
// process-wide state put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/layout.h"
#include "core/reading_flags.h"
#include "core/view_transform.h"
#include "platform/text/number_separators.h"

namespace layout_test {

inline LayOutPreferences gFixturePreferences;
inline LayOutPreferences FixturePreferences() { return gFixturePreferences; }

class LayOutFixture {
 public:
  LayOutFixture() {
    gFixturePreferences = LayOutPreferences{};
    previousProc_ = SetLayOutPreferencesProc(&FixturePreferences);
    savedSeparators_ = tb::GetNumberSeparators();
    tb::SetNumberSeparators(tb::kPointSeparators);
    CurrentViewTransform = ViewTransformRecord{};
    ClearReadingFlags();
    savedTolerance_ = gSnapTolerance;
  }
  ~LayOutFixture() {
    SetLayOutPreferencesProc(previousProc_);
    tb::SetNumberSeparators(savedSeparators_);
    CurrentViewTransform = ViewTransformRecord{};
    ClearReadingFlags();
    gSnapTolerance = savedTolerance_;
  }
  LayOutFixture(const LayOutFixture&) = delete;
  LayOutFixture& operator=(const LayOutFixture&) = delete;

  // A bare layout with 2 decimals, fixed numbers, fractions of 1/8 and the
  // given unit system.
  static std::unique_ptr<TLayOut> TextLayOut(std::int32_t unitSystem) {
    auto l = std::make_unique<TLayOut>();
    l->unitSystem = unitSystem;
    l->decimals = 2;
    l->numberStyle = 1;
    l->fractionPrecision = 4;
    return l;
  }

 private:
  LayOutPreferencesProc previousProc_ = nullptr;
  tb::NumberSeparators savedSeparators_;
  double savedTolerance_ = 0;
};

}  // namespace layout_test

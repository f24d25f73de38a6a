// The process-wide decimal and thousands separators used to show and read
// numbers. They start as '.' and ','; the user's locale may change them once
// the program asks. Writers of fixed-format files switch to '.' and ','
// around their work with PointSeparatorsScope.
#pragma once

#include <string_view>

namespace tb {

struct NumberSeparators {
  char decimal = '.';
  char thousands = ',';  // '\0': no grouping
  bool operator==(const NumberSeparators&) const = default;
};

inline constexpr NumberSeparators kPointSeparators{'.', ','};

NumberSeparators GetNumberSeparators();
void SetNumberSeparators(NumberSeparators s);

// The rule for adopting a locale's separators: a decimal separator that is
// not a digit, not '\0' and not '-', a thousands separator that is not a digit
// and not '-' ('\0' means no grouping), and the two different. Otherwise the
// point separators.
NumberSeparators ChooseSeparators(NumberSeparators fromLocale);

// The user's separators as the C library's locale data gives them (the
// environment's LC_NUMERIC, read without changing the process's own locale,
// so that the C library's conversions keep the point). A separator that is not
// one Mac Roman character counts as invalid; a missing thousands separator is
// '\0'.
NumberSeparators LocaleSeparators();
// Texts as the locale data holds them (UTF-8) to separators; exposed for
// tests.
NumberSeparators SeparatorsFromLocaleTexts(std::string_view decimal, std::string_view thousands);

// Reads the locale's pair: false when it equals the process-wide pair;
// otherwise adopts it under ChooseSeparators (falling back to '.' and ',')
// and answers true.
bool SyncNumberSeparatorsWithLocale();

// Sets '.' and ',' for its lifetime and restores the previous pair.
class PointSeparatorsScope {
 public:
  PointSeparatorsScope() : saved_(GetNumberSeparators()) { SetNumberSeparators(kPointSeparators); }
  ~PointSeparatorsScope() { SetNumberSeparators(saved_); }
  PointSeparatorsScope(const PointSeparatorsScope&) = delete;
  PointSeparatorsScope& operator=(const PointSeparatorsScope&) = delete;

 private:
  NumberSeparators saved_;
};

}  // namespace tb

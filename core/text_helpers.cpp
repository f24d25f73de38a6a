#include "core/text_helpers.h"

#include <cstring>
#include <string>

#include "core/ticks.h"

void AppendIntegerText(std::int32_t n, tb::Str255& text) {
  text.Assign(text.Str() + std::to_string(n));
}

void CStringToStr15(tb::Str15& out, const char* cString) { out.Assign(cString ? cString : ""); }

void AppendCStringToStr15(tb::Str15& text, const char* cString) {
  text.Assign(text.Str() + (cString ? cString : ""));
}

void MakeTickNumberName(tb::Str255& out) {
  static std::uint32_t counter = 0;
  ++counter;
  out.Assign(std::to_string(std::uint64_t(CurrentTicks()) + counter));
}

void ReduceFractionByTwos(std::int32_t& numerator, std::int32_t& denominator) {
  if (denominator == 0) return;
  while (numerator % 2 == 0 && denominator % 2 == 0) {
    numerator /= 2;
    denominator /= 2;
  }
}

namespace {

// Without a drawing layer every character counts 6 pixels, the width of the
// interface font's average character.
std::int32_t FixedPitchWidth(const tb::Str255& text) { return std::int32_t(text.Length()) * 6; }

TextWidthProc gTextWidth = FixedPitchWidth;

}  // namespace

TextWidthProc SetTextWidthProc(TextWidthProc proc) {
  TextWidthProc old = gTextWidth;
  gTextWidth = proc ? proc : FixedPitchWidth;
  return old;
}

std::int32_t CurrentTextWidth(const tb::Str255& text) { return gTextWidth(text); }

std::int32_t TruncateTextWithEllipsis(tb::Str255& text, std::int32_t width) {
  const std::int32_t full = CurrentTextWidth(text);
  if (full <= width) return full;
  std::string s = text.Str();
  while (!s.empty()) {
    s.pop_back();
    tb::Str255 candidate(s + "...");
    if (CurrentTextWidth(candidate) <= width) break;
  }
  text.Assign(s + "...");
  return 0;
}

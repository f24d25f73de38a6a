// Numbers typed by the user or read from text files.
#include <algorithm>
#include <string>

#include "core/number_text.h"
#include "fuzz/fuzz_support.h"

namespace {

// Runs arbitrary text through the number validators, parsers and localiser. Seeds mix the
// formatter's own output, in two styles, with handwritten signs, separators, an exponent and a hex
// form. The target cuts the input to one Str255 length and gives each block a fresh copy, so a
// change made to the string in one block cannot reach the next.
orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  // What the program's own formatting writes.
  for (double x : {0.0, 1.5, -2.25, 1234567.875, 1e-7, 3.14159265358979, -1e15}) {
    for (std::int16_t style : {0, 1}) {
      tb::Str255 out;
      FormatRealText(x, style, 6, out);
      const std::string s = out.Str();
      seeds.emplace_back(s.begin(), s.end());
    }
  }
  for (const char* s : {"12", "-7", "1 234,5", "1,234.5", "1e5", "--3", "0x10"})
    seeds.emplace_back(s, s + std::char_traits<char>::length(s));
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP(
    "number_text", [] {}, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A Str255 holds at most 255 characters, so of a 300-byte input only the first 255 are used.
  const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 255));
  std::int16_t error = 0;
  {
    tb::Str255 s(text);
    ValidateNumberText(s, true, false);
  }
  {
    tb::Str255 s(text);
    ValidateNumberText(s, false, true);
  }
  {
    tb::Str255 s(text);
    NumberTextToReal(s, error);
  }
  {
    // These three calls share one string, so each sees whatever the one before left in it.
    tb::Str255 s(text);
    ParseIntegerText(s, error);
    ParseRealText(s);
    ParseIntegerFromText(s);
  }
  {
    tb::Str255 s(text);
    LocaliseNumberText(s, true);
  }
  return 0;
}

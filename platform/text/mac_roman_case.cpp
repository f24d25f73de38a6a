#include "platform/text/mac_roman_case.h"

#include <algorithm>
#include <array>

#include "platform/text/mac_roman.h"

namespace tb {
namespace {

// Base letters of the Latin-1 letters with diacritics, U+00C0..U+00FF
// ('\0' where the character is no such letter).
using namespace std::string_view_literals;
constexpr std::string_view kLatin1Base =
    "AAAAAA\0CEEEEIIII\0NOOOOO\0OUUUUY\0\0"
    "aaaaaa\0ceeeeiiii\0nooooo\0ouuuuy\0y"sv;
static_assert(kLatin1Base.size() == 64);

struct Tables {
  std::array<std::uint8_t, 256> upper{};
  std::array<std::uint8_t, 256> strip{};

  Tables() {
    for (int c = 0; c < 256; ++c) {
      upper[c] = static_cast<std::uint8_t>(c);
      strip[c] = static_cast<std::uint8_t>(c);
    }
    for (int c = 'a'; c <= 'z'; ++c) upper[c] = static_cast<std::uint8_t>(c - 32);
    for (int c = 0x80; c < 256; ++c) {
      char32_t cp = MacRomanToUnicode(static_cast<std::uint8_t>(c));
      char32_t up = 0;
      if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) up = cp - 0x20;  // à..þ but not ÷
      if (cp == 0xFF) up = 0x178;                                  // ÿ -> Ÿ
      if (cp == 0x153) up = 0x152;                                 // œ -> Œ
      if (up != 0) {
        int code = UnicodeToMacRoman(up);
        if (code >= 0) upper[c] = static_cast<std::uint8_t>(code);
      }
      char base = 0;
      if (cp >= 0xC0 && cp <= 0xFF) base = kLatin1Base[cp - 0xC0];
      if (cp == 0x178) base = 'Y';
      if (base != 0) strip[c] = static_cast<std::uint8_t>(base);
    }
  }
};

const Tables& CaseTables() {
  static const Tables tables;
  return tables;
}

// Compares a and b after mapping each byte with `key`; 0 when equal over the
// whole texts (a shorter text that ties over the common length sorts first).
template <class Key>
int CompareBy(std::string_view a, std::string_view b, Key key) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t x = key(static_cast<std::uint8_t>(a[i]));
    std::uint8_t y = key(static_cast<std::uint8_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::uint8_t UpperChar(std::uint8_t c) { return CaseTables().upper[c]; }
std::uint8_t StripDiacritic(std::uint8_t c) { return CaseTables().strip[c]; }

void UppercaseText(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(UpperChar(static_cast<std::uint8_t>(text[i])));
  }
}

std::string UppercaseText(std::string_view text) {
  std::string s(text);
  UppercaseText(s.data(), s.size());
  return s;
}

std::string UpperString(std::string_view text, bool diacSens) {
  std::string s = UppercaseText(text);
  if (!diacSens) {
    for (char& c : s)
      c = static_cast<char>(UpperChar(StripDiacritic(static_cast<std::uint8_t>(c))));
  }
  return s;
}

int RelString(std::string_view a, std::string_view b, bool caseSens, bool diacSens) {
  const Tables& t = CaseTables();
  int r = CompareBy(a, b, [&](std::uint8_t c) { return t.upper[t.strip[c]]; });
  if (r == 0 && diacSens) r = CompareBy(a, b, [&](std::uint8_t c) { return t.upper[c]; });
  if (r == 0 && caseSens) {
    // Upper case before lower case; under diacSens the bytes are then equal
    // exactly when the texts are.
    r = CompareBy(a, b, [&](std::uint8_t c) {
      std::uint8_t base = diacSens ? c : t.strip[c];
      return static_cast<std::uint8_t>(t.upper[base] == base ? 0 : 1);
    });
  }
  return r;
}

bool EqualString(std::string_view a, std::string_view b, bool caseSens, bool diacSens) {
  return RelString(a, b, caseSens, diacSens) == 0;
}

}  // namespace tb

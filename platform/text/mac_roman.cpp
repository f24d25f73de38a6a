/*
 * Converts between Mac Roman bytes and UTF-8, with Unicode code points as the middle step. Codes
 * below 0x80 are the same on both sides; kHighHalf serves the rest, indexed by code in one
 * direction and searched by value in the other. Utf8ToMacRoman decodes one sequence at a time,
 * tries to join it with a mark that follows, and only then looks for a code.
 */
#include "platform/text/mac_roman.h"

#include <array>
#include <string_view>

namespace tb {
namespace {

// Unicode counterparts of the codes 0x80..0xFF. 0xDB is the euro sign, as in
// the current form of the character set; 0xF0 is the private-use logo code.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // The lead byte's top bits tell the length and each later byte carries six bits: U+00E9
    // becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at `i`; returns the code point and advances `i`,
// or returns -1 (and skips one byte) for a malformed, overlong or surrogate
// sequence.
long DecodeUtf8(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return -1;
  }
  // The lead byte is counted in s.size() - i, so a whole sequence needs more than extra bytes: E2
  // 82 at the end leaves 2 with extra = 2 and is malformed.
  if (s.size() - i <= static_cast<std::size_t>(extra)) {
    ++i;
    return -1;
  }
  for (int k = 1; k <= extra; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Skipping the lead byte alone lets the byte that broke the sequence be read afresh: C3 41
      // gives -1, then 'A'.
      ++i;
      return -1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // C1 81 would decode to 0x41, which fits one byte, so min = 0x80 refuses it.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += extra + 1;
  return static_cast<long>(cp);
}

// Letters written as a base letter and a combining mark (the decomposed
// form some file systems and clipboards use) and their precomposed forms.
struct Composition {
  char32_t mark;
  // bases and composed run in parallel: composed[k] is bases[k] with the mark, so the two must
  // keep the same length and order.
  std::u16string_view bases;
  std::u16string_view composed;
};
constexpr Composition kCompositions[] = {
    {0x0300, u"AEIOUaeiou", u"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9"},
    {0x0301, u"AEIOUYaeiouy",
     u"\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD"},
    {0x0302, u"AEIOUaeiou", u"\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2\u00EA\u00EE\u00F4\u00FB"},
    {0x0303, u"ANOano", u"\u00C3\u00D1\u00D5\u00E3\u00F1\u00F5"},
    {0x0308, u"AEIOUYaeiouy",
     u"\u00C4\u00CB\u00CF\u00D6\u00DC\u0178\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF"},
    {0x030A, u"Aa", u"\u00C5\u00E5"},
    {0x0327, u"Cc", u"\u00C7\u00E7"},
};

// The precomposed form of base + mark, or 0.
char32_t Compose(char32_t base, char32_t mark) {
  for (const Composition& c : kCompositions) {
    if (c.mark != mark) continue;
    // The cast drops the bits above 16, so U+10041 would be found as 'A'; the test base < 0x80
    // rules such a match out.
    std::size_t k = c.bases.find(static_cast<char16_t>(base));
    if (base < 0x80 && k != std::u16string_view::npos) return c.composed[k];
  }
  return 0;
}

}  // namespace

char32_t MacRomanToUnicode(std::uint8_t code) {
  return code < 0x80 ? char32_t{code} : char32_t{kHighHalf[code - 0x80]};
}

int UnicodeToMacRoman(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (std::size_t k = 0; k < kHighHalf.size(); ++k) {
    // The index is the code less 0x80: the euro sign is found at k = 0x5B and gives 0xDB.
    if (kHighHalf[k] == cp) return static_cast<int>(0x80 + k);
  }
  return -1;
}

std::string MacRomanToUtf8(std::string_view macRoman) {
  std::string out;
  out.reserve(macRoman.size());
  for (char c : macRoman) AppendUtf8(out, MacRomanToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string Utf8ToMacRoman(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    long cp = DecodeUtf8(utf8, i);
    if (cp >= 0 && i < utf8.size()) {
      // Decoding ahead on a copy leaves i in place when nothing composes, so the next round reads
      // that character in its own right. For 65 CC 81, e and U+0301 compose to U+00E9, i moves
      // past the mark and code 0x8E is written.
      std::size_t next = i;
      long mark = DecodeUtf8(utf8, next);
      char32_t composed =
          mark > 0 ? Compose(static_cast<char32_t>(cp), static_cast<char32_t>(mark)) : 0;
      if (composed != 0) {
        cp = composed;
        i = next;
      }
    }
    // A composed letter may lack a code too: Y with an acute accent becomes one replacement, not Y
    // and a replacement.
    int code = cp < 0 ? -1 : UnicodeToMacRoman(static_cast<char32_t>(cp));
    out.push_back(code < 0 ? replacement : static_cast<char>(code));
  }
  return out;
}

}  // namespace tb

/*
 * Translates text byte by byte between Mac Roman and Windows code page 1252, with Unicode as the
 * meeting point: a byte becomes its Unicode character, which is then looked up in the other set.
 * The Mac ellipsis and trademark sign skip that path and are spelled out, so text can grow on the
 * way to Windows but keeps its length on the way back. A negative lookup result means there is no
 * code, and the replacement is written.
 */
#include "platform/text/windows_text.h"

#include <array>
#include <cstdint>

#include "platform/text/mac_roman.h"

namespace tb {
namespace {

constexpr std::uint8_t kMacEllipsis = 0xC9;
constexpr std::uint8_t kMacTrademark = 0xAA;
constexpr std::string_view kEllipsisText = "...";
constexpr std::string_view kTrademarkText = "(TM)";

// Unicode counterparts of the Windows codes 0x80..0x9F (0 where undefined);
// 0xA0..0xFF are the Latin-1 characters of the same number.
constexpr std::array<char16_t, 32> kWindowsC1 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t WindowsToUnicode(std::uint8_t c) {
  if (c >= 0x80 && c < 0xA0) return kWindowsC1[c - 0x80];
  return c;
}

int UnicodeToWindows(char32_t cp) {
  // U+0080..U+009F are left out of this direct range, because the Windows codes of those numbers
  // stand for other characters.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (std::size_t k = 0; k < kWindowsC1.size(); ++k) {
    if (kWindowsC1[k] != 0 && kWindowsC1[k] == cp) return static_cast<int>(0x80 + k);
  }
  return -1;
}

}  // namespace

std::string MacRomanToWindows(std::string_view macRoman, char replacement) {
  std::string out;
  out.reserve(macRoman.size() + MacRomanToWindowsExtraBytes(macRoman));
  for (char ch : macRoman) {
    auto c = static_cast<std::uint8_t>(ch);
    if (c == kMacEllipsis) {
      out += kEllipsisText;
    } else if (c == kMacTrademark) {
      out += kTrademarkText;
    } else {
      int w = UnicodeToWindows(MacRomanToUnicode(c));
      out.push_back(w < 0 ? replacement : static_cast<char>(w));
    }
  }
  return out;
}

std::string WindowsToMacRoman(std::string_view windows, char replacement) {
  std::string out;
  out.reserve(windows.size());
  for (char ch : windows) {
    char32_t cp = WindowsToUnicode(static_cast<std::uint8_t>(ch));
    // Zero from a nonzero byte, such as 0x81, marks an undefined code; a real NUL byte is still
    // converted.
    int m = (cp == 0 && ch != 0) ? -1 : UnicodeToMacRoman(cp);
    out.push_back(m < 0 ? replacement : static_cast<char>(m));
  }
  return out;
}

std::size_t MacRomanToWindowsExtraBytes(std::string_view macRoman) {
  std::size_t extra = 0;
  for (char ch : macRoman) {
    auto c = static_cast<std::uint8_t>(ch);
    // Less one for the byte read: 0xC9 0xAA is 2 bytes in and 7 out, so 5 extra.
    if (c == kMacEllipsis) extra += kEllipsisText.size() - 1;
    if (c == kMacTrademark) extra += kTrademarkText.size() - 1;
  }
  return extra;
}

}  // namespace tb

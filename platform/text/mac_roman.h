// Mac Roman, the character set of every text inside records and resources,
// and its conversion to UTF-8 at the edges (fonts, file names, clipboard).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tb {

// Every one of the 256 codes has a Unicode counterpart, so this never fails.
std::string MacRomanToUtf8(std::string_view macRoman);
// Characters without a Mac Roman code become `replacement`; malformed UTF-8
// bytes too. A letter followed by a combining accent (decomposed text) becomes
// the accented letter.
std::string Utf8ToMacRoman(std::string_view utf8, char replacement = '?');
// The Unicode code point of a Mac Roman code, and back (-1 when none).
char32_t MacRomanToUnicode(std::uint8_t code);
int UnicodeToMacRoman(char32_t cp);

}  // namespace tb

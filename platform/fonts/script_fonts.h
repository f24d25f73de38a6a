// Fonts of the script systems. Font numbers from 16384 on belong to the
// script systems, 512 numbers each: script s (1 Japanese, 2 traditional
// Chinese, 3 Korean, 6 Greek, 7 Cyrillic, 25 simplified Chinese, ...) has
// 16384 + 512 (s - 1) to 16384 + 512 s - 1. A text in such a font is in that
// script's character set; a number below 16384 names a Roman font. The
// number of a family in a script is kept in the font-number table, as the
// numbers of other families are.
#pragma once

#include <cstdint>
#include <string_view>

namespace tb {

inline constexpr std::int16_t kFirstScriptFontNumber = 16384;
inline constexpr int kScriptFontNumbers = 512;

// The script of a font number (0: Roman).
int ScriptOfFont(std::int16_t familyID);

// The number that names the family (Mac Roman) in a script's range. The
// Roman number (FontNumberOf) for the Roman script and for scripts without a
// character set of their own. 0 when the family is unknown or the script's
// range is full.
std::int16_t FontNumberInScript(std::string_view macRomanName, int script);

}  // namespace tb

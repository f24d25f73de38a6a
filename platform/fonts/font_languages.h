// What fontconfig tells of a family beyond its name: the weights of its
// faces, whether it covers a double-byte language, and the family that
// fontconfig matches for a language (the interface font of double-byte
// systems).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tb {

// The weights (Windows scale, 100 to 900) of the installed faces of the
// family that draws the name (Mac Roman), sorted, without repeats.
std::vector<int> FamilyWeights(std::string_view macRomanName);
// True when the family that draws the name covers Japanese, Korean or
// Chinese.
bool FamilyCoversDoubleByte(std::string_view macRomanName);
// The installed family fontconfig matches for the language ("ja", "ko",
// "zh-cn", ...), UTF-8; the fallback family when fontconfig has none.
std::string FamilyForLanguage(std::string_view language);
// True when an installed face of the family that draws the name (Mac Roman)
// has the glyphs of the language (fontconfig's language sets).
bool FamilyCoversLanguage(std::string_view macRomanName, std::string_view language);

// The writing system the user types in, from the locale (LC_ALL, LC_CTYPE,
// LANG, the first one set): its script code (0 Roman, 1 Japanese,
// 2 traditional Chinese, 3 Korean, 4 Arabic, 5 Hebrew, 6 Greek, 7 Cyrillic,
// 9 Devanagari, 10 Gurmukhi, 11 Gujarati, 12 Oriya, 13 Bengali, 14 Tamil,
// 15 Telugu, 16 Kannada, 17 Malayalam, 21 Thai, 25 simplified Chinese) and the language fontconfig names its
// glyphs by ("ja", "el", "ru", ...; empty for the Roman script).
struct WritingSystem {
  int script = 0;
  std::string language;
};
WritingSystem CurrentWritingSystem();
// The same for a locale name ("el_GR.UTF-8", "ja_JP", "C", ...).
WritingSystem WritingSystemOfLocale(std::string_view locale);

}  // namespace tb

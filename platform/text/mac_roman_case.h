// Comparing and upper-casing Mac Roman texts. Names compare with case
// ignored and diacritics significant ("Ä" equals "ä" but not "A"); a few
// places compare exactly; sorting uses one collation in which letters with
// diacritics sort beside their base letters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tb {

// The upper-case form of a Mac Roman code (diacritics kept: "ä" -> "Ä");
// codes without one are returned unchanged.
std::uint8_t UpperChar(std::uint8_t c);
// The code without its diacritic ("Ä" -> "A", "ç" -> "c"); case is kept.
std::uint8_t StripDiacritic(std::uint8_t c);

// Upper-cases every character in place, keeping diacritics.
void UppercaseText(char* text, std::size_t length);
std::string UppercaseText(std::string_view text);
// Upper-cases, and also strips diacritics unless diacSens is set.
std::string UpperString(std::string_view text, bool diacSens);

// -1, 0 or 1 as a sorts before, equal to or after b. Letters order by their
// upper-case base letter first; when that ties over the whole texts, the
// diacritics decide (when diacSens), then the case (when caseSens); the
// shorter of two texts that tie over the common length comes first. The result
// is 0 exactly when the texts are equal under the two flags.
int RelString(std::string_view a, std::string_view b, bool caseSens, bool diacSens);
// RelString(...) == 0.
bool EqualString(std::string_view a, std::string_view b, bool caseSens, bool diacSens);

// The two rules the program compares names with.
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return EqualString(a, b, false, true);
}
inline bool EqualExactly(std::string_view a, std::string_view b) { return a == b; }

}  // namespace tb

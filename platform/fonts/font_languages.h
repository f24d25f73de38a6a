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

}  // namespace tb

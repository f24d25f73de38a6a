// The one substitution table: the family names the program asks for, mapped
// to installed fonts, and the list of installed families (from fontconfig).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tb {

// The family every unknown name falls back to.
inline constexpr std::string_view kFallbackFamily = "DejaVu Sans";

// The installed family (UTF-8, as fontconfig names it) that draws a family
// name (Mac Roman). An installed family of that very name wins; then the
// substitution table; then the fallback family.
std::string InstalledFamilyFor(std::string_view macRomanName);

// True when the name is an installed family or a name of the table.
bool IsKnownFamily(std::string_view macRomanName);

// The table's entry for a name (any case), or empty.
std::string_view SubstituteFor(std::string_view macRomanName);

// The installed families, Mac Roman, sorted and without repeats. Families
// whose names have no Mac Roman form are left out.
std::vector<std::string> InstalledFontFamilies();

// True when fontconfig knows an installed family of that UTF-8 name.
bool IsInstalledFamily(std::string_view utf8Name);

// Case-insensitive comparison of ASCII letters (family names).
bool SameFamilyName(std::string_view a, std::string_view b);

}  // namespace tb

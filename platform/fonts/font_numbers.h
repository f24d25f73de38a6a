// Font numbers and names. The classic families keep their classic numbers;
// every other family gets a number from a name table kept in the
// configuration folder, so that a number stored in a drawing names the same
// family again on this machine.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/pstring.h"

namespace tb {

inline constexpr std::int16_t systemFont = 0;
inline constexpr std::int16_t applFont = 1;
inline constexpr std::int16_t newYork = 2;
inline constexpr std::int16_t geneva = 3;
inline constexpr std::int16_t monaco = 4;
inline constexpr std::int16_t times = 20;
inline constexpr std::int16_t helvetica = 21;
inline constexpr std::int16_t courier = 22;
inline constexpr std::int16_t symbol = 23;

// The first number handed out by the name table.
inline constexpr std::int16_t kFirstTableFontNumber = 1024;

// The number of a family name (Mac Roman, any case). Names that are neither
// installed nor known to the substitution table answer 0, as the toolbox did.
void GetFNum(const Str255& name, std::int16_t* familyID);
std::int16_t FontNumberOf(std::string_view macRomanName);

// The family name of a number; empty when the number names nothing.
void GetFontName(std::int16_t familyID, Str255& name);
std::string FontNameOf(std::int16_t familyID);

// The file that keeps the name table: $XDG_CONFIG_HOME/orbidraft/font-numbers
// (or ~/.config/orbidraft/font-numbers).
std::string FontNumberTablePath();
// Forgets the loaded table; the next lookup reads the file again (after the
// configuration folder changed).
void ReloadFontNumberTable();
// The result of the last attempt to save the table (0 when it was saved).
std::int16_t FontNumberTableError();

}  // namespace tb

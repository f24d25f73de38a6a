// Resource types, ids and attributes as the resource manager names them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/four_char_code.h"

namespace tb {

using ResID = std::int16_t;
using ResAttributes = std::uint8_t;

// The four characters of a code (Mac Roman bytes).
std::string ResTypeChars(ResType type);

// Resource attributes, as stored in the map.
inline constexpr ResAttributes kResSysHeap = 0x40;
inline constexpr ResAttributes kResPurgeable = 0x20;
inline constexpr ResAttributes kResLocked = 0x10;
inline constexpr ResAttributes kResProtected = 0x08;
inline constexpr ResAttributes kResPreload = 0x04;
inline constexpr ResAttributes kResChanged = 0x02;

// Resource file permissions; the files are only read here.
inline constexpr std::int8_t kFsCurPerm = 0;
inline constexpr std::int8_t kFsRdPerm = 1;

// A resource file reference number; -1 when an open fails.
using ResFileRef = std::int16_t;
inline constexpr ResFileRef kNoResFile = -1;

}  // namespace tb

// Four-character codes (file types, creators, resource types, scrap flavours,
// view signatures): the first character in the high byte, so that a code
// compares and sorts like its big-endian bytes ('STR#' is 0x53545223).
#pragma once

#include <cstdint>

namespace tb {

using OSType = std::uint32_t;
using ResType = OSType;

constexpr OSType FourCC(const char (&code)[5]) {
  return (OSType(std::uint8_t(code[0])) << 24) | (OSType(std::uint8_t(code[1])) << 16) |
         (OSType(std::uint8_t(code[2])) << 8) | OSType(std::uint8_t(code[3]));
}

constexpr ResType MakeResType(const char (&code)[5]) { return FourCC(code); }

}  // namespace tb

// The light-source element record read from a drawing of the other byte
// order made native.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The light-source element (596 bytes): the 3D header, its reals, 16-bit
// and 32-bit values and 4-byte reals each in its width; the last two bytes
// of each 8-byte colour entry and of each 26-byte point keep their bytes.
// The same routine converts either way. False (nothing swapped) for a
// record shorter than 596 bytes.
inline constexpr std::size_t kLightElementSize = 596;
bool SwapLightElement(std::span<std::uint8_t> record);

// PackBits, the run-length packing of picture pixel rows: a flag byte n
// followed by n + 1 literal bytes (0..127) or one byte repeated 1 - n times
// (-127..-1); -128 is skipped.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tb {

void PackBitsAppend(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out);
// Unpacks exactly dst.size() bytes from src; false when src ends early or a
// run would pass dst's end.
bool UnpackBits(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst);
// The same for runs of 16-bit units (pack type 3): a repeat repeats two bytes.
bool UnpackWords(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst);

}  // namespace tb

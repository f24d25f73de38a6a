// Helpers for picture tests: a drawing sequence that uses every kind of
// primitive, drawn at a whole-number scale, and an independent walker that
// checks picture bytes against the published layout of version 2 pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/quickdraw/qd_types.h"

namespace tb::testing {

// Draws the sequence on the current port with every coordinate, pen size and
// text size multiplied by k. `withOutlineRegion` adds a region recorded from
// lines (its scaled playback is only approximately the directly drawn one).
void DrawSample(int k, bool withOutlineRegion = true);

// The sample's frame at scale 1.
inline constexpr Rect kSampleFrame{0, 0, 120, 160};

// Walks big-endian picture bytes (size word and frame first). Answers an
// empty string when the picture is well formed, else what is wrong. Counts
// the opcodes it met.
std::string CheckPictV2(const std::vector<std::uint8_t>& pict, int* opcodes = nullptr);

}  // namespace tb::testing

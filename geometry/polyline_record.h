// Reading and writing the element records the kernel works on: the polyline
// record (110-byte header with the point count n at offset 38, n vertices of
// 18 bytes from offset 110, then the figure count m and m pairs of first and
// last vertex, all 16-bit) and the segment record of the boolean result (the
// header and 2k vertices, without a figure table).
//
// The kernel sits below the element kinds, so it reads and writes the
// records by the offsets below itself. Every count, the figure table and the
// block size are checked before anything is read: a damaged record is
// refused (treated as absent).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geometry/boolean_state.h"
#include "geometry/polygon_shape.h"

inline constexpr std::size_t kPointCountOffset = 38;
inline constexpr std::size_t kVertexesOffset = 110;
inline constexpr std::size_t kVertexSize = 18;

// False (out untouched) when the block is not a sound polyline record: its
// size must be exactly 112 + 18n + 4m, n at least 2, and every figure
// 1 ≤ first ≤ last ≤ n, each after the one before.
bool ReadPolylineRecord(std::span<const std::uint8_t> block, PolygonShape& out);
// The record of the shape, with its bounds (min v, min h, max v, max h at
// offsets 4..35) and point count written into the header.
std::vector<std::uint8_t> WritePolylineRecord(const PolygonShape& shape);

// False when the block is not 110 + 18k bytes with k, the point count, even.
bool ReadSegmentRecord(std::span<const std::uint8_t> block, SegmentElement& out);
std::vector<std::uint8_t> WriteSegmentRecord(const SegmentElement& segments);

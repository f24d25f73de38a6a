// Polygon records: a point count, the bounds (minimum first, minimum
// second, maximum first, maximum second) and the points as pairs of reals,
// in one relocatable block. The layout fills them with screen positions for
// the drawing code.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"
#include "platform/memory/memory.h"

struct RealPair;

// Held in memory only, so the reals are kept aligned.
struct PolyRecordHeader {
  std::int32_t count = 0;
  RealRect bounds;
};
static_assert(sizeof(PolyRecordHeader) == 40);

// A new relocatable block with room for n points and a count of 0 (the
// drawing context's fixed polygon records are NewPolyRecord). Raises -108
// when memory runs out.
tb::Handle NewPolyRecordBlock(std::int32_t n);
// Makes room for n points (the block may move).
void PolyRecordReserve(tb::Handle record, std::int32_t n);
PolyRecordHeader PolyRecordGetHeader(tb::Handle record);
void PolyRecordSetHeader(tb::Handle record, const PolyRecordHeader& header);
RealPair PolyRecordPointAt(tb::Handle record, std::int32_t index);
void PolyRecordSetPoint(tb::Handle record, std::int32_t index, const RealPair& point);
// The record's bounds := the minimum and maximum of each coordinate over
// its points.
void PolyRecordComputeBounds(tb::Handle record);

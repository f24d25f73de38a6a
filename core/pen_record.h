// The pen record of an element: how its outline is stroked. Five 16-bit
// values, stored in this order in the element header and in the tool
// settings.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

struct PenRecord {
  std::int16_t lineWeight = 1;  // index into the line-weights table
  std::int16_t lineType = 1;    // index into the line-types table
  // Sideways shift of the stroke in half pen widths: 0 centres it on the
  // geometry, +1 and -1 put it on one side or the other.
  std::int16_t lineAlignment = 0;
  std::int16_t startHead = 0;  // index into the line-heads table, 0 none
  std::int16_t endHead = 0;
};
static_assert(sizeof(PenRecord) == 10);
static_assert(offsetof(PenRecord, lineType) == 2 && offsetof(PenRecord, lineAlignment) == 4 &&
              offsetof(PenRecord, startHead) == 6 && offsetof(PenRecord, endHead) == 8);

#pragma pack(pop)

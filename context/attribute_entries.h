// The attribute-table entries as the drawing context reads them, with their
// stored byte layouts, and the helpers that swap them between byte orders
// and compare hatch entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/quickdraw/qd_types.h"

#pragma pack(push, 2)

// A line-weight entry: the pen width in attribute units (metres).
struct LineWeightEntry {
  float weight = 0;
};
static_assert(sizeof(LineWeightEntry) == 4);

// A line-type entry: the count of lengths in use and nine lengths in
// attribute units; odd-numbered lengths are dashes, even-numbered ones gaps.
struct LineTypeEntry {
  std::int16_t count = 0;
  float lengths[9] = {};
};
static_assert(sizeof(LineTypeEntry) == 38 && offsetof(LineTypeEntry, lengths) == 2);

// A line-head entry: the head kind (1..8), the width and length in pixels
// (filled when the context fetches the head) and in attribute units.
struct LineHeadEntry {
  std::int16_t kind = 0;
  float pixelWidth = 0;
  float pixelLength = 0;
  float width = 0;
  float length = 0;
};
static_assert(sizeof(LineHeadEntry) == 18 && offsetof(LineHeadEntry, pixelWidth) == 2 &&
              offsetof(LineHeadEntry, pixelLength) == 6 && offsetof(LineHeadEntry, width) == 10 &&
              offsetof(LineHeadEntry, length) == 14);

// A fill-pattern entry: the pixel pattern's handle.
struct FillPatternEntry {
  tb::PixPatHandle pattern;
};
static_assert(sizeof(FillPatternEntry) == 4);

// One family of parallel hatch lines.
struct HatchFamily {
  std::int16_t linesPerGroup = 0;  // below 1: the family draws nothing
  std::int16_t lineType = 0;
  std::int16_t lineWeight = 0;
  float offset = 0;    // of the first line, attribute units
  float groupGap = 0;  // extra distance after each group
  float spacing = 0;   // between the lines of a group; not above 0: nothing drawn
  float angle = 0;     // degrees
};
static_assert(sizeof(HatchFamily) == 22 && offsetof(HatchFamily, offset) == 6 &&
              offsetof(HatchFamily, groupGap) == 10 && offsetof(HatchFamily, spacing) == 14 &&
              offsetof(HatchFamily, angle) == 18);

// A hatch entry: four families in a row.
struct HatchEntry {
  HatchFamily families[4];
};
static_assert(sizeof(HatchEntry) == 88);

#pragma pack(pop)

void ClearHatchFamily(HatchFamily* family);
// All seven fields equal (reals compared exactly).
bool HatchFamiliesEqual(const HatchFamily& a, const HatchFamily& b);
// The four families pairwise equal, tested in order up to the first
// difference.
bool HatchRecordsEqual(const HatchEntry& a, const HatchEntry& b);

// Between byte orders: 16-bit fields as 16-bit values, reals as 32-bit ones.
void SwapHatchFamily(HatchFamily* family);
void SwapLineHeadEntry(LineHeadEntry* entry);
void SwapLineTypeEntry(LineTypeEntry* entry);

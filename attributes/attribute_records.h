// The stored entry records of the attribute tables, byte for byte as the
// drawing file holds them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"

#pragma pack(push, 2)

// A line head: kind 1..8 (the shape drawn), two work fields the drawing
// context fills when it fetches the head (stored, never used), and the
// head's width across and length along the line in metres.
struct LineHeadEntry {
  std::int16_t kind = 0;
  float workWidth = 0;
  float workLength = 0;
  float width = 0;
  float length = 0;
};
static_assert(sizeof(LineHeadEntry) == 18 && offsetof(LineHeadEntry, width) == 10 &&
              offsetof(LineHeadEntry, length) == 14);

// A dash pattern: the count of lengths in use (0 a solid line, at most 8),
// then nine lengths in metres, dashes and gaps alternating from a dash.
struct LineTypeEntry {
  std::int16_t count = 0;
  float lengths[9] = {};
};
static_assert(sizeof(LineTypeEntry) == 38);

// One family of parallel hatch lines.
struct HatchFamily {
  std::int16_t linesPerGroup = 0;  // 0: the family is not used
  std::int16_t lineType = 0;
  std::int16_t lineWeight = 0;
  float offset = 0;   // of the first line, metres
  float gap = 0;      // extra gap after each group, metres
  float spacing = 0;  // between neighbouring lines, metres
  float angle = 0;    // degrees
};
static_assert(sizeof(HatchFamily) == 22 && offsetof(HatchFamily, offset) == 6 &&
              offsetof(HatchFamily, angle) == 18);

struct HatchEntry {
  HatchFamily family[4];
};
static_assert(sizeof(HatchEntry) == 88);

// A user colour: the value and its name.
struct ColourEntry {
  tb::RGBColor colour;
  tb::Str31 name;
};
static_assert(sizeof(ColourEntry) == 38);

// An element class: its name and the names of its eight fields.
struct ElementClassRecord {
  tb::Str31 name;
  tb::Str31 fieldNames[8];
};
static_assert(sizeof(ElementClassRecord) == 288);

// The class data an element carries in its extra-data block: the class
// name, one value per field and a note.
struct ElementClassBlock {
  tb::Str31 className;
  tb::Str31 values[8];
  tb::Str255 note;
};
static_assert(sizeof(ElementClassBlock) == 544 && offsetof(ElementClassBlock, note) == 288);

#pragma pack(pop)

// An empty class record: no name, eight empty field names.
inline ElementClassRecord InitClassRecord() { return ElementClassRecord{}; }

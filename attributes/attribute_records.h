// The stored entry records of the attribute tables, byte for byte as the
// drawing file holds them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"
#include "context/attribute_entries.h"

#pragma pack(push, 2)

// The line-head, line-type and hatch entries are the drawing context's
// records (context/attribute_entries.h): one layout for the tables and
// the context.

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

// The DWG table records of releases R13 to 2000 as far as the layer table:
// the fields every non-entity object opens with, the fields every table
// record shares, and the LAYER record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cadkit/drawing.h"
#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_entity_common.h"
#include "platform/cadkit/dwg_fields.h"

namespace cad {

struct DwgObjectCommon {
  std::vector<DwgExtendedData> xdata;
  std::uint32_t objectBits = 0;  // R13/R14: bits before the handle references
  std::int32_t reactors = 0;
};
// Read from `r` placed just after the object's handle.
DwgObjectCommon DwgReadObjectCommon(DwgBitReader& r, bool r2000);

struct DwgLayer {
  std::string name;
  bool xrefDependent = false;
  bool frozen = false, off = false, frozenInNewViewports = false, locked = false;
  bool plot = true;
  std::uint8_t lineWeight = 29;  // 2000: the line weight index
  std::int16_t color = 7;        // its magnitude; `off` holds the sign
};
DwgLayer DwgReadLayer(DwgBitReader& r, bool r2000);

}  // namespace cad

namespace cad {

struct DimStyleRecord;
class DwgBitWriter;

// The variables of a DIMSTYLE record after its name fields, in file order,
// into the record's groups by their DXF codes (reals and integers as text).
void DwgReadDimStyleVars(DwgBitReader& r, bool r2000, DimStyleRecord& s);
// The same fields in the 2000 form from the record's groups, each one the
// record lacks at the value "adinit.dat" gives (else zero).
void DwgWriteDimStyleVars(DwgBitWriter& w, const DimStyleRecord& s, bool r2000);

}  // namespace cad

namespace cad {

// The fields every table record opens with: its name, whether a record of an
// external drawing refers to it (the flag 64) and whether it comes from one
// (16). One walk for the reader and the writer, as those that follow.
template <class IO>
void DwgRecordNameFields(IO& io, std::string& name, std::int16_t& flags) {
  io.TV(name);
  bool referenced = (flags & 64) != 0;
  io.B(referenced);
  std::int16_t xrefIndex = 0;
  io.BS(xrefIndex);
  bool xref = (flags & 16) != 0;
  io.B(xref);
  if constexpr (IO::kReading)
    flags = static_cast<std::int16_t>((referenced ? 64 : 0) | (xref ? 16 : 0));
}

template <class IO>
void DwgTextStyleFields(IO& io, TextStyleRecord& s) {
  DwgRecordNameFields(io, s.name, s.flags);
  bool vertical = (s.flags & 4) != 0, shapes = (s.flags & 1) != 0;
  io.B(vertical);
  io.B(shapes);
  if constexpr (IO::kReading)
    s.flags = static_cast<std::int16_t>(s.flags | (vertical ? 4 : 0) | (shapes ? 1 : 0));
  io.BD(s.height);
  io.BD(s.widthFactor);
  io.BD(s.oblique);
  auto generation = static_cast<std::uint8_t>(s.generation);
  io.RC(generation);
  if constexpr (IO::kReading) s.generation = generation;
  io.BD(s.lastHeight);
  io.TV(s.fontFile);
  io.TV(s.bigFontFile);
}

// A line type: its dashes (at most 255) with their shapes left empty, and
// the area of the dashes' texts.
template <class IO>
void DwgLineTypeFields(IO& io, LineTypeRecord& lt) {
  DwgRecordNameFields(io, lt.name, lt.flags);
  io.TV(lt.description);
  io.BD(lt.patternLength);
  auto alignment = static_cast<std::uint8_t>(lt.alignment);
  io.RC(alignment);
  if constexpr (IO::kReading) lt.alignment = alignment;
  auto dashes = static_cast<std::uint8_t>(std::min<std::size_t>(lt.dashes.size(), 255));
  io.RC(dashes);
  if constexpr (IO::kReading) lt.dashes.resize(dashes);
  for (std::size_t i = 0; i < dashes; ++i) {
    io.BD(lt.dashes[i]);
    std::int16_t shape = 0, shapeFlags = 0;
    double x = 0, y = 0, scale = 1, rotation = 0;
    io.BS(shape);
    io.RD(x);
    io.RD(y);
    io.BD(scale);
    io.BD(rotation);
    io.BS(shapeFlags);
  }
  io.Skip(256);
}

template <class IO>
void DwgAppIdFields(IO& io, AppIdRecord& a) {
  DwgRecordNameFields(io, a.name, a.flags);
  std::uint8_t unknown = 0;
  io.RC(unknown);
}

// A block record: its kind's bits and base point; 2000 adds the count of
// its inserts (bytes up to a zero; written as none), its description and a
// preview (none written).
template <class IO>
void DwgBlockRecordFields(IO& io, BlockRecord& b, bool r2000) {
  DwgRecordNameFields(io, b.name, b.flags);
  for (std::int16_t bit : {1, 2, 4, 8}) {  // anonymous, attributes, external, overlaid
    bool on = (b.flags & bit) != 0;
    io.B(on);
    if constexpr (IO::kReading)
      if (on) b.flags = static_cast<std::int16_t>(b.flags | bit);
  }
  if (r2000) {
    bool loaded = false;
    io.B(loaded);
  }
  io.P3(b.base);
  io.TV(b.xrefPath);
  if (!r2000) return;
  std::uint8_t inserts = 0;
  do {
    io.RC(inserts);
  } while (IO::kReading && inserts != 0);
  io.TV(b.description);
  std::int32_t preview = 0;
  io.BL(preview);
  if (preview < 0) io.Fail("negative preview size");
  io.Skip(static_cast<std::size_t>(preview));
}

// A multiline style; an element's line type is BYBLOCK or by layer.
template <class IO>
void DwgMLineStyleFields(IO& io, MLineStyleObject& m) {
  io.TV(m.name);
  io.TV(m.description);
  io.BS(m.flags);
  io.BS(m.fillColour);
  io.BD(m.startAngle);
  io.BD(m.endAngle);
  auto lines = static_cast<std::uint8_t>(std::min<std::size_t>(m.elements.size(), 255));
  io.RC(lines);
  if constexpr (IO::kReading) m.elements.resize(lines);
  for (std::size_t i = 0; i < lines; ++i) {
    MLineStyleElement& el = m.elements[i];
    io.BD(el.offset);
    io.BS(el.colour);
    std::int16_t lineType = SameName(el.lineType, "BYBLOCK") ? 32766 : 32767;
    io.BS(lineType);
    if constexpr (IO::kReading) el.lineType = lineType == 32766 ? "BYBLOCK" : "BYLAYER";
  }
}

}  // namespace cad

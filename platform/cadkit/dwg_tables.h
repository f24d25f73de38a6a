// The DWG table records of releases R13 to 2000 as far as the layer table:
// the fields every non-entity object opens with, the fields every table
// record shares, and the LAYER record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_entity_common.h"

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

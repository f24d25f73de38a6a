// DWG files of release 11/12 (AC1009): a fixed header holding the drawing
// variables and the places of the tables, an entity section, the tables
// (BLOCK, LAYER, STYLE, LTYPE, VIEW, UCS, VPORT, APPID, DIMSTYLE, VX) as
// fixed-size records, and a section of block entities. Every record and
// entity ends with a CRC-16 and every section is framed by sentinels.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/cadkit/drawing.h"

namespace cad {

// Writes a drawing holding only what release 12 has (the kinds the DXF R12
// writer keeps). Entities of other kinds are counted in `leftOut` by name.
std::string DwgWriteR12(const Drawing& d, std::vector<std::string>& leftOutKinds,
                        std::size_t& leftOut);

// Reads an AC1009 file. Throws DwgDamaged on a file that is cut short or
// whose sentinels or sizes do not hold, or where some CRCs match and
// others do not. A sound file whose every CRC differs (computed otherwise
// by another program) is read.
std::unique_ptr<Drawing> DwgReadR12(std::string_view bytes);

}  // namespace cad

// The objects of DWG files of releases R13 to 2000 decoded into the
// toolkit's drawing database: the table records (line types, layers, text
// styles, dimension styles, applications, block records; viewports, views
// and coordinate systems kept by name), the dictionaries and multiline
// styles, and the entities of every block, placed as the DXF reader places
// them (vertices, attributes and sequence ends after their owner). Kinds the
// toolkit does not convert are passed over by their stored size and kept as
// "other" records.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/cadkit/drawing.h"
#include "platform/cadkit/dwg_file_header.h"
#include "platform/cadkit/dwg_header_vars.h"
#include "platform/cadkit/dwg_object_frame.h"
#include "platform/cadkit/dwg_sections.h"

namespace cad {

// What a decode met: the objects decoded field by field, and those whose
// fields did not end where their handle references begin (a check on the
// decoders that 2000 files allow).
struct DwgDecodeReport {
  std::size_t decoded = 0;
  std::vector<std::uint64_t> misfits;  // handles
};

// Decodes every object the map names into `d` (a new drawing, its header
// variables read), reporting progress 0 to 100 by objects, and gives the
// header variables that name records (`refs`) their names. `frames`, when
// given, holds the frames of the map's objects in map order, read already
// (as checking the objects does); else they are read here. Throws
// DwgDamaged naming the byte offset of what is wrong.
DwgDecodeReport DwgDecodeObjects(std::string_view file, const DwgFileHeader& header,
                                 const std::vector<DwgClass>& classes,
                                 const std::vector<DwgMapEntry>& map,
                                 const std::vector<DwgHeaderRef>& refs, Drawing& d,
                                 const std::vector<DwgObjectFrame>* frames = nullptr);

// The DWG name of a code-page number of the file header ("ANSI_1252" for
// 30); "" for a number without one.
std::string_view DwgCodePageName(std::uint16_t number);
// The name of a code-page number as a drawing keeps it: "ANSI_1252" for a
// number without a known code page.
std::string_view DwgCodePageKnownName(std::uint16_t number);
// The code-page number of `name`, 30 (ANSI_1252) for a name without one.
std::uint16_t DwgCodePageNumber(std::string_view name);

}  // namespace cad

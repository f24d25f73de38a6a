// The header variables section of DWG files of releases R13 to 2000: one
// table gives every variable in file order with its bit-coded kind, the
// releases that hold it and its DXF group code, and both the reader and the
// writer walk it. Variables the DXF names by a table record's name ($CLAYER,
// $TEXTSTYLE, ...) are stored in the file as handles; the reader keeps the
// handles it met so that the names are given once the tables are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cadkit/drawing.h"
#include "platform/cadkit/dwg_bits.h"

namespace cad {

// A header variable the file gives as a handle whose DXF form is a record's
// name or a handle of its own.
struct DwgHeaderRef {
  std::string name;  // "$CLAYER"; empty for the section's own handles
  std::string role;  // what the handle names ("BLOCK_CONTROL", ...)
  std::uint64_t handle = 0;
};

// Reads the section's data (after its size) into `d`'s header variables;
// the handle-valued ones are returned for the caller to resolve. Throws
// DwgDamaged past the data's end.
// `leftBits` gets the bits the variables leave unread (the padding of the
// last byte in a sound file).
std::vector<DwgHeaderRef> DwgReadHeaderVars(std::string_view data, std::size_t fileOffset,
                                            bool r2000, Drawing& d,
                                            std::size_t* leftBits = nullptr);

// The handles the writer gives the section, by role ("BLOCK_CONTROL",
// "MODEL_SPACE", "CLAYER", ...).
struct DwgHeaderHandles {
  std::vector<std::pair<std::string, std::uint64_t>> byRole;
  std::uint64_t Get(std::string_view role) const;
};

// Writes the header variables of `d` in the AC1015 form (the R13/R14 one
// when `r2000` is false), the handles from `handles`, every variable the
// drawing lacks at its default.
void DwgWriteHeaderVars(const Drawing& d, const DwgHeaderHandles& handles, DwgBitWriter& w,
                        bool r2000 = true);

}  // namespace cad

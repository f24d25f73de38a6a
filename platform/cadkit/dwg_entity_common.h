// The fields every DWG entity of releases R13 to 2000 carries after its
// frame: extended data, the preview flag, the entity mode, reactors, links,
// colour, line-type scale and flags, visibility and (2000) line weight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cadkit/dwg_bits.h"

namespace cad {

struct DwgExtendedData {
  DwgHandleRef app;
  std::string bytes;
};

struct DwgEntityCommon {
  std::vector<DwgExtendedData> xdata;
  bool hasPreview = false;
  std::uint32_t objectBits = 0;  // R13/R14: bits before the handle references
  std::uint8_t entityMode = 0;   // 0 owner given, 1 paper space, 2 model space
  std::int32_t reactors = 0;
  bool byLayerLinetype = false;  // R13/R14
  bool noLinks = false;
  std::int16_t color = 256;
  double linetypeScale = 1.0;
  std::uint8_t linetypeFlags = 0, plotStyleFlags = 0;  // 2000
  bool invisible = false;
  std::uint8_t lineWeight = 29;  // 2000
};

// Reads the common fields from `r`, placed just after the object's handle.
DwgEntityCommon DwgReadEntityCommon(DwgBitReader& r, bool r2000);

// The handle references every entity ends with, resolved against its own
// handle.
struct DwgEntityRefs {
  std::uint64_t owner = 0, xdictionary = 0, layer = 0, linetype = 0, prev = 0, next = 0,
                plotStyle = 0;
  std::vector<std::uint64_t> reactors;
};

// Reads them from `r` placed at the handle references (2000: the frame's
// data size; R13/R14: the common fields' object size).
DwgEntityRefs DwgReadEntityRefs(DwgBitReader& r, const DwgEntityCommon& c, std::uint64_t own,
                                bool r2000);

}  // namespace cad

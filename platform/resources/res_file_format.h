// Orbidraft's resource file: a header, the payloads, and a map of types to
// (id, attributes, name, offset, length). Every number in the file is
// big-endian, like the payloads themselves.
//
//   header (24 bytes)
//     0  u32  magic 'ORBR'
//     4  u16  format version (1)
//     6  u16  header size (24)
//     8  u32  data offset      12  u32  data length
//    16  u32  map offset       20  u32  map length
//   data: the payloads, one after the other
//   map
//     u16 type count, then per type: u32 type, u16 resource count, then per
//     resource: i16 id, u8 attributes, u8 name length, name bytes (Mac Roman),
//     u32 payload offset (from the start of the data), u32 payload length.
//
// The reader checks every count, offset and length against the bytes it has,
// and answers a damaged file with the map-read error (-199).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/resources/res_types.h"

namespace tb {

inline constexpr ResType kResFileMagic = MakeResType("ORBR");
inline constexpr std::uint16_t kResFileVersion = 1;
inline constexpr std::size_t kResFileHeaderSize = 24;

// One resource of a parsed map; `offset` counts from the start of the file.
struct ResourceMapEntry {
  ResType type = 0;
  ResID id = 0;
  ResAttributes attributes = 0;
  std::string name;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// Checks a whole resource file held in memory and answers its map, sorted by
// type and then id. Raises kMapReadErr (-199) for anything out of place: a
// wrong magic or version, a region or payload outside the file, a count that
// runs past the map, a duplicate type or (type, id), bytes left over.
std::vector<ResourceMapEntry> ParseResourceFile(std::span<const std::uint8_t> file);

// A resource to be written.
struct ResourceRecord {
  ResType type = 0;
  ResID id = 0;
  ResAttributes attributes = 0;
  std::string name;  // Mac Roman, at most 255 bytes
  std::vector<std::uint8_t> data;
};

// The bytes of a resource file holding the given resources. Raises kParamErr
// for a duplicate (type, id), a name over 255 bytes or more than 65535
// resources of one type, and kMemFullErr when the file would pass 2 GB.
std::vector<std::uint8_t> BuildResourceFile(std::span<const ResourceRecord> resources);

}  // namespace tb

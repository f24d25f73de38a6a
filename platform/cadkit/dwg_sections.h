// The sections of DWG files of releases R13 to 2000 that the file header
// locates: the header variables and the classes, each framed by sentinels,
// its size and a CRC, and the object map, which gives each handle the
// address of its object. Every size, count and address is checked against
// the file; a damaged section throws DwgDamaged naming the offset.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cadkit/dwg_file_header.h"

namespace cad {

extern const unsigned char kDwgHeaderSentinelStart[16];
extern const unsigned char kDwgHeaderSentinelEnd[16];
extern const unsigned char kDwgClassesSentinelStart[16];
extern const unsigned char kDwgClassesSentinelEnd[16];

// The data of a framed section (start sentinel, RL size, data, CRC, end
// sentinel) at `locator`, its CRC checked; `dataOffset` gets the file
// offset of its first data byte.
std::string_view DwgFramedSection(std::string_view file, const DwgSectionLocator& locator,
                                  const unsigned char (&start)[16], const unsigned char (&end)[16],
                                  std::size_t& dataOffset);
// A framed section of `data` (what DwgFramedSection reads back).
std::string DwgWriteFramedSection(std::string_view data, const unsigned char (&start)[16],
                                  const unsigned char (&end)[16]);

// A class record: the number objects of its kind carry as their type.
struct DwgClass {
  std::int16_t number = 0;
  std::int16_t proxyFlags = 0;
  std::string appName, cppName, dxfName;
  bool wasZombie = false;
  std::int16_t itemClassId = 0x1F3;  // 0x1F2 entities, 0x1F3 objects
  bool IsEntity() const { return itemClassId == 0x1F2; }
  bool operator==(const DwgClass&) const = default;
};
std::vector<DwgClass> DwgReadClasses(std::string_view file, const DwgSectionLocator& locator);
std::string DwgWriteClasses(const std::vector<DwgClass>& classes);

// One entry of the object map.
struct DwgMapEntry {
  std::uint64_t handle = 0;
  std::uint32_t address = 0;
  bool operator==(const DwgMapEntry&) const = default;
};
// The object map at `locator`, in the order it is stored; each address lies
// inside the file and handles rise.
std::vector<DwgMapEntry> DwgReadObjectMap(std::string_view file, const DwgSectionLocator& locator);
// The object map of `entries` (in handle order) in sections of at most 2032
// bytes, each with its CRC, and the closing empty section.
std::string DwgWriteObjectMap(const std::vector<DwgMapEntry>& entries);

}  // namespace cad

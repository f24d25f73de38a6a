// The file header of DWG files of releases R13 to 2000: the version string,
// the maintenance release, the preview address, the code page and the
// section locator records, closed by a CRC and a sentinel. Files of other
// releases are told apart here so the reader refuses them by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cad {

// The section locators' numbers.
enum DwgSectionNumber : std::uint8_t {
  kDwgSectionHeader = 0,
  kDwgSectionClasses = 1,
  kDwgSectionObjectMap = 2,
  kDwgSectionUnknown = 3,
  kDwgSectionMeasurement = 4,
  kDwgSectionAux = 5,
};

struct DwgSectionLocator {
  std::uint8_t number = 0;
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  bool operator==(const DwgSectionLocator&) const = default;
};

struct DwgFileHeader {
  std::string version;  // "AC1012", "AC1014" or "AC1015"
  std::uint8_t maintenance = 0;
  std::uint32_t imageAddress = 0;
  std::uint16_t codePage = 30;
  std::vector<DwgSectionLocator> sections;
  const DwgSectionLocator* Find(std::uint8_t number) const;
};

// The sentinel after the file header.
extern const unsigned char kDwgFileHeaderSentinel[16];

// The release a DWG version string stands for ("2004" for "AC1018"), empty
// when unknown.
std::string DwgReleaseName(std::string_view version);

// What the first bytes of a file hold: not DWG, a DWG release the reader
// takes, or one it refuses.
enum class DwgVersionKind { kNotDwg, kReadable, kRefused };
DwgVersionKind DwgClassifyVersion(std::string_view fileStart);

// Reads and checks the file header of `file` (one of the readable releases):
// its CRC, its sentinel and every locator against the file's size. Throws
// DwgDamaged naming the offset otherwise.
DwgFileHeader DwgReadFileHeader(std::string_view file);

// The bytes of a file header for `header` (its locators in order), CRC and
// sentinel included.
std::string DwgWriteFileHeader(const DwgFileHeader& header);

// The size in bytes of a file header with `count` locators.
std::size_t DwgFileHeaderSize(std::size_t count);

}  // namespace cad

// The edition file (.oed): the formats a publisher wrote for one section,
// read by every subscriber of it. Little-endian:
//   bytes 0-7  "ORBEDTN" and a zero byte
//   u32 version (1), u32 format count n
//   n records: format type (4 characters), u32 offset, u32 length
//   then the data.
// The file comes from outside (any program may have written it), so the
// reader checks every record against the file before it takes any data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fw {

inline constexpr std::uint32_t kEditionFileVersion = 1;
inline constexpr std::size_t kEditionFileHeaderSize = 16;
inline constexpr std::size_t kEditionFormatRecordSize = 12;
// More formats than this is no file of ours; it also bounds the record table.
inline constexpr std::uint32_t kEditionMaxFormats = 64;

struct EditionFormatData {
  char type[4] = {' ', ' ', ' ', ' '};  // e.g. "ObDr", "PICT", "TEXT"
  std::vector<std::uint8_t> bytes;

  bool Is(const char (&t)[5]) const {
    return type[0] == t[0] && type[1] == t[1] && type[2] == t[2] && type[3] == t[3];
  }
};

EditionFormatData MakeEditionFormat(const char (&type)[5], std::vector<std::uint8_t> bytes);

// The whole file for the formats, in their order.
std::vector<std::uint8_t> EncodeEditionFile(const std::vector<EditionFormatData>& formats);

// Reads the formats of an edition file. On a damaged file the answer is
// false, `why` says what is wrong and `formats` is left as it was.
bool DecodeEditionFile(std::span<const std::uint8_t> file, std::vector<EditionFormatData>& formats,
                       std::string* why = nullptr);

// Writes the file under a temporary name beside `path` and renames it, so a
// subscriber never reads half a file. Answers an error code (0 when written).
std::int16_t WriteEditionFile(const std::string& path,
                              const std::vector<EditionFormatData>& formats);

// Reads and checks an edition file. kFnfErr when missing, kIoErr when it
// cannot be read, kEofErr when damaged (with `why` set); `formats` changes
// only on success.
std::int16_t ReadEditionFile(const std::string& path, std::vector<EditionFormatData>& formats,
                             std::string* why = nullptr);

// The first format of the type, or null.
const EditionFormatData* FindEditionFormat(const std::vector<EditionFormatData>& formats,
                                           const char (&type)[5]);

}  // namespace fw

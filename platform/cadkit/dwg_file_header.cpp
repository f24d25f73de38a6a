/*
 * Tells the release of a DWG file from its first bytes, and reads, checks and writes the header
 * block those bytes open. One release table serves both the naming and the classing of a version
 * string, so the two agree. The reader and the writer share the CRC mask and the sentinel, but
 * each spells out the byte layout for itself, so a change of layout goes into both and into the
 * size function. The reader bounds each locator as it comes, then checks the CRC, the sentinel and
 * last the presence of the required sections.
 */
#include "platform/cadkit/dwg_file_header.h"

#include <cstring>

#include "platform/cadkit/dwg_bits.h"

namespace cad {

const unsigned char kDwgFileHeaderSentinel[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                                  0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};

namespace {

constexpr std::size_t kLocatorsAt = 0x19;
constexpr std::size_t kLocatorSize = 9;
// The most locators a header of these releases holds.
constexpr std::uint32_t kMaxLocators = 16;

// The CRC of the file header is XORed with a constant chosen by the number of
// locators.
std::uint16_t CountMask(std::size_t count) {
  switch (count) {
    case 3:
      return 0xA598;
    case 4:
      return 0x8101;
    case 5:
      return 0x3CC4;
    case 6:
      return 0x8461;
    default:
      return 0;
  }
}

struct Release {
  const char* version;
  const char* name;
  bool readable;
};
constexpr Release kReleases[] = {
    {"MC0.0", "1.1", false},   {"AC1.2", "1.2", false},      {"AC1.40", "1.40", false},
    {"AC1.50", "2.0", false},  {"AC2.10", "2.10", false},    {"AC1001", "2.2", false},
    {"AC1002", "2.5", false},  {"AC1003", "2.6", false},     {"AC1004", "R9", false},
    {"AC1006", "R10", false},  {"AC1009", "R11/R12", true}, {"AC1012", "R13", true},
    {"AC1014", "R14", true},   {"AC1015", "2000", true},     {"AC1018", "2004", false},
    {"AC1021", "2007", false}, {"AC1024", "2010", false},    {"AC1027", "2013", false},
    {"AC1032", "2018", false},
};

// A table string matches as a prefix, so `start` may be a bare version or the opening bytes of a
// whole file. The result points into the static table.
const Release* FindRelease(std::string_view start) {
  for (const Release& r : kReleases) {
    const std::size_t n = std::strlen(r.version);
    if (start.size() >= n && start.substr(0, n) == r.version) return &r;
  }
  return nullptr;
}

}  // namespace

// With duplicate numbers the first locator wins. The pointer goes into `sections` and dies when
// that vector grows.
const DwgSectionLocator* DwgFileHeader::Find(std::uint8_t number) const {
  for (const auto& s : sections)
    if (s.number == number) return &s;
  return nullptr;
}

std::string DwgReleaseName(std::string_view version) {
  const Release* r = FindRelease(version);
  return r ? r->name : std::string();
}

DwgVersionKind DwgClassifyVersion(std::string_view start) {
  if (const Release* r = FindRelease(start))
    return r->readable ? DwgVersionKind::kReadable : DwgVersionKind::kRefused;
  // Any other "AC10nn" is a DWG release this reader does not know.
  if (start.size() >= 6 && start.substr(0, 4) == "AC10" && start[4] >= '0' && start[4] <= '9' &&
      start[5] >= '0' && start[5] <= '9')
    return DwgVersionKind::kRefused;
  return DwgVersionKind::kNotDwg;
}

// Three locators give 25 + 27 + 2 + 16 = 70 bytes. The size hangs on the count alone, so section
// addresses can be laid out before the header is written.
std::size_t DwgFileHeaderSize(std::size_t count) {
  return kLocatorsAt + count * kLocatorSize + 2 + 16;
}

DwgFileHeader DwgReadFileHeader(std::string_view file) {
  DwgBitReader r(file);
  if (file.size() < kLocatorsAt) r.Fail("file shorter than its header");
  DwgFileHeader h;
  h.version.assign(file.substr(0, 6));
  r.SetBitPos(0x0B * 8);
  h.maintenance = r.RC();
  r.SetBitPos(0x0D * 8);
  h.imageAddress = r.RL();
  r.SetBitPos(0x13 * 8);
  h.codePage = r.RS();
  const std::uint32_t count = r.RL();
  if (count == 0 || count > kMaxLocators) r.Fail("bad number of sections");
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = r.FileOffset();
    DwgSectionLocator s;
    s.number = r.RC();
    s.address = r.RL();
    s.size = r.RL();
    // Testing the address first keeps the subtraction from wrapping, and no 32-bit sum of address
    // and size is formed. In a file of 1000 bytes, address 900 with size 200 is refused because
    // 200 > 100.
    if (s.address > file.size() || s.size > file.size() - s.address)
      throw DwgDamaged{at,
                       "section " + std::to_string(s.number) + " lies beyond the end of the file"};
    h.sections.push_back(s);
  }
  // The CRC covers everything from byte 0 through the last locator, so its own position has to be
  // taken before it is read.
  const std::size_t crcAt = r.FileOffset();
  const std::uint16_t crc = r.RS();
  if (static_cast<std::uint16_t>(DwgCrc16(file.substr(0, crcAt), 0) ^ CountMask(count)) != crc)
    throw DwgDamaged{crcAt, "file header CRC does not match"};
  const std::size_t sentinelAt = r.FileOffset();
  if (r.Bytes(16) != std::string_view(reinterpret_cast<const char*>(kDwgFileHeaderSentinel), 16))
    throw DwgDamaged{sentinelAt, "file header sentinel missing"};
  for (std::uint8_t need : {kDwgSectionHeader, kDwgSectionClasses, kDwgSectionObjectMap})
    if (!h.Find(need))
      throw DwgDamaged{kLocatorsAt, "section " + std::to_string(need) + " missing"};
  return h;
}

std::string DwgWriteFileHeader(const DwgFileHeader& h) {
  DwgBitWriter w;
  std::string version = h.version;
  // Padding or cutting to six bytes keeps the later fields at the fixed offsets the reader jumps
  // to.
  version.resize(6, '\0');
  w.RawBytes(version);
  // These zeros fill offsets 6 to 10, which puts the maintenance byte at 0x0B, the image address
  // at 0x0D, the code page at 0x13 and the first locator at 0x19.
  for (int i = 0; i < 5; ++i) w.RC(0);
  w.RC(h.maintenance);
  w.RC(1);
  w.RL(h.imageAddress);
  // The two bytes of the writing program's release.
  w.RC(0x1F);
  w.RC(0x69);
  w.RS(h.codePage);
  w.RL(static_cast<std::uint32_t>(h.sections.size()));
  for (const auto& s : h.sections) {
    w.RC(s.number);
    w.RL(s.address);
    w.RL(s.size);
  }
  std::string bytes = w.Bytes();
  const std::uint16_t crc = DwgCrc16(bytes, 0) ^ CountMask(h.sections.size());
  bytes.push_back(static_cast<char>(crc & 0xFF));
  bytes.push_back(static_cast<char>(crc >> 8));
  bytes.append(reinterpret_cast<const char*>(kDwgFileHeaderSentinel), 16);
  return bytes;
}

}  // namespace cad

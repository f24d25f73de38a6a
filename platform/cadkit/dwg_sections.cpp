#include "platform/cadkit/dwg_sections.h"

#include "platform/cadkit/dwg_bits.h"

namespace cad {

const unsigned char kDwgHeaderSentinelStart[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                                   0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const unsigned char kDwgHeaderSentinelEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                                 0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
const unsigned char kDwgClassesSentinelStart[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                                    0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
const unsigned char kDwgClassesSentinelEnd[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                                  0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

namespace {

constexpr std::uint16_t kSectionCrcSeed = 0xC0C1;
constexpr std::size_t kMapSectionMax = 2032;

std::string_view AsView(const unsigned char (&s)[16]) {
  return std::string_view(reinterpret_cast<const char*>(s), 16);
}

}  // namespace

std::string_view DwgFramedSection(std::string_view file, const DwgSectionLocator& loc,
                                  const unsigned char (&start)[16], const unsigned char (&end)[16],
                                  std::size_t& dataOffset) {
  // The locator lies inside the file (the file header checked it).
  const std::string_view section = file.substr(loc.address, loc.size);
  DwgBitReader r(section, loc.address);
  if (r.Bytes(16) != AsView(start)) throw DwgDamaged{loc.address, "section start sentinel missing"};
  const std::uint32_t size = r.RL();
  if (size > section.size() - 20 || section.size() - 20 - size < 18)
    throw DwgDamaged{loc.address + 16, "section size overruns the section"};
  dataOffset = loc.address + 20;
  const std::string_view data = section.substr(20, size);
  const std::size_t crcAt = 20 + size;
  const std::uint16_t stored =
      static_cast<std::uint16_t>(static_cast<unsigned char>(section[crcAt]) |
                                 (static_cast<unsigned char>(section[crcAt + 1]) << 8));
  if (DwgCrc16(section.substr(16, 4 + size), kSectionCrcSeed) != stored)
    throw DwgDamaged{loc.address + crcAt, "section CRC does not match"};
  if (section.substr(crcAt + 2, 16) != AsView(end))
    throw DwgDamaged{loc.address + crcAt + 2, "section end sentinel missing"};
  return data;
}

std::string DwgWriteFramedSection(std::string_view data, const unsigned char (&start)[16],
                                  const unsigned char (&end)[16]) {
  DwgBitWriter w;
  w.RL(static_cast<std::uint32_t>(data.size()));
  w.RawBytes(data);
  const std::string sized = w.Bytes();
  const std::uint16_t crc = DwgCrc16(sized, kSectionCrcSeed);
  std::string out(AsView(start));
  out += sized;
  out.push_back(static_cast<char>(crc & 0xFF));
  out.push_back(static_cast<char>(crc >> 8));
  out += AsView(end);
  return out;
}

std::vector<DwgClass> DwgReadClasses(std::string_view file, const DwgSectionLocator& loc) {
  std::size_t at = 0;
  const std::string_view data =
      DwgFramedSection(file, loc, kDwgClassesSentinelStart, kDwgClassesSentinelEnd, at);
  DwgBitReader r(data, at);
  std::vector<DwgClass> classes;
  // A record takes at least a byte, so the data bounds the count. The last
  // byte may hold only the padding of the bit stream.
  while (r.BitEnd() - r.BitPos() >= 8) {
    DwgClass c;
    c.number = r.BS();
    c.proxyFlags = r.BS();
    c.appName = r.TV();
    c.cppName = r.TV();
    c.dxfName = r.TV();
    c.wasZombie = r.B();
    c.itemClassId = r.BS();
    if (c.number < 500) r.Fail("class number below 500");
    classes.push_back(std::move(c));
  }
  return classes;
}

std::string DwgWriteClasses(const std::vector<DwgClass>& classes) {
  DwgBitWriter w;
  for (const auto& c : classes) {
    w.BS(c.number);
    w.BS(c.proxyFlags);
    w.TV(c.appName);
    w.TV(c.cppName);
    w.TV(c.dxfName);
    w.B(c.wasZombie);
    w.BS(c.itemClassId);
  }
  return DwgWriteFramedSection(w.Bytes(), kDwgClassesSentinelStart, kDwgClassesSentinelEnd);
}

std::vector<DwgMapEntry> DwgReadObjectMap(std::string_view file, const DwgSectionLocator& loc) {
  const std::string_view map = file.substr(loc.address, loc.size);
  std::vector<DwgMapEntry> entries;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t sectionAt = loc.address + pos;
    if (map.size() - pos < 2) throw DwgDamaged{sectionAt, "object map ends inside a section"};
    // The size is stored most significant byte first and counts itself.
    const std::size_t size =
        (static_cast<unsigned char>(map[pos]) << 8) | static_cast<unsigned char>(map[pos + 1]);
    if (size == 2) break;
    if (size < 2 || size + 2 > map.size() - pos)
      throw DwgDamaged{sectionAt, "object map section overruns the map"};
    const std::size_t crcAt = pos + size;
    const std::uint16_t stored = static_cast<std::uint16_t>(
        (static_cast<unsigned char>(map[crcAt]) << 8) | static_cast<unsigned char>(map[crcAt + 1]));
    if (DwgCrc16(map.substr(pos, size), kSectionCrcSeed) != stored)
      throw DwgDamaged{loc.address + crcAt, "object map CRC does not match"};
    DwgBitReader r(map.substr(pos + 2, size - 2), sectionAt + 2);
    // Handles (unsigned) and addresses (signed) are deltas from the previous
    // entry, starting afresh in each section.
    std::int64_t handle = 0, address = 0;
    while (!r.AtEnd()) {
      const std::size_t entryAt = r.FileOffset();
      const std::int64_t dh = static_cast<std::int64_t>(r.UMC() & 0x7FFF'FFFF'FFFF'FFFFull);
      const std::int64_t da = r.MC();
      if (dh <= 0 && !(entries.empty() && dh == 0))
        throw DwgDamaged{entryAt, "object map handles do not rise"};
      // Deltas that carry past 64 bits name no object of any file.
      if (__builtin_add_overflow(handle, dh, &handle))
        throw DwgDamaged{entryAt, "object map handles run past their range"};
      if (__builtin_add_overflow(address, da, &address) || address < 0 ||
          static_cast<std::uint64_t>(address) >= file.size())
        throw DwgDamaged{entryAt, "object map entry points beyond the file"};
      if (!entries.empty() && static_cast<std::uint64_t>(handle) <= entries.back().handle)
        throw DwgDamaged{entryAt, "object map handles do not rise"};
      entries.push_back({static_cast<std::uint64_t>(handle), static_cast<std::uint32_t>(address)});
    }
    pos = crcAt + 2;
  }
  return entries;
}

std::string DwgWriteObjectMap(const std::vector<DwgMapEntry>& entries) {
  std::string out;
  std::size_t i = 0;
  auto closeSection = [&out](const std::string& body) {
    const std::size_t at = out.size();
    const std::size_t size = body.size() + 2;
    out.push_back(static_cast<char>(size >> 8));
    out.push_back(static_cast<char>(size & 0xFF));
    out += body;
    const std::uint16_t crc = DwgCrc16(std::string_view(out).substr(at), kSectionCrcSeed);
    out.push_back(static_cast<char>(crc >> 8));
    out.push_back(static_cast<char>(crc & 0xFF));
  };
  std::string body, entry;
  while (i < entries.size()) {
    body.clear();
    std::int64_t handle = 0, address = 0;
    while (i < entries.size()) {
      // The offsets as modular chars: whole bytes, so each entry starts on a
      // byte boundary.
      DwgBitWriter offsets;
      offsets.UMC(entries[i].handle - static_cast<std::uint64_t>(handle));
      offsets.MC(static_cast<std::int64_t>(entries[i].address) - address);
      entry = offsets.Bytes();
      // A section holds at most 2032 bytes with its size.
      if (2 + body.size() + entry.size() > kMapSectionMax) break;
      body += entry;
      handle = static_cast<std::int64_t>(entries[i].handle);
      address = entries[i].address;
      ++i;
    }
    closeSection(body);
  }
  closeSection({});
  return out;
}

}  // namespace cad

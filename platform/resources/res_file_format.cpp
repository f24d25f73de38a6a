#include "platform/resources/res_file_format.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "platform/failures/failures.h"
#include "platform/text/byte_order.h"

namespace tb {

namespace {

[[noreturn]] void Damaged(const char* what) {
  Failure(kMapReadErr, 0, std::string("damaged resource file: ") + what);
}

// Reads the map without ever passing its end.
class MapCursor {
 public:
  explicit MapCursor(std::span<const std::uint8_t> map) : map_(map) {}

  const std::uint8_t* Take(std::size_t n, const char* what) {
    if (n > map_.size() - pos_) Damaged(what);
    const std::uint8_t* p = map_.data() + pos_;
    pos_ += n;
    return p;
  }
  std::uint8_t U8(const char* what) { return *Take(1, what); }
  std::uint16_t U16(const char* what) { return BigEndian16(Take(2, what)); }
  std::uint32_t U32(const char* what) { return BigEndian32(Take(4, what)); }
  bool AtEnd() const { return pos_ == map_.size(); }

 private:
  std::span<const std::uint8_t> map_;
  std::size_t pos_ = 0;
};

void Append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Append16(out, static_cast<std::uint16_t>(v >> 16));
  Append16(out, static_cast<std::uint16_t>(v));
}

// True when [offset, offset + length) lies inside [0, size).
bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace

std::string ResTypeChars(ResType type) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(type >> (24 - 8 * i));
  return s;
}

std::vector<ResourceMapEntry> ParseResourceFile(std::span<const std::uint8_t> file) {
  if (file.size() < kResFileHeaderSize) Damaged("shorter than its header");
  const std::uint8_t* h = file.data();
  if (BigEndian32(h) != kResFileMagic) Damaged("not a resource file");
  if (BigEndian16(h + 4) != kResFileVersion) Damaged("unknown format version");
  if (BigEndian16(h + 6) != kResFileHeaderSize) Damaged("wrong header size");
  const std::uint32_t dataOffset = BigEndian32(h + 8), dataLength = BigEndian32(h + 12);
  const std::uint32_t mapOffset = BigEndian32(h + 16), mapLength = BigEndian32(h + 20);
  if (dataOffset < kResFileHeaderSize || !Inside(dataOffset, dataLength, file.size()))
    Damaged("data outside the file");
  if (mapOffset < kResFileHeaderSize || !Inside(mapOffset, mapLength, file.size()))
    Damaged("map outside the file");

  MapCursor map(file.subspan(mapOffset, mapLength));
  std::vector<ResourceMapEntry> entries;
  std::set<ResType> types;
  std::set<std::pair<ResType, ResID>> seen;
  const std::uint16_t typeCount = map.U16("type count");
  for (std::uint16_t t = 0; t < typeCount; ++t) {
    const ResType type = map.U32("type list");
    if (!types.insert(type).second) Damaged("type listed twice");
    const std::uint16_t count = map.U16("resource count");
    if (count == 0) Damaged("type without resources");
    for (std::uint16_t i = 0; i < count; ++i) {
      ResourceMapEntry e;
      e.type = type;
      e.id = static_cast<ResID>(map.U16("resource id"));
      e.attributes = map.U8("attributes");
      const std::uint8_t nameLength = map.U8("name length");
      const std::uint8_t* name = map.Take(nameLength, "name");
      e.name.assign(reinterpret_cast<const char*>(name), nameLength);
      const std::uint32_t offset = map.U32("payload offset");
      e.length = map.U32("payload length");
      if (!Inside(offset, e.length, dataLength)) Damaged("payload outside the data");
      e.offset = dataOffset + offset;
      if (!seen.insert({type, e.id}).second) Damaged("resource listed twice");
      entries.push_back(std::move(e));
    }
  }
  if (!map.AtEnd()) Damaged("bytes after the map");
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.type != b.type ? a.type < b.type : a.id < b.id;
  });
  return entries;
}

std::vector<std::uint8_t> BuildResourceFile(std::span<const ResourceRecord> resources) {
  std::map<ResType, std::map<ResID, const ResourceRecord*>> byType;
  for (const ResourceRecord& r : resources) {
    if (r.name.size() > 255)
      Failure(kParamErr, 0, "resource name over 255 bytes: " + ResTypeChars(r.type));
    if (!byType[r.type].emplace(r.id, &r).second)
      Failure(kParamErr, 0,
              "duplicate resource '" + ResTypeChars(r.type) + "' " + std::to_string(r.id));
  }
  if (byType.size() > std::numeric_limits<std::uint16_t>::max())
    Failure(kParamErr, 0, "too many resource types");

  std::vector<std::uint8_t> data, map;
  Append16(map, static_cast<std::uint16_t>(byType.size()));
  for (const auto& [type, ids] : byType) {
    if (ids.size() > std::numeric_limits<std::uint16_t>::max())
      Failure(kParamErr, 0, "too many resources of type '" + ResTypeChars(type) + "'");
    Append32(map, type);
    Append16(map, static_cast<std::uint16_t>(ids.size()));
    for (const auto& [id, r] : ids) {
      if (data.size() + r->data.size() > 0x7FFF0000u)
        Failure(kMemFullErr, 0, "resource file over 2 GB");
      Append16(map, static_cast<std::uint16_t>(id));
      map.push_back(r->attributes);
      map.push_back(static_cast<std::uint8_t>(r->name.size()));
      map.insert(map.end(), r->name.begin(), r->name.end());
      Append32(map, static_cast<std::uint32_t>(data.size()));
      Append32(map, static_cast<std::uint32_t>(r->data.size()));
      data.insert(data.end(), r->data.begin(), r->data.end());
    }
  }
  if (data.size() + map.size() > 0x7FFF0000u) Failure(kMemFullErr, 0, "resource file over 2 GB");

  std::vector<std::uint8_t> file(kResFileHeaderSize);
  PutBigEndian32(&file[0], kResFileMagic);
  PutBigEndian16(&file[4], kResFileVersion);
  PutBigEndian16(&file[6], static_cast<std::uint16_t>(kResFileHeaderSize));
  PutBigEndian32(&file[8], static_cast<std::uint32_t>(kResFileHeaderSize));
  PutBigEndian32(&file[12], static_cast<std::uint32_t>(data.size()));
  PutBigEndian32(&file[16], static_cast<std::uint32_t>(kResFileHeaderSize + data.size()));
  PutBigEndian32(&file[20], static_cast<std::uint32_t>(map.size()));
  file.insert(file.end(), data.begin(), data.end());
  file.insert(file.end(), map.begin(), map.end());
  return file;
}

}  // namespace tb

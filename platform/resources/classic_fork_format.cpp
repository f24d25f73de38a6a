#include "platform/resources/classic_fork_format.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "platform/failures/failures.h"
#include "platform/text/byte_order.h"

namespace tb {

namespace {

constexpr std::size_t kForkHeaderSize = 16;
// Header copy, next map, file reference, attributes, the two list offsets.
constexpr std::size_t kMapHeaderSize = 28;
constexpr std::size_t kTypeEntrySize = 8;
constexpr std::size_t kReferenceSize = 12;
// Where writers put the data: after the header and the space the system and
// the application kept for themselves.
constexpr std::size_t kDataStart = 256;

[[noreturn]] void Damaged(const char* what) {
  Failure(kMapReadErr, 0, std::string("damaged resource fork: ") + what);
}

bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

std::uint32_t Read24(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

void Put24(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 16);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v);
}

}  // namespace

std::vector<ResourceMapEntry> ParseClassicResourceFork(std::span<const std::uint8_t> fork) {
  if (fork.size() < kForkHeaderSize) Damaged("shorter than its header");
  const std::uint32_t dataOffset = BigEndian32(fork.data());
  const std::uint32_t mapOffset = BigEndian32(fork.data() + 4);
  const std::uint32_t dataLength = BigEndian32(fork.data() + 8);
  const std::uint32_t mapLength = BigEndian32(fork.data() + 12);
  if (!Inside(dataOffset, dataLength, fork.size())) Damaged("data outside the fork");
  if (!Inside(mapOffset, mapLength, fork.size()) || mapLength < kMapHeaderSize)
    Damaged("map outside the fork");
  const std::span<const std::uint8_t> map = fork.subspan(mapOffset, mapLength);
  const std::span<const std::uint8_t> data = fork.subspan(dataOffset, dataLength);
  const std::size_t typeList = BigEndian16(map.data() + 24);
  const std::size_t nameList = BigEndian16(map.data() + 26);
  if (!Inside(typeList, 2, map.size())) Damaged("type list outside the map");
  // 0xFFFF is a map without types.
  const std::size_t typeCount = (BigEndian16(map.data() + typeList) + 1u) & 0xFFFFu;
  if (!Inside(typeList + 2, typeCount * kTypeEntrySize, map.size()))
    Damaged("type list runs past the map");

  // Each type's references, checked before any entry is made: the lists
  // lie inside the map and apart from each other. Lists that overlap (every
  // type naming one list, say) would make a small map list far more
  // resources than it holds; apart, the entries are at most the map's size
  // over 12, and their memory bounded by the fork's size.
  struct References {
    std::size_t at, count;
  };
  std::vector<References> lists(typeCount);
  for (std::size_t t = 0; t < typeCount; ++t) {
    const std::uint8_t* typeEntry = map.data() + typeList + 2 + t * kTypeEntrySize;
    lists[t].count = BigEndian16(typeEntry + 4) + std::size_t{1};
    lists[t].at = typeList + BigEndian16(typeEntry + 6);
    if (!Inside(lists[t].at, lists[t].count * kReferenceSize, map.size()))
      Damaged("reference list outside the map");
  }
  std::vector<References> byPlace = lists;
  std::sort(byPlace.begin(), byPlace.end(),
            [](const References& a, const References& b) { return a.at < b.at; });
  for (std::size_t t = 1; t < byPlace.size(); ++t)
    if (byPlace[t - 1].at + byPlace[t - 1].count * kReferenceSize > byPlace[t].at)
      Damaged("two types share references");

  std::vector<ResourceMapEntry> entries;
  std::set<std::pair<ResType, ResID>> seen;
  for (std::size_t t = 0; t < typeCount; ++t) {
    const ResType type = BigEndian32(map.data() + typeList + 2 + t * kTypeEntrySize);
    const std::size_t count = lists[t].count;
    const std::size_t references = lists[t].at;
    for (std::size_t r = 0; r < count; ++r) {
      const std::uint8_t* ref = map.data() + references + r * kReferenceSize;
      ResourceMapEntry e;
      e.type = type;
      e.id = static_cast<ResID>(BigEndian16(ref));
      if (!seen.insert({type, e.id}).second) Damaged("a resource appears twice");
      const auto nameOffset = static_cast<std::int16_t>(BigEndian16(ref + 2));
      e.attributes = ref[4];
      const std::uint32_t at = Read24(ref + 5);
      if (nameOffset != -1) {
        const std::size_t name = nameList + static_cast<std::uint16_t>(nameOffset);
        if (nameOffset < 0 || !Inside(name, 1, map.size()) ||
            !Inside(name + 1, map[name], map.size()))
          Damaged("name outside the map");
        e.name.assign(reinterpret_cast<const char*>(map.data() + name + 1), map[name]);
      }
      if (!Inside(at, 4, data.size())) Damaged("resource outside the data");
      const std::uint32_t length = BigEndian32(data.data() + at);
      if (!Inside(at + 4u, length, data.size())) Damaged("resource runs past the data");
      e.offset = dataOffset + at + 4;
      e.length = length;
      entries.push_back(std::move(e));
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const ResourceMapEntry& a, const ResourceMapEntry& b) {
              return a.type != b.type ? a.type < b.type : a.id < b.id;
            });
  return entries;
}

std::vector<std::uint8_t> BuildClassicResourceFork(std::span<const ResourceRecord> resources) {
  std::vector<const ResourceRecord*> sorted;
  for (const ResourceRecord& r : resources) sorted.push_back(&r);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ResourceRecord* a, const ResourceRecord* b) {
                     return a->type != b->type ? a->type < b->type : a->id < b->id;
                   });
  std::vector<ResType> types;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0 && sorted[i]->type == sorted[i - 1]->type && sorted[i]->id == sorted[i - 1]->id)
      Failure(kParamErr, 0, "a resource appears twice");
    if (sorted[i]->name.size() > 255) Failure(kParamErr, 0, "resource name over 255 bytes");
    if (types.empty() || types.back() != sorted[i]->type) types.push_back(sorted[i]->type);
  }

  // The data, each resource behind its length word.
  std::vector<std::uint8_t> data;
  std::vector<std::uint32_t> at;
  for (const ResourceRecord* r : sorted) {
    if (data.size() + 4 + r->data.size() > 0xFFFFFF) Failure(kMemFullErr, 0, "fork data too large");
    at.push_back(std::uint32_t(data.size()));
    std::uint8_t length[4];
    PutBigEndian32(length, std::uint32_t(r->data.size()));
    data.insert(data.end(), length, length + 4);
    data.insert(data.end(), r->data.begin(), r->data.end());
  }

  // The names, then the map.
  std::vector<std::uint8_t> names;
  std::vector<std::int16_t> nameAt;
  for (const ResourceRecord* r : sorted) {
    if (r->name.empty()) {
      nameAt.push_back(-1);
      continue;
    }
    if (names.size() > 0x7FFF) Failure(kParamErr, 0, "resource names too long for the map");
    nameAt.push_back(std::int16_t(names.size()));
    names.push_back(std::uint8_t(r->name.size()));
    names.insert(names.end(), r->name.begin(), r->name.end());
  }
  const std::size_t typeListSize = 2 + types.size() * kTypeEntrySize;
  const std::size_t nameList = kMapHeaderSize + typeListSize + sorted.size() * kReferenceSize;
  if (nameList > 0xFFFF) Failure(kParamErr, 0, "too many resources for the map");
  std::vector<std::uint8_t> map(nameList, 0);
  PutBigEndian16(map.data() + 24, std::uint16_t(kMapHeaderSize));
  PutBigEndian16(map.data() + 26, std::uint16_t(nameList));
  PutBigEndian16(map.data() + kMapHeaderSize, std::uint16_t(types.size() - 1));
  std::size_t next = 0;
  for (std::size_t t = 0; t < types.size(); ++t) {
    std::uint8_t* entry = map.data() + kMapHeaderSize + 2 + t * kTypeEntrySize;
    const std::size_t first = next;
    while (next < sorted.size() && sorted[next]->type == types[t]) ++next;
    PutBigEndian32(entry, types[t]);
    PutBigEndian16(entry + 4, std::uint16_t(next - first - 1));
    PutBigEndian16(entry + 6, std::uint16_t(typeListSize + first * kReferenceSize));
    for (std::size_t r = first; r < next; ++r) {
      std::uint8_t* ref = map.data() + kMapHeaderSize + typeListSize + r * kReferenceSize;
      PutBigEndian16(ref, std::uint16_t(sorted[r]->id));
      PutBigEndian16(ref + 2, std::uint16_t(nameAt[r]));
      ref[4] = sorted[r]->attributes;
      Put24(ref + 5, at[r]);
    }
  }
  map.insert(map.end(), names.begin(), names.end());

  std::vector<std::uint8_t> fork(kDataStart, 0);
  const std::uint32_t mapOffset = std::uint32_t(kDataStart + data.size());
  for (std::uint8_t* header : {fork.data(), map.data()}) {
    PutBigEndian32(header, std::uint32_t(kDataStart));
    PutBigEndian32(header + 4, mapOffset);
    PutBigEndian32(header + 8, std::uint32_t(data.size()));
    PutBigEndian32(header + 12, std::uint32_t(map.size()));
  }
  fork.insert(fork.end(), data.begin(), data.end());
  fork.insert(fork.end(), map.begin(), map.end());
  return fork;
}

}  // namespace tb

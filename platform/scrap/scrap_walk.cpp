/*
 * Steps through the flavours of the scrap block, each a type, a length, the data and a pad byte
 * after an odd length. Walk checks each header against the usable end before calling back; the two
 * public functions differ in whether their callback ever stops it.
 */
#include "platform/scrap/scrap_walk.h"

#include <algorithm>
#include <cstring>

namespace tb {
namespace {

// Calls fn(entry) for each intact flavour until it answers true; answers the
// end of the last intact flavour walked.
template <class Fn>
std::int32_t Walk(const ScrapStuff& scrap, Fn&& fn) {
  const std::int64_t blockSize = GetHandleSize(scrap.scrapHandle);
  // A negative scrapSize counts as an empty scrap.
  const std::int64_t end = std::clamp<std::int64_t>(scrap.scrapSize, 0, blockSize);
  const std::uint8_t* base = Deref(scrap.scrapHandle);
  std::int64_t pos = 0;
  while (base != nullptr && end - pos >= kScrapEntryHeader) {
    ScrapEntry e;
    std::memcpy(&e.type, base + pos, 4);
    std::memcpy(&e.length, base + pos + 4, 4);
    if (e.length < 0) break;
    const std::int64_t data = pos + kScrapEntryHeader;
    if (e.length > end - data) break;
    e.dataOffset = static_cast<std::int32_t>(data);
    // Length 5 at position 0 gives data 8 and next 14; if the usable end is 13, without the pad
    // byte, the walk ends there.
    const std::int64_t next = data + e.length + (e.length & 1);
    if (fn(e)) return static_cast<std::int32_t>(std::min(next, end));
    pos = std::min(next, end);
  }
  return static_cast<std::int32_t>(pos);
}

}  // namespace

bool FindScrapEntry(const ScrapStuff& scrap, ResType type, ScrapEntry* out) {
  bool found = false;
  Walk(scrap, [&](const ScrapEntry& e) {
    if (e.type != type) return false;
    *out = e;
    found = true;
    return true;
  });
  return found;
}

std::int32_t IntactScrapBytes(const ScrapStuff& scrap) {
  return Walk(scrap, [](const ScrapEntry&) { return false; });
}

}  // namespace tb

// Walking the flavours of the scrap block without reading past its end.
#pragma once

#include <cstdint>

#include "platform/scrap/scrap.h"

namespace tb {

inline constexpr std::int32_t kScrapEntryHeader = 8;  // type and length

struct ScrapEntry {
  ResType type = 0;
  std::int32_t length = 0;
  std::int32_t dataOffset = 0;  // from the start of the block
};

// The first flavour of the type. False when it is missing, or when a flavour
// before it (or it) is damaged: a header cut short, a negative length or a
// length that runs past scrapSize or the block's end.
bool FindScrapEntry(const ScrapStuff& scrap, ResType type, ScrapEntry* out);

// The bytes from the start of the block that hold whole, intact flavours.
std::int32_t IntactScrapBytes(const ScrapStuff& scrap);

}  // namespace tb

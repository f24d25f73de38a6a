// The desk scrap: the program's clipboard, a list of typed flavours ('TEXT',
// 'PICT', 'ObDr', 'styl' or any four-character type) kept in one relocatable
// block, and the scrap record the program reads and writes directly.
//
// The block holds the flavours one after another, each as
//   u32 type, i32 length, the bytes, one pad byte when the length is odd,
// in native byte order (the block never leaves the program). scrapSize is the
// number of bytes in use. Every reader walks the block within both scrapSize
// and the block's size, and refuses a flavour whose length runs past the end.
//
// Text reaches the system clipboard through the scrap bridge (scrap_bridge.h):
// UnloadScrap exports, LoadScrap imports what another program put there.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/resources/res_types.h"

namespace tb {

inline constexpr ResType kScrapText = MakeResType("TEXT");
inline constexpr ResType kScrapPicture = MakeResType("PICT");
inline constexpr ResType kScrapStyle = MakeResType("styl");

// Error codes of the scrap calls.
inline constexpr std::int16_t noScrapErr = -100;
inline constexpr std::int16_t noTypeErr = -102;

#pragma pack(push, 1)
// The scrap record. scrapState: > 0 the scrap is in memory, 0 it is unloaded,
// < 0 it has not been set up.
struct ScrapStuff {
  std::int32_t scrapSize = 0;
  Handle scrapHandle;
  std::int16_t scrapCount = 0;
  std::int16_t scrapState = -1;
};
#pragma pack(pop)
static_assert(sizeof(ScrapStuff) == 12);
static_assert(offsetof(ScrapStuff, scrapHandle) == 4 && offsetof(ScrapStuff, scrapCount) == 8 &&
              offsetof(ScrapStuff, scrapState) == 10);

// The scrap record (set up on first use). The pointer stays valid for the run.
ScrapStuff* InfoScrap();

// Empties the scrap and adds 1 to the scrap count, so that everyone holding a
// copy of the old contents sees the change. Answers 0.
std::int32_t ZeroScrap();

// Appends a flavour of `length` bytes at `source`. Answers 0; -50 for a
// negative length or a null source with a length; -108 when memory runs out
// (the scrap keeps what it had). A type already present is not replaced: the
// first flavour of a type is the one GetScrap finds, as on the toolbox.
std::int32_t PutScrap(std::int32_t length, ResType theType, const void* source);

// The length of the first flavour of `theType`, its bytes copied into hDest
// (resized to fit) when hDest is not null, and the flavour's data offset in the
// block in *offset (when not null). Answers -102 when the type is missing or
// the scrap block is damaged before it is found, and -108 when hDest cannot be
// sized.
std::int32_t GetScrap(Handle hDest, ResType theType, std::int32_t* offset);

// Brings in what another program put on the system clipboard since the scrap
// was last exported or imported (a new scrap count then), through the bridge.
// Answers 0, or the bridge's error.
std::int32_t LoadScrap();
// Exports the scrap to the system clipboard through the bridge. The scrap
// stays in memory. Answers 0, or the bridge's error.
std::int32_t UnloadScrap();

// Drops the scrap and its record's state (tests; a new session).
void ResetScrap();

}  // namespace tb

#include "platform/scrap/scrap.h"

#include <cstring>

#include "platform/scrap/scrap_bridge.h"
#include "platform/scrap/scrap_text_script.h"
#include "platform/text/script_text.h"
#include "platform/scrap/scrap_walk.h"

namespace tb {
namespace {

ScrapStuff gScrap;

// Sets the scrap up on first use: an empty block, state "in memory".
void EnsureScrap() {
  if (gScrap.scrapState < 0 || !IsValidHandle(gScrap.scrapHandle)) {
    if (!IsValidHandle(gScrap.scrapHandle)) gScrap.scrapHandle = NewHandle(0);
    gScrap.scrapSize = 0;
    gScrap.scrapState = 1;
  }
}

}  // namespace

ScrapStuff* InfoScrap() {
  EnsureScrap();
  return &gScrap;
}

namespace {
int gScrapTextScript = 0;
}  // namespace

void SetScrapTextScript(int script) { gScrapTextScript = TextScriptOf(script); }
int ScrapTextScript() { return gScrapTextScript; }

std::int32_t ZeroScrap() {
  EnsureScrap();
  gScrapTextScript = 0;
  SetHandleSize(gScrap.scrapHandle, 0);
  gScrap.scrapSize = 0;
  gScrap.scrapState = 1;
  gScrap.scrapCount = static_cast<std::int16_t>(gScrap.scrapCount + 1);
  return kNoErr;
}

std::int32_t PutScrap(std::int32_t length, ResType theType, const void* source) {
  if (length < 0 || (length > 0 && source == nullptr)) return kParamErr;
  EnsureScrap();
  // Append after the flavours that are intact; a damaged tail is dropped.
  const std::int32_t used = IntactScrapBytes(gScrap);
  const std::int64_t padded = static_cast<std::int64_t>(length) + (length & 1);
  const std::int64_t total = used + kScrapEntryHeader + padded;
  if (total > INT32_MAX) return kMemFullErr;
  SetHandleSize(gScrap.scrapHandle, static_cast<Size>(total));
  if (MemError() != kNoErr) return kMemFullErr;
  Ptr p = Deref(gScrap.scrapHandle) + used;
  const std::uint32_t type = theType;
  std::memcpy(p, &type, 4);
  std::memcpy(p + 4, &length, 4);
  if (length > 0) std::memcpy(p + kScrapEntryHeader, source, static_cast<std::size_t>(length));
  if (length & 1) p[kScrapEntryHeader + length] = 0;
  gScrap.scrapSize = static_cast<std::int32_t>(total);
  gScrap.scrapState = 1;
  return kNoErr;
}

std::int32_t GetScrap(Handle hDest, ResType theType, std::int32_t* offset) {
  EnsureScrap();
  ScrapEntry e;
  if (!FindScrapEntry(gScrap, theType, &e)) return noTypeErr;
  if (hDest) {
    SetHandleSize(hDest, e.length);
    if (MemError() != kNoErr) return kMemFullErr;
    if (e.length > 0)
      std::memcpy(Deref(hDest), Deref(gScrap.scrapHandle) + e.dataOffset,
                  static_cast<std::size_t>(e.length));
  }
  if (offset) *offset = e.dataOffset;
  return e.length;
}

std::int32_t LoadScrap() {
  EnsureScrap();
  return CurrentScrapBridge().Import();
}

std::int32_t UnloadScrap() {
  EnsureScrap();
  return CurrentScrapBridge().Export();
}

void ResetScrap() {
  DisposeHandle(gScrap.scrapHandle);
  gScrap = ScrapStuff{};
  gScrapTextScript = 0;
  ResetHostTextBridge();
}

}  // namespace tb

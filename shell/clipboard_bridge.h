// The conversions between the desk scrap and the Windows clipboard calls:
// which clipboard formats stand for which scrap types, the text line ends
// and character sets, the pictures, and the size answers posted into the
// toolbox scrap record. The platform layer calls `ClipboardCallback` for
// every conversion.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/scrap/clipboard.h"
#include "platform/scrap/scrap.h"
#include "platform/scrap/scrap_bridge.h"

enum ClipboardOperation : std::int32_t {
  kClipboardGet = 0,
  kClipboardPut = 1,
  kClipboardSize = 2,
  kClipboardBegin = 3,
  kClipboardEnd = 4,
};

// Data from outside larger than this is refused with the memory error and
// the scrap is left as it was.
inline constexpr std::size_t kMaxClipboardFormatBytes = 256u << 20;

// The callback (see the operations above). `handle` receives the data of a
// get (none: only the length is asked); `data` and `*length` give the data
// of a put; a get answers its length (or -102, the missing-type code, or
// the memory error) in `*length`. Answers the operation's result; never
// raises.
std::int32_t ClipboardCallback(std::int32_t operation, w32::UINT format, std::int32_t unused,
                               tb::Handle handle, tb::ResType type, const void* data,
                               std::int32_t* length);

// The registered formats "ObDr" and "Mac-PICT" (registered on first use).
w32::UINT NativeElementsFormat();
w32::UINT MacPictFormat();

// The size answer for a bitmap of the size (a 24-bit picture's estimate).
std::int32_t BitmapScrapSizeEstimate(std::int32_t width, std::int32_t height);

// The toolbox scrap record that size answers are posted into (none: the
// desk scrap's own record).
void SetClipboardScrapRecord(tb::ScrapStuff* record);

// The scrap bridge of the program: the desk scrap goes out to the clipboard
// calls (and through them to the system clipboard) as the callback converts
// it, and what another program put there comes back into the scrap, the
// program's elements first, then a picture, then text. Install it with
// tb::SetScrapBridge.
tb::ScrapBridge& ClipboardScrapBridge();
// Forgets the clipboard state last seen (tests; a new run).
void ResetClipboardScrapBridge();

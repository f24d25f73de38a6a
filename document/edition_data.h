// The native edition block ('ObDr'): a published section's elements, as
// one group, with the publisher's attribute tables, so that a subscriber
// (or the clipboard of another running copy) reads them with their own
// colours, line types and hatches. Little-endian:
//   0   u32 tag 0x57352E32 (bytes 32 2E 35 57)
//   4   i32 the group's count field + 1
//   8   32 bytes: the group's bounds as its header holds them
//   40  i16 the drawing scale cut to a whole number (at most 32767)
//   42  i32 E, then E bytes: the group and its members as their tools
//       write them to the element stream
//   46+E i32 T, then T bytes: the attribute tables
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"

class TMainDocument;
class TToolHandler;

inline constexpr std::uint32_t kNativeEditionTag = 0x57352E32;
inline constexpr std::int32_t kNativeEditionFixedSize = 50;

// Bytes the element (with its members) takes in the element stream; 0 for
// none.
std::int32_t ElementStreamSize(tb::Handle element);

// The document's eight attribute tables in hand-over order, as the drawing
// file carries them; none when the document has no tables.
tb::Handle WriteAttributeTablesToHandle(TMainDocument& document);

// The native block of the group (not changed); raises the memory failure
// when the block cannot be had.
tb::Handle WriteSectionNativeData(TMainDocument& document, tb::Handle group);

// What a native block brings. The element and tables pass to the caller.
struct NativeEditionContent {
  tb::Handle element = tb::kNoHandle;
  tb::Handle tables = tb::kNoHandle;  // none when the block holds none
  double scale = 1.0;
};

// Reads a native block. The block comes from outside, so E and T are
// checked against its size before anything is read, and an element stream
// that is damaged or does not end at E is refused; a refused block gives
// false and nothing (no element, no tables). An element its tool finds
// invalid is dropped (false). The block stays the caller's.
bool ReadSectionNativeBlock(TMainDocument& document, tb::Handle block, NativeEditionContent& out);

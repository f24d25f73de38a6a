// Moving the fields of the attribute tables' blocks through the stream stack,
// in the writer's byte order, and the facts about the document being read
// or written that the tables need.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/text/four_char_code.h"

// The drawing whose attribute block is written or read: the file the stream
// stack moves bytes to (0: the current context is a memory buffer), the
// reader's byte-order and older-format flags, and the drawing's own file
// (empty for a new drawing), beside which its materials folder lies.
struct AttributeDocument {
  std::int16_t file = 0;
  bool otherByteOrder = false;
  bool oldFormat = false;
  std::filesystem::path drawingFile;
};

void PutAttributeBytes(const AttributeDocument* doc, const void* data, std::int32_t count);
void PutAttributeI16(const AttributeDocument* doc, std::int16_t value);
void PutAttributeI32(const AttributeDocument* doc, std::int32_t value);

// Reads raise the stream's failure when the data ends early.
void GetAttributeBytes(const AttributeDocument* doc, void* data, std::int32_t count);
// Swapped when the document is of the other byte order.
std::int16_t GetAttributeI16(const AttributeDocument* doc);
std::int32_t GetAttributeI32(const AttributeDocument* doc);
// A block's tag: a 32-bit value, reversed in the other byte order.
std::uint32_t GetAttributeTag(const AttributeDocument* doc);

// The bytes left in the current read context, or -1 when it does not know
// its length (a file read straight through).
std::int64_t AttributeBytesLeft();
// True when `count` items of `itemSize` bytes can still be read: a damaged
// count is refused before anything is allocated for it.
bool AttributeCountFits(std::int64_t count, std::int64_t itemSize);

// Byte reversal of fields held in memory.
std::int16_t SwapI16(std::int16_t v);
std::int32_t SwapI32(std::int32_t v);
void SwapBytesInPlace(void* p, std::size_t width);

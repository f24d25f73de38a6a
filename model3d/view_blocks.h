// Saved-view ('VIEL') and external-reference ('XR2D') blocks: their byte-order
// swap, and the reading of one such block from another native drawing.
#pragma once

#include <cstdint>
#include <span>

#include "platform/memory/memory.h"

// The fixed part of a view block; `count` 32-bit entries follow it in the
// file (the count is at offset 190).
inline constexpr std::size_t kViewBlockRecordSize = 198;
inline constexpr std::uint32_t kViewBlockType = 0x5649454C;      // 'VIEL'
inline constexpr std::uint32_t kXRefViewBlockType = 0x58523244;  // 'XR2D'

#pragma pack(push, 1)
// One entry of a native drawing's block directory, in native order.
struct BlockDirectoryEntry {
  std::uint32_t type = 0;
  std::int16_t id = 0;
  std::uint32_t offset = 0;  // of the block's type word in the file
  std::uint8_t name[64] = {};
};
#pragma pack(pop)
static_assert(sizeof(BlockDirectoryEntry) == 74);

// Reads bytes of a drawing file at an offset (0 or a file error).
class DrawingFileReader {
 public:
  virtual ~DrawingFileReader() = default;
  virtual std::int16_t ReadAt(std::int64_t offset, std::int32_t count, void* into) = 0;
};

// Reads through an open file reference (SetFPos, FSRead).
class OpenFileReader : public DrawingFileReader {
 public:
  explicit OpenFileReader(std::int16_t refNum) : refNum_(refNum) {}
  std::int16_t ReadAt(std::int64_t offset, std::int32_t count, void* into) override;

 private:
  std::int16_t refNum_;
};

// Flips, in place, the numbers of the fixed part. False for a record
// shorter than the fixed part (nothing is flipped).
bool SwapViewBlock(std::span<std::uint8_t> record);
// SwapViewBlock, then the entries that follow, by the count now native.
// False, nothing flipped, when the record is shorter than its count needs.
bool SwapViewBlockWithList(std::span<std::uint8_t> record);

// The fixed part of block `type`/`id` of the drawing, or none: for a type
// other than 'VIEL' and 'XR2D' (nothing is read), when the directory holds
// no such block, for a length of 0 or below, or on a read error. A longer
// block is cut to the fixed part; a shorter one is read into 198
// zero-filled bytes. `otherByteOrder` is the native reader's verdict on the
// file.
tb::Handle ReadViewBlockFromFile(DrawingFileReader& file,
                                 std::span<const BlockDirectoryEntry> directory,
                                 bool otherByteOrder, std::uint32_t type, std::int16_t id);

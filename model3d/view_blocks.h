// Saved-view ('VIEL') and external-reference ('XR2D') blocks: the reading of
// one such block from another native drawing (the byte-order swap is the
// block loader's, SwapViewBlock).
#pragma once

#include <cstdint>
#include <span>

#include "document/document_blocks.h"
#include "platform/memory/memory.h"

// The fixed part of a view block; `count` 32-bit entries follow it in the
// file (the count is at offset 190).
inline constexpr std::size_t kViewBlockRecordSize = kViewBlockHeaderSize;
inline constexpr std::uint32_t kViewBlockType = kBlockVIEL;
inline constexpr std::uint32_t kXRefViewBlockType = kBlockXR2D;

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

// The fixed part of block `type`/`id` of the drawing, or none: for a type
// other than 'VIEL' and 'XR2D' (nothing is read), when the directory holds
// no such block, for a length of 0 or below, or on a read error. A longer
// block is cut to the fixed part; a shorter one is read into 198
// zero-filled bytes. `otherByteOrder` is the native reader's verdict on the
// file.
tb::Handle ReadViewBlockFromFile(DrawingFileReader& file,
                                 std::span<const BlockDirectoryEntry> directory,
                                 bool otherByteOrder, std::uint32_t type, std::int16_t id);

/*
 * Fetches the fixed part of one saved-view or external-reference block from a drawing file. The
 * block directory gives the offset, the DrawingFileReader the bytes, and the result is a new
 * handle that belongs to the caller.
 */
#include "model3d/view_blocks.h"

#include <algorithm>
#include <cstring>

#include "platform/failures/failures.h"
#include "platform/files/file_io.h"

namespace {

std::int32_t ReadInt32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

std::int16_t OpenFileReader::ReadAt(std::int64_t offset, std::int32_t count, void* into) {
  std::int16_t err = tb::SetFPos(refNum_, tb::fsFromStart, static_cast<std::int32_t>(offset));
  if (err != 0) return err;
  std::int32_t n = count;
  err = tb::FSRead(refNum_, &n, into);
  // A short read counts as an error, so callers never take a partly filled buffer for a full one.
  if (err == 0 && n != count) err = tb::kEofErr;
  return err;
}

tb::Handle ReadViewBlockFromFile(DrawingFileReader& file,
                                 std::span<const BlockDirectoryEntry> directory,
                                 bool otherByteOrder, std::uint32_t type, std::int16_t id) {
  if (type != kViewBlockType && type != kXRefViewBlockType) return tb::kNoHandle;
  for (const BlockDirectoryEntry& entry : directory) {
    if (entry.type != type || entry.id != id) continue;
    std::uint8_t lengthBytes[4];
    // The length sits 6 bytes into the entry and the data follows at 6 + 4 = 10.
    if (file.ReadAt(std::int64_t(entry.offset) + 6, 4, lengthBytes) != 0) return tb::kNoHandle;
    if (otherByteOrder) std::reverse(lengthBytes, lengthBytes + 4);
    std::int32_t length = ReadInt32(lengthBytes);
    if (length <= 0) return tb::kNoHandle;
    length = std::min<std::int32_t>(length, kViewBlockRecordSize);
    // The whole fixed part, zero-filled past what the block holds.
    tb::Handle block = tb::NewHandleClear(kViewBlockRecordSize);
    tb::FailNIL(block);
    // Frees the block if the read fails; release passes it on.
    tb::OwnedHandle guard(block);
    if (file.ReadAt(std::int64_t(entry.offset) + 10, length, tb::Deref(block)) != 0)
      return tb::kNoHandle;
    // Swapping the whole record is harmless to the zero-filled tail.
    if (otherByteOrder)
      SwapViewBlock(std::span<std::uint8_t>(tb::Deref(block), kViewBlockRecordSize));
    return guard.release();
  }
  return tb::kNoHandle;
}

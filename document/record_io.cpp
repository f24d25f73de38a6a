/*
 * Moves fixed-size numbers and raw bytes between memory and the current stream context. The number
 * readers all go through ReadBytes, which checks the count against BytesLeft before it touches the
 * stream, and then reverse the value if Foreign answers true. Writers never swap, so a record is
 * written in the machine's own order. Bytes fetched with ReadBytes directly come back as stored,
 * and the caller must swap any numbers in them. Damaged is the common way out for data that is too
 * short or a count that cannot fit.
 */
#include "document/record_io.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "platform/failures/failures.h"

namespace record_io {

void WriteBytes(std::int16_t file, const void* data, std::int32_t count) {
  StreamWriteBytes(file, count, data);
}
void WriteI16(std::int16_t file, std::int16_t value) { WriteBytes(file, &value, 2); }
void WriteU32(std::int16_t file, std::uint32_t value) { WriteBytes(file, &value, 4); }
void WriteI32(std::int16_t file, std::int32_t value) { WriteBytes(file, &value, 4); }
void WriteByte(std::int16_t file, std::uint8_t value) { WriteBytes(file, &value, 1); }

std::int32_t BytesLeft() {
  const StreamContext& context = StreamCurrentContext();
  // A context that has a buffer stays bounded even at length 0, so an empty buffer answers 0 bytes
  // left, not the largest value.
  if (context.length <= 0 && !context.buffer) return INT32_MAX;
  return std::max(0, context.length - context.position);
}

void Damaged(std::string_view record, std::string_view what) {
  tb::Failure(tb::kStreamPastEnd, 0, std::string(record) + ": " + std::string(what));
}

void ReadBytes(std::int16_t file, void* data, std::int32_t count, std::string_view record) {
  if (count < 0 || count > BytesLeft()) Damaged(record, "cut short");
  StreamReadBytes(file, count, data);
}

std::int16_t ReadI16(std::int16_t file, std::string_view record) {
  std::int16_t v = 0;
  ReadBytes(file, &v, 2, record);
  if (Foreign()) Swap16(&v);
  return v;
}

std::int32_t ReadI32(std::int16_t file, std::string_view record) {
  std::int32_t v = 0;
  ReadBytes(file, &v, 4, record);
  if (Foreign()) Swap32(&v);
  return v;
}

std::uint32_t ReadU32(std::int16_t file, std::string_view record) {
  std::uint32_t v = 0;
  ReadBytes(file, &v, 4, record);
  if (Foreign()) Swap32(&v);
  return v;
}

std::uint8_t ReadByte(std::int16_t file, std::string_view record) {
  std::uint8_t v = 0;
  ReadBytes(file, &v, 1, record);
  return v;
}

void Skip(std::int16_t file, std::int32_t count, std::string_view record) {
  if (count < 0 || count > BytesLeft()) Damaged(record, "cut short");
  // The scratch buffer is at most 4096 bytes however long the gap is: skipping 10000 bytes reads
  // 4096, 4096 and 1808. A count of 0 makes an empty buffer and reads nothing.
  std::string scratch(std::size_t(std::min(count, 4096)), '\0');
  while (count > 0) {
    std::int32_t chunk = std::min<std::int32_t>(count, std::int32_t(scratch.size()));
    StreamReadBytes(file, chunk, scratch.data());
    count -= chunk;
  }
}

void CheckCount(std::int32_t count, std::int32_t entrySize, std::string_view record) {
  // The product is formed in 64 bits because a damaged count can overflow 32: 50,000,000 entries
  // of 96 bytes are 4,800,000,000 bytes.
  if (count < 0 || std::int64_t(count) * entrySize > BytesLeft())
    Damaged(record, "count larger than the data");
}

bool Foreign() { return ReadingOtherByteOrder(); }

namespace {
template <int N>
void Reverse(void* p) {
  auto* b = static_cast<std::uint8_t*>(p);
  std::reverse(b, b + N);
}
}  // namespace

void Swap16(void* p) { Reverse<2>(p); }
void Swap32(void* p) { Reverse<4>(p); }
void Swap64(void* p) { Reverse<8>(p); }

}  // namespace record_io

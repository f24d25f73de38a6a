// Small helpers for the readers and writers of the element lists: moving
// fixed fields through the stream stack, reversing them for a drawing of the
// other byte order, and checking stored counts against the bytes left.
#pragma once

#include <cstdint>
#include <string>

#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "platform/failures/failures.h"
#include "platform/text/byte_order.h"

namespace stream_fields {

inline void WriteRaw(std::int16_t file, const void* from, std::int32_t count) {
  std::int32_t n = count;
  StreamWriteBytes(file, n, from);
}

inline void ReadRaw(std::int16_t file, void* into, std::int32_t count) {
  std::int32_t n = count;
  StreamReadBytes(file, n, into);
}

template <class T>
void Write(std::int16_t file, T value) {
  WriteRaw(file, &value, sizeof value);
}

// Reads a 2- or 4-byte integer, reversed while a drawing of the other byte
// order is read.
template <class T>
T Read(std::int16_t file) {
  T value{};
  ReadRaw(file, &value, sizeof value);
  if (ForeignByteOrderFlag) {
    if constexpr (sizeof(T) == 2)
      value = static_cast<T>(tb::SwapTwoBytes(static_cast<std::uint16_t>(value)));
    if constexpr (sizeof(T) == 4)
      value = static_cast<T>(tb::ReverseFourBytes(static_cast<std::uint32_t>(value)));
  }
  return value;
}

// Raises the damaged-data failure (1, the stream's code for a read past its
// data) with a message naming the record.
[[noreturn]] inline void Damaged(const std::string& what) { tb::Failure(1, 0, "damaged " + what); }

// Bytes left in the current context; -1 when the context has no length
// (it reads straight from a file, and the file's end raises the failure).
inline std::int64_t BytesLeft() {
  const StreamContext& c = StreamCurrentContext();
  if (!c.buffer && c.length <= 0) return -1;
  return std::int64_t(c.length) - c.position;
}

// Checks a stored count before anything is allocated for it.
inline void CheckCount(std::int64_t count, std::int64_t entrySize, const std::string& what) {
  const std::int64_t left = BytesLeft();
  if (count < 0 || (left >= 0 && count * entrySize > left)) {
    Damaged(what + ": count " + std::to_string(count) + " exceeds the data");
  }
}

}  // namespace stream_fields

// Running a writer into bytes and a reader over bytes through the stream
// stack, as the document does with memory blocks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/stream_stack.h"
#include "platform/memory/memory.h"

namespace layout_test {

using Bytes = std::vector<std::uint8_t>;

// Counts what the writer writes, then writes it into a buffer of exactly
// that size.
template <class Writer>
Bytes WriteToBytes(Writer&& write) {
  std::int32_t size = 0;
  {
    StreamScope counting(0, 0, kStreamCount, false);
    write();
    size = StreamGetPosition(0);
  }
  Bytes out(static_cast<std::size_t>(size));
  StreamScope writing(1, size, kStreamWrite, false);
  write();
  EXPECT_EQ(StreamGetPosition(0), size);
  tb::Handle block = StreamAttachHandle(tb::kNoHandle);
  if (size > 0) std::memcpy(out.data(), tb::Deref(block), out.size());
  tb::DisposeHandle(block);
  return out;
}

// Runs the reader over the bytes; answers how many it took.
template <class Reader>
std::int32_t ReadFromBytes(const Bytes& bytes, Reader&& read) {
  tb::Handle block = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (!bytes.empty()) std::memcpy(tb::Deref(block), bytes.data(), bytes.size());
  StreamScope reading(0, 0, kStreamRead, false);
  StreamAttachHandle(block);
  struct Detach {
    ~Detach() { tb::DisposeHandle(StreamAttachHandle(tb::kNoHandle)); }
  } detach;
  read();
  return StreamGetPosition(0);
}

// Reverses the listed fields (offset, size) of a copy: the test's own table
// of a record's multi-byte numbers, independent of the program's flips.
inline Bytes Reversed(Bytes bytes,
                      std::initializer_list<std::pair<std::size_t, std::size_t>> fields) {
  for (auto [offset, size] : fields) {
    EXPECT_LE(offset + size, bytes.size());
    std::reverse(bytes.begin() + offset, bytes.begin() + offset + size);
  }
  return bytes;
}

// Reverses `count` consecutive fields of `size` bytes from `offset`.
inline void ReverseRun(Bytes& bytes, std::size_t offset, std::size_t size, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    std::reverse(bytes.begin() + offset + i * size, bytes.begin() + offset + (i + 1) * size);
}

}  // namespace layout_test

/*
 * Hands out temporary memory by moving one offset up and down a single malloc block. No sizes are
 * recorded, so each release must repeat the byte count of the reservation it undoes, latest first.
 */
#include "core/scratch_buffer.h"

#include <cstdlib>

void InitScratchBuffer(ScratchBuffer* buffer, std::int32_t capacity) {
  if (buffer->base == nullptr) {
    buffer->base = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(capacity)));
  }
  // Also runs when the block is kept, so a repeated call empties the stack under reservations
  // still held.
  buffer->used = 0;
  buffer->error = 0;
  buffer->reservations = 0;
  buffer->capacity = capacity;
}

void FreeScratchBuffer(ScratchBuffer* buffer) {
  std::free(buffer->base);
  *buffer = ScratchBuffer{};
}

std::uint8_t* StreamBufferReserve(ScratchBuffer* buffer, std::int32_t count) {
  // Summed in 64 bits, so a huge count cannot wrap round and seem to fit.
  const std::int64_t top = static_cast<std::int64_t>(buffer->used) + count;
  // Without memory nothing fits; a negative count would move the top below
  // what others still hold.
  if (buffer->base == nullptr || count < 0 || top > buffer->capacity) {
    buffer->error = tb::kMemFullErr;
    tb::Failure(tb::kMemFullErr);
  }
  ++buffer->reservations;
  std::uint8_t* p = buffer->base + buffer->used;
  buffer->used = static_cast<std::int32_t>(top);
  return p;
}

std::int32_t StreamBufferRelease(ScratchBuffer* buffer, std::int32_t count, const void*) {
  const std::int64_t rest = static_cast<std::int64_t>(buffer->used) - count;
  // With 100 bytes used, releasing 120 gives -20: the error word is set, but no failure is raised.
  if (rest < 0 || count < 0) {
    buffer->error = tb::kMemFullErr;
    return 0;
  }
  --buffer->reservations;
  buffer->used = static_cast<std::int32_t>(rest);
  return 0;
}

ScratchBuffer& GlobalScratchBuffer() {
  static ScratchBuffer buffer;
  return buffer;
}

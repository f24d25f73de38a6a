// The scratch buffer: one fixed block of 2,303,928 bytes taken at start-up
// and used as a stack of temporary allocations by the geometry and drawing
// code. Reservations are bump allocations; callers release in the reverse
// order of reserving.
#pragma once

#include <cstdint>

#include "platform/failures/failures.h"

struct ScratchBuffer {
  std::uint8_t* base = nullptr;
  std::int32_t used = 0;
  std::int16_t error = 0;  // -108 after a failed reservation or release
  std::int16_t reservations = 0;
  std::int32_t capacity = 0;
};

inline constexpr std::int32_t kScratchBufferCapacity = 2303928;

// Takes the buffer's memory (base stays null when it cannot be had, and then
// every reservation fails with -108). Safe to call again: a buffer that has
// memory keeps it.
void InitScratchBuffer(ScratchBuffer* buffer, std::int32_t capacity = kScratchBufferCapacity);
// Frees the memory of a buffer made by InitScratchBuffer (tests only; the
// program's buffer lives for the whole run).
void FreeScratchBuffer(ScratchBuffer* buffer);

// The first of `count` bytes at the top of the stack; raises -108 when they
// do not fit.
std::uint8_t* StreamBufferReserve(ScratchBuffer* buffer, std::int32_t count);
// Gives the last `count` bytes back. More than are used sets the error word
// and changes nothing else. `unused` is not read. Answers 0.
std::int32_t StreamBufferRelease(ScratchBuffer* buffer, std::int32_t count, const void* unused);

// The program's one buffer, made by the unit initialiser at start-up.
ScratchBuffer& GlobalScratchBuffer();

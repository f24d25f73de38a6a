/*
 * Wraps the memory manager so that callers choose between allocations that raise and allocations
 * that answer an error code. The raising forms never return a null block, while the try forms
 * clear the caller's pointer on failure. Two further helpers resize blocks with a check, and the
 * last three report how much memory is free.
 */
#include "core/memory_blocks.h"

#include <algorithm>
#include <cstdint>

#include "platform/quickdraw/patterns.h"
#include "platform/resources/resource_manager.h"

tb::Handle AllocBlock(tb::Size size) {
  tb::Handle h = tb::NewHandle(size);
  tb::FailNIL(h);
  return h;
}

tb::Handle AllocBlockWithReserve(tb::Size size) {
  // Asking for the reserve as well proves that it was free at this moment;
  // the shrink that follows cannot fail.
  tb::Handle h = tb::NewHandle(size + kAllocReserve);
  tb::FailNIL(h);
  tb::SetHandleSize(h, size);
  return h;
}

tb::Ptr AllocFixedBlock(tb::Size size) {
  tb::Ptr p = tb::NewPtr(size);
  tb::FailNIL(p);
  return p;
}

tb::OSErr TryAllocTempBlock(tb::Handle* out, tb::Size size) {
  tb::OSErr err = tb::kNoErr;
  tb::Handle h = tb::TempNewHandle(size, &err);
  if (err == tb::kNoErr && !h) err = tb::kMemFullErr;
  if (err != tb::kNoErr) {
    tb::DisposeHandle(h);
    h = tb::kNoHandle;
  }
  *out = h;
  return err;
}

tb::OSErr TryAllocFixedBlock(tb::Ptr* out, tb::Size size) {
  tb::Ptr p = tb::NewPtr(size);
  // MemError reports on the latest memory manager call, so it must be read before another one is
  // made.
  tb::OSErr err = tb::MemError();
  if (err == tb::kNoErr && !p) err = tb::kMemFullErr;
  if (err != tb::kNoErr) {
    if (p) tb::DisposePtr(p);
    p = nullptr;
  }
  *out = p;
  return err;
}

tb::Handle FreeBlock(tb::Handle h) {
  if (h) tb::DisposeHandle(h);
  return tb::kNoHandle;
}

tb::Ptr FreeFixedBlock(tb::Ptr p) {
  if (p) tb::DisposePtr(p);
  return nullptr;
}

void EnsureBlockSize(tb::Handle h, std::int32_t count, std::int32_t elementSize) {
  // The product is taken in 64 bits: 100,000 elements of 50,000 bytes make 5,000,000,000, which
  // would wrap in 32 bits and pass for a small size.
  const std::int64_t needed = static_cast<std::int64_t>(count) * elementSize;
  if (needed > INT32_MAX || needed < 0) tb::Failure(tb::kMemFullErr);
  if (tb::GetHandleSize(h) >= needed) return;
  tb::SetHandleSize(h, static_cast<tb::Size>(needed));
  tb::FailMemError();
}

void SetBlockSizeChecked(tb::Handle h, tb::Size size) {
  tb::SetHandleSize(h, size);
  tb::FailMemError();
}

tb::Size LargestFreeBlock() {
  // Asking for more than can ever be had makes the memory manager compact
  // everything it can before it answers.
  return tb::CompactMem(INT32_MAX);
}

tb::Size AvailableMemoryAtLeast() {
  const tb::MemoryStatistics s = tb::GetMemoryStatistics();
  const std::int64_t temporary = s.figure[3];
  const std::int64_t block = static_cast<std::int64_t>(s.figure[2]) - s.figure[4];
  const std::int64_t best = std::max(temporary, block);
  // The difference above can be negative; the clamp lifts it, like any figure below the minimum,
  // to 1,024,000. The upper bound keeps the cast within 32 bits.
  return static_cast<tb::Size>(std::clamp<std::int64_t>(best, kMinimumAvailableMemory, INT32_MAX));
}

tb::Size FreeMemoryTotal() { return tb::GetMemoryStatistics().figure[1]; }

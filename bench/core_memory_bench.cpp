// The scratch buffer's bump reservations against heap allocations of the
// same sizes, and the raising block allocation.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/memory_blocks.h"
#include "core/scratch_buffer.h"

namespace {

// Times taking and giving back blocks of 64 and 16384 bytes in three allocators. The scratch and
// heap loops hold two blocks at once, while the block loop holds one, so a pass there is one pair
// of calls instead of two. The scratch buffer is set up before its loop and freed after it, which
// keeps that cost out of the figures.
void BM_ScratchReserveRelease(benchmark::State& state) {
  ScratchBuffer buffer;
  InitScratchBuffer(&buffer);
  const auto size = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    std::uint8_t* a = StreamBufferReserve(&buffer, size);
    std::uint8_t* b = StreamBufferReserve(&buffer, size);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    // The blocks go back in reverse order, b before a, because a bump buffer gives up its latest
    // reservation first.
    StreamBufferRelease(&buffer, size, b);
    StreamBufferRelease(&buffer, size, a);
  }
  FreeScratchBuffer(&buffer);
}
BENCHMARK(BM_ScratchReserveRelease)->Arg(64)->Arg(16384);

void BM_HeapAllocFree(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    void* a = std::malloc(size);
    void* b = std::malloc(size);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    std::free(b);
    std::free(a);
  }
}
BENCHMARK(BM_HeapAllocFree)->Arg(64)->Arg(16384);

void BM_AllocBlockFreeBlock(benchmark::State& state) {
  const auto size = static_cast<tb::Size>(state.range(0));
  for (auto _ : state) {
    tb::Handle h = AllocBlock(size);
    benchmark::DoNotOptimize(h);
    FreeBlock(h);
  }
}
BENCHMARK(BM_AllocBlockFreeBlock)->Arg(64)->Arg(16384);

}  // namespace

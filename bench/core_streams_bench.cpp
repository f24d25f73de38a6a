// The stream stack's per-field cost: every field read or written inside a
// buffered context is one memory copy plus a progress report.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/progress.h"
#include "core/stream_stack.h"
#include "platform/memory/memory.h"

namespace {

// Passes 4096 eight-byte fields through the stream stack in three modes: written, read from an
// attached handle, and counted only. Each pass opens its own StreamScope, so the cost of opening
// and closing a context is spread over the fields.
constexpr std::int32_t kFields = 4096;

void BM_StreamWriteFields(benchmark::State& state) {
  for (auto _ : state) {
    // The size given, 4096 * 8 = 32768 bytes, is exactly what the loop writes.
    StreamScope write(1, kFields * 8, kStreamWrite);
    for (std::int32_t i = 0; i < kFields; ++i) {
      double v = i;
      std::int32_t n = sizeof v;
      StreamWriteBytes(0, n, &v);
    }
    benchmark::DoNotOptimize(StreamGetPosition(0));
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_StreamWriteFields);

void BM_StreamReadFields(benchmark::State& state) {
  tb::OwnedHandle block(tb::NewHandleClear(kFields * 8));
  for (auto _ : state) {
    StreamScope read(0, 0, kStreamRead, false);
    StreamAttachHandle(block.get());
    double sum = 0;
    for (std::int32_t i = 0; i < kFields; ++i) {
      double v;
      std::int32_t n = sizeof v;
      StreamReadBytes(0, n, &v);
      sum += v;
    }
    // The block is detached before the scope closes, because the OwnedHandle owns it and the next
    // pass attaches it again.
    StreamAttachHandle(tb::kNoHandle);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_StreamReadFields);

void BM_CountingPass(benchmark::State& state) {
  for (auto _ : state) {
    StreamScope count(0, 0, kStreamCount);
    for (std::int32_t i = 0; i < kFields; ++i) {
      std::int32_t n = 8;
      // No data pointer is needed here: a counting pass uses just the length.
      StreamWriteBytes(0, n, nullptr);
    }
    benchmark::DoNotOptimize(StreamGetPosition(0));
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_CountingPass);

}  // namespace

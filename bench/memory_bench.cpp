// Cost of the memory manager's basic calls.
#include <benchmark/benchmark.h>

#include "platform/memory/memory.h"

// Times handle calls in two ways: a create and dispose pair at 16 and 4096 bytes, and repeated
// resizing of one growing handle.
static void BM_NewDisposeHandle(benchmark::State& state) {
  for (auto _ : state) {
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(state.range(0)));
    benchmark::DoNotOptimize(tb::Deref(h));
    tb::DisposeHandle(h);
  }
}
BENCHMARK(BM_NewDisposeHandle)->Arg(16)->Arg(4096);

static void BM_GrowHandle(benchmark::State& state) {
  for (auto _ : state) {
    tb::Handle h = tb::NewHandle(0);
    // Grows in 110-byte steps, 128 resizes ending at 14,080 bytes.
    for (int i = 1; i <= 128; ++i) tb::SetHandleSize(h, i * 110);
    tb::DisposeHandle(h);
  }
}
BENCHMARK(BM_GrowHandle);

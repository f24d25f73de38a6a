// Number texts are made for every field and every line of an exported report.
#include <benchmark/benchmark.h>

#include "platform/text/decimal_conversion.h"

namespace {

void BM_RealToFixedText(benchmark::State& state) {
  double x = 1234.56789;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tb::RealToText(x, tb::DecimalStyle::kFixed, 36));
    x += 0.001;
  }
}
BENCHMARK(BM_RealToFixedText);

void BM_TextToReal(benchmark::State& state) {
  double v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tb::TextToReal("-1234.5678901234", v));
  }
}
BENCHMARK(BM_TextToReal);

}  // namespace

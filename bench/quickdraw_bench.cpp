// Drawing throughput: lines, polygon fills, rect fills and region unions on a
// 32-bit offscreen world.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/regions.h"

namespace {

using namespace tb;

// A 32-bit world of 800 x 600, current for the benchmark.
class QuickDrawWorld {
 public:
  QuickDrawWorld() {
    Rect r{0, 0, 600, 800};
    NewGWorld(&world_, 32, &r, kNoHandle, nullptr, 0);
    GetGWorld(&saved_, &savedDevice_);
    SetGWorld(world_, nullptr);
  }
  ~QuickDrawWorld() {
    SetGWorld(saved_, savedDevice_);
    DisposeGWorld(world_);
  }

 private:
  GWorldPtr world_ = nullptr;
  CGrafPtr saved_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

void BM_Lines(benchmark::State& state) {
  QuickDrawWorld world;
  PenSize(static_cast<std::int16_t>(state.range(0)), static_cast<std::int16_t>(state.range(0)));
  PenMode(static_cast<std::int16_t>(state.range(1)));
  std::mt19937 rng(1);
  std::int64_t pixels = 0;
  for (auto _ : state) {
    std::int16_t h0 = rng() % 800, v0 = rng() % 600, h1 = rng() % 800, v1 = rng() % 600;
    MoveTo(h0, v0);
    LineTo(h1, v1);
    pixels += std::max(std::abs(h1 - h0), std::abs(v1 - v0)) + 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Lines)->Args({1, patCopy})->Args({3, patCopy})->Args({1, patXor});

void BM_PolygonFill(benchmark::State& state) {
  QuickDrawWorld world;
  std::mt19937 rng(2);
  const int points = static_cast<int>(state.range(0));
  PolyHandle poly = OpenPoly();
  MoveTo(400, 300);
  for (int i = 0; i < points; ++i) LineTo(rng() % 800, rng() % 600);
  LineTo(400, 300);
  ClosePoly();
  for (auto _ : state) PaintPoly(poly);
  KillPoly(poly);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PolygonFill)->Arg(4)->Arg(32)->Arg(256);

void BM_RectFill(benchmark::State& state) {
  QuickDrawWorld world;
  Rect r{50, 50, 550, 750};
  for (auto _ : state) FillRect(&r, &kGrayPat);
  state.counters["pixels/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 500 * 700, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RectFill);

void BM_RegionUnion(benchmark::State& state) {
  std::mt19937 rng(3);
  RgnHandle acc = NewRgn(), one = NewRgn();
  for (auto _ : state) {
    std::int16_t l = rng() % 700, t = rng() % 500;
    SetRectRgn(one, l, t, l + 50 + rng() % 50, t + 50 + rng() % 50);
    UnionRgn(acc, one, acc);
    if (GetRegionSize(acc) > 20000) SetEmptyRgn(acc);
  }
  DisposeRgn(acc);
  DisposeRgn(one);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegionUnion);

}  // namespace

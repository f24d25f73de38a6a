// Work on polylines and their derived kinds, headless.
//
// BM_DrawPolyMorphs draws 10,000 poly-morphs of 8 vertices with 4 rounded
// corners each through the store into an offscreen world;
// BM_DrawTheirPolylines draws the polylines they convert to, the baseline.
// BM_RemoveCollinear cleans one polyline whose every other vertex lies on
// the line through its neighbours. A polyline holds at most 32,767
// vertices (a 16-bit count), so the large run is 30,000 vertices against
// the 3,000 of the small one (and 10,000 for reference).
//
// BM_ParallelRecompute recomputes (ComputeElementBounds) 10,000 and
// 100,000 double lines of 6 centre points each.
//
// Ratios to read from one run: DrawPolyMorphs / DrawTheirPolylines at most
// 2; RemoveCollinear/30000 / RemoveCollinear/3000 at most 12 (ten times the
// vertices: the deletion must not be quadratic); ParallelRecompute/100000 /
// ParallelRecompute/10000 at most 12.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/screen_scene.h"
#include "context/drawing_context.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "tools/tool_protocol.h"
#include "tools/tools_unit.h"
#include "tools2d/parallel_poly.h"
#include "tools2d/poly_morph.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/tools2d_unit.h"

namespace {

constexpr std::int64_t kPolylineCount = 10000;

ToolPoint PolylineWorld(const TLayOut& layout, double v, double h) {
  RealPair p{v, h};
  layout.LayOutScreenToWorldF(p);
  return {p.first, p.second};
}

class PolylineScene : public bench::ScreenScene {
 public:
  PolylineScene() {
    polyline_ = dynamic_cast<TMyPolyLine*>(document_->toolHandler->ToolOfKind(2));
    morph_ = dynamic_cast<TPolyMorfa*>(document_->toolHandler->ToolOfKind(36));
  }

  // kPolylineCount square waves of 8 vertices and 40 by 10 pixels with their four
  // inner corners rounded (3 pixels); converted to polylines when asked.
  void AddPolyMorphs(bool converted) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> across(0, bench::kScreenWidth - 40);
    std::uniform_real_distribution<double> down(0, bench::kScreenHeight - 10);
    const double wave[8][2] = {{0, 0},  {0, 10}, {10, 10}, {10, 20},
                               {0, 20}, {0, 30}, {10, 30}, {10, 40}};
    const double radius = layout_->LayOutScreenToWorldLength(3);
    for (std::int64_t i = 0; i < kPolylineCount; ++i) {
      const double v = down(random), h = across(random);
      ToolPoint points[8];
      for (int k = 0; k < 8; ++k) points[k] = PolylineWorld(*layout_, v + wave[k][0], h + wave[k][1]);
      tb::Handle e = NewPolylineElement(*polyline_, points, 8);
      for (std::int16_t k = 2; k <= 5; ++k) ElementVertex(e, k)->flag = 1;
      SetPolyMorphCorners(e, 1, radius, 0, *morph_);
      for (std::int16_t k = 1; k <= 8; ++k) ElementVertex(e, k)->flag = 0;
      morph_->ComputeElementBounds(e);
      if (converted) morph_->ConvertToPolyline(&e);
      store_->AddElement(e, false, false, false);
    }
  }

  TMyPolyLine* polyline_ = nullptr;
  TPolyMorfa* morph_ = nullptr;
};

void RunDraw(benchmark::State& state, bool converted) {
  PolylineScene scene;
  scene.AddPolyMorphs(converted);
  for (auto _ : state) scene.Draw();
  state.SetItemsProcessed(state.iterations() * kPolylineCount);
}

void BM_DrawPolyMorphs(benchmark::State& state) { RunDraw(state, false); }
BENCHMARK(BM_DrawPolyMorphs)->Unit(benchmark::kMillisecond);

void BM_DrawTheirPolylines(benchmark::State& state) { RunDraw(state, true); }
BENCHMARK(BM_DrawTheirPolylines)->Unit(benchmark::kMillisecond);

void BM_RemoveCollinear(benchmark::State& state) {
  PolylineScene scene;
  const auto n = static_cast<std::int16_t>(state.range(0));
  // A zigzag whose every other vertex halves a segment.
  std::vector<ToolPoint> points;
  for (std::int16_t i = 0; i < n; ++i) {
    const double corner = (i / 2) % 2 ? 2 : 0;
    points.push_back(i % 2 ? ToolPoint{double(i), 1} : ToolPoint{double(i), corner});
  }
  tb::Handle source = NewPolylineElement(*scene.polyline_, points.data(), n);
  for (auto _ : state) {
    state.PauseTiming();
    tb::Handle h = source;
    scene.polyline_->DuplicateElement(&h);
    state.ResumeTiming();
    RemoveCollinearVertices(&h);
    state.PauseTiming();
    if (h) scene.polyline_->DisposeElement(&h);
    state.ResumeTiming();
  }
  scene.polyline_->DisposeElement(&source);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RemoveCollinear)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_ParallelRecompute(benchmark::State& state) {
  PolylineScene scene;
  auto* parallel = dynamic_cast<TParallelPolyTool*>(scene.polyline_->toolHandler->ToolOfKind(29));
  const std::int64_t count = state.range(0);
  std::mt19937 random(777);
  std::uniform_real_distribution<double> at(0, 1000);
  std::vector<tb::Handle> bands;
  bands.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const double v = at(random), h = at(random);
    const ToolPoint points[6] = {{v, h},           {v, h + 10},      {v + 10, h + 10},
                                 {v + 10, h + 20}, {v + 20, h + 20}, {v + 20, h + 30}};
    bands.push_back(PerformToolWithPoints(*parallel, 6, points));
  }
  for (auto _ : state) {
    for (tb::Handle b : bands) parallel->ComputeElementBounds(b);
  }
  for (tb::Handle& b : bands) parallel->DisposeElement(&b);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ParallelRecompute)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// Dimensions, headless, one space, drawn into an offscreen world with the
// program's rotated-text call.
//
// BM_LayOutDimensionText formats, measures and places 10,000 dimension
// texts; BM_FormatAndMeasureBaseline formats the same lengths and measures
// the same strings in a plain loop. BM_ChainBounds computes the bounds of
// one chained dimension of 50 and of 500 measured points (already sorted).
// BM_DrawChainedDimensions draws 1,000 and 10,000 chained dimensions of
// four points.
//
// Ratios to read from one run: LayOutDimensionText over the baseline at
// most 3; ChainBounds/500 over /50 at most 12, with no allocation per call
// (the sort's scratch is a polygon buffer of the drawing context);
// DrawChainedDimensions/10000 over /1000 at most 12.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/screen_scene.h"
#include "context/drawing_resources.h"
#include "context/windows_drawing_calls.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "dimensions/chain_dim.h"
#include "dimensions/dimensions_unit.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "shell/windows_drawing.h"
#include "tools/tool_flags.h"
#include "tools/tools_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

class DimensionScene : public bench::ScreenScene {
 public:
  // The dimension kinds are known before the drawing is made.
  DimensionScene()
      : ScreenScene((DimensionUnitInit(), bench::ScreenSceneOptions{.shellDrawingCalls = true})) {
    layout_->drawingScale = layout_->viewScale;
    tool_ = dynamic_cast<TMultiDimTool*>(document_->toolHandler->ToolOfKind(20));
  }

  // A chained dimension of m points in a row from the screen point (v, h),
  // `step` pixels apart, its line 30 pixels above; added to the space.
  tb::Handle AddRow(double v, double h, int m, double step) {
    std::vector<Point2DRecord> points;
    const auto world = [&](double pv, double ph) {
      RealPair p{pv, ph};
      layout_->LayOutScreenToWorldF(p);
      return Point2DRecord{p.first, p.second, 0};
    };
    points.push_back(world(v, h));
    points.push_back(world(v, h + step));
    points.push_back(world(v - 30, h + step));
    for (int k = 2; k < m; ++k) points.push_back(world(v, h + step * k));
    return BuildElementWithTool(*store_, *tool_, std::int16_t(points.size()), points.data(), true,
                                false, false);
  }

  TLayOut* Layout() const { return layout_; }
  TMultiDimTool* tool_ = nullptr;
};

std::vector<double> Lengths() {
  std::mt19937 random(4711);
  std::uniform_real_distribution<double> length(0.01, 20);
  std::vector<double> out;
  for (int i = 0; i < 10000; ++i) out.push_back(length(random));
  return out;
}

void BM_LayOutDimensionText(benchmark::State& state) {
  DimensionScene scene;
  const std::vector<double> lengths = Lengths();
  for (auto _ : state) {
    double sum = 0;
    for (double l : lengths) {
      DimensionTextLayout d;
      d.value = l;
      d.unitSystem = scene.Layout()->unitSystem;
      d.textSize = 0.15;
      d.textOffset = 0.05;
      d.automaticPlacement = 1;
      d.firstPoint = RealPair{0, 0};
      d.secondPoint = RealPair{l, 0};
      LayOutDimensionText(scene.Layout(), d);
      sum += d.anchor.first;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_LayOutDimensionText)->Unit(benchmark::kMillisecond);

void BM_FormatAndMeasureBaseline(benchmark::State& state) {
  DimensionScene scene;
  const std::vector<double> lengths = Lengths();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (double l : lengths) {
      tb::Str255 text;
      scene.Layout()->FormatLength(l, text);
      tb::TextFont(1);
      tb::TextFace(0);
      tb::TextSize(120);
      tb::FontInfo info;
      tb::GetFontInfo(&info);
      sum += tb::StringWidth(text) + info.descent;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FormatAndMeasureBaseline)->Unit(benchmark::kMillisecond);

void BM_ChainBounds(benchmark::State& state) {
  DimensionScene scene;
  // The same step for both sizes: the texts format the same lengths.
  const tb::Handle h = scene.AddRow(500, 10, int(state.range(0)), 30);
  for (auto _ : state) scene.tool_->ComputeElementBounds(h);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChainBounds)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_DrawChainedDimensions(benchmark::State& state) {
  DimensionScene scene;
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> across(0, bench::kScreenWidth - 300);
  std::uniform_real_distribution<double> down(60, bench::kScreenHeight);
  for (std::int64_t i = 0; i < state.range(0); ++i)
    scene.AddRow(down(random), across(random), 4, 80);
  for (auto _ : state) scene.Draw();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawChainedDimensions)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

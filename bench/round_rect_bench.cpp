// Drawing rounded rectangles: 100,000 elements of 10 to 40 pixels each,
// spread over one space and drawn through the store into an offscreen
// world, no window. BM_DrawRectangles draws plain rectangles of the same
// boxes, the baseline; the rounded ones have corners of 4 pixels.
//
// Ratio to read from one run: DrawRoundRects / DrawRectangles at most 3.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bench/screen_scene.h"
#include "context/drawing_context.h"
#include "core/layout.h"
#include "core/preferences.h"
#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "tools/tools_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

constexpr std::int64_t kRoundRectCount = 100000;
constexpr double kCornerPixels = 4;

Point2DRecord RoundRectWorld(const TLayOut& layout, double v, double h) {
  RealPair p{v, h};
  layout.LayOutScreenToWorldF(p);
  return {p.first, p.second, 0};
}

// One space holding kRoundRectCount boxes built by the tool of the command from two
// opposite corners of a random box of 10 to 40 pixels.
class BoxScene : public bench::ScreenScene {
 public:
  explicit BoxScene(std::int16_t command) {
    savedRadius_ = gPreferences.roundingRadius;
    gPreferences.roundingRadius = layout_->LayOutScreenToWorldLength(kCornerPixels);
    TTool& tool = *document_->toolHandler->FindToolById(command);
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> side(10, 40);
    std::uniform_real_distribution<double> across(0, bench::kScreenWidth - 40);
    std::uniform_real_distribution<double> down(0, bench::kScreenHeight - 40);
    for (std::int64_t i = 0; i < kRoundRectCount; ++i) {
      const double v = down(random), h = across(random), s = side(random);
      Point2DRecord p[2] = {RoundRectWorld(*layout_, v, h), RoundRectWorld(*layout_, v + s, h + s)};
      BuildElementWithTool(*store_, tool, 2, p, true, false, false);
    }
  }
  ~BoxScene() override { gPreferences.roundingRadius = savedRadius_; }

 private:
  double savedRadius_ = 0;
};

void RunScene(benchmark::State& state, std::int16_t command) {
  BoxScene scene(command);
  for (auto _ : state) scene.Draw();
  state.SetItemsProcessed(state.iterations() * kRoundRectCount);
}

void BM_DrawRectangles(benchmark::State& state) { RunScene(state, 1860); }
BENCHMARK(BM_DrawRectangles)->Unit(benchmark::kMillisecond);

void BM_DrawRoundRects(benchmark::State& state) { RunScene(state, 1862); }
BENCHMARK(BM_DrawRoundRects)->Unit(benchmark::kMillisecond);

}  // namespace

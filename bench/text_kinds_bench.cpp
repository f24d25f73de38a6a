// The text kinds, headless, one space, drawn into an offscreen world with
// the program's rotated-text call.
//
// BM_DrawOneLineTexts draws 10,000 and 100,000 one-line texts of 12
// characters at 30 degrees. BM_TextBounds runs ComputeElementBounds over
// 10,000 of them; BM_MeasureBaseline measures the same strings with the
// port's StringWidth and GetFontInfo in a plain loop.
//
// Ratios to read from one run: DrawOneLineTexts/100000 over /10000 at most
// 12; TextBounds over MeasureBaseline at most 3 (no face is loaded again
// per element).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/screen_scene.h"
#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "context/windows_drawing_calls.h"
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
#include "platform/quickdraw/text_drawing.h"
#include "shell/windows_drawing.h"
#include "tools/tools_unit.h"
#include "tools2d/one_line_text.h"
#include "tools2d/tools2d_unit.h"

namespace {

// The 12-character strings the texts hold, varied so that no cache of
// whole strings helps.
std::string TextNumber(std::int64_t i) {
  std::string s = "Orbidraft";
  s += static_cast<char>('A' + i % 26);
  s += static_cast<char>('a' + (i / 26) % 26);
  s += static_cast<char>('0' + (i / 676) % 10);
  return s;
}

// One space of n one-line texts at 30 degrees, 12 points, spread over the
// view; the world is the current port.
class TextScene : public bench::ScreenScene {
 public:
  explicit TextScene(std::int64_t n) : ScreenScene({.shellDrawingCalls = true}) {
    tool_ = dynamic_cast<TOneLineTextTool*>(document_->toolHandler->ToolOfKind(35));
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> across(0, bench::kScreenWidth - 100);
    std::uniform_real_distribution<double> down(60, bench::kScreenHeight);
    const double angle = 30 * 3.14159265358979 / 180;
    for (std::int64_t i = 0; i < n; ++i) {
      RealPair a{down(random), across(random)};
      layout_->LayOutScreenToWorldF(a);
      const double length = layout_->LayOutScreenToWorldLength(80);
      Point2DRecord points[2] = {
          {a.first, a.second, 0},
          {a.first + std::sin(angle) * length, a.second + std::cos(angle) * length, 0}};
      tb::Handle h = BuildElementWithTool(*store_, *tool_, 2, points, true, false, false);
      SetOneLineTextString(*tool_, h, tb::Str255(TextNumber(i)));
      texts_.push_back(h);
    }
  }
  void Bounds() {
    for (tb::Handle h : texts_) tool_->ComputeElementBounds(h);
  }

 private:
  TOneLineTextTool* tool_ = nullptr;
  std::vector<tb::Handle> texts_;
};

void BM_DrawOneLineTexts(benchmark::State& state) {
  TextScene scene(state.range(0));
  for (auto _ : state) scene.Draw();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawOneLineTexts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TextBounds(benchmark::State& state) {
  TextScene scene(10000);
  for (auto _ : state) scene.Bounds();
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TextBounds)->Unit(benchmark::kMillisecond);

void BM_MeasureBaseline(benchmark::State& state) {
  TextScene scene(0);
  std::vector<tb::Str255> strings;
  for (std::int64_t i = 0; i < 10000; ++i) strings.emplace_back(TextNumber(i));
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const tb::Str255& s : strings) {
      tb::TextFont(1);
      tb::TextFace(0);
      tb::TextSize(12);
      tb::FontInfo info;
      tb::GetFontInfo(&info);
      sum += tb::StringWidth(s) + info.ascent + info.descent;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MeasureBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

// Redrawing a space: a full TLayerHandler::DrawElementList of 100,000 line
// elements against bare MoveTo/LineTo of the same segments, a 200 x 200
// update of the same drawing, and that update with 1,000,000 elements of the
// same density (the view shows a tenth of them). The update answers from the
// 2D list's index and must not walk all elements.
//
// Ratios to read from one run: FullRedraw / BareLines (at most 2),
// Update/100000 / FullRedraw (at most 1/10), Update/1000000 /
// Update/100000 (at most 1.5).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/screen_scene.h"
#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/draw_lists.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "tools2d/polyline_tools.h"

namespace {

struct RedrawSegment {
  std::int16_t h0, v0, h1, v1;
};

// A drawing of `count` lines of 5 to 60 pixels spread evenly over an area
// `scale` times the view's in each direction, the view at its top left.
class RedrawScene : public bench::ScreenScene {
 public:
  RedrawScene(std::int64_t count, double scale) {
    TTool& line = *document_->toolHandler->ToolOfKind(2);

    std::mt19937 random(12345);
    std::uniform_real_distribution<double> across(0, bench::kScreenWidth * scale);
    std::uniform_real_distribution<double> down(0, bench::kScreenHeight * scale);
    std::uniform_real_distribution<double> length(5, 60);
    std::uniform_real_distribution<double> turn(0, 6.283185307179586);
    segments_.reserve(std::size_t(count));
    for (std::int64_t i = 0; i < count; ++i) {
      const double h = across(random), v = down(random);
      const double l = length(random), a = turn(random);
      const double h2 = h + l * std::cos(a), v2 = v + l * std::sin(a);
      RealPair p{v, h}, q{v2, h2};
      layout_->LayOutScreenToWorldF(p);
      layout_->LayOutScreenToWorldF(q);
      const ToolPoint ends[2] = {{p.first, p.second}, {q.first, q.second}};
      tb::Handle e = NewPolylineElement(line, ends, 2);
      ElementHeader(e)->penColour = {0, 0, std::uint16_t(i % 2 ? 0xFFFF : 0)};
      store_->AddElement(e, false, false, false);
      if (h < bench::kScreenWidth && v < bench::kScreenHeight)
        segments_.push_back({std::int16_t(std::lround(h)), std::int16_t(std::lround(v)),
                             std::int16_t(std::lround(h2)), std::int16_t(std::lround(v2))});
    }
  }
  ~RedrawScene() override { ReleaseRedrawBuffer(); }

  const std::vector<RedrawSegment>& Segments() const { return segments_; }

 private:
  std::vector<RedrawSegment> segments_;
};

const tb::Rect kWhole{0, 0, bench::kScreenHeight, bench::kScreenWidth};
const tb::Rect kUpdate{440, 860, 640, 1060};

void BM_Redraw_BareLines(benchmark::State& state) {
  RedrawScene scene(100000, 1.0);
  tb::ClipRect(&kWhole);
  for (auto _ : state) {
    for (const RedrawSegment& s : scene.Segments()) {
      tb::MoveTo(s.h0, s.v0);
      tb::LineTo(s.h1, s.v1);
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(scene.Segments().size()));
}
BENCHMARK(BM_Redraw_BareLines)->Unit(benchmark::kMillisecond);

void BM_Redraw_FullDrawElementList(benchmark::State& state) {
  RedrawScene scene(100000, 1.0);
  for (auto _ : state) scene.Draw(kWhole);
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Redraw_FullDrawElementList)->Unit(benchmark::kMillisecond);

// The same density at both counts: ten times the elements over ten times
// the area.
void BM_Redraw_Update200(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  RedrawScene scene(count, std::sqrt(double(count) / 100000.0));
  scene.Draw(kWhole);  // the index is built by the first redraw
  for (auto _ : state) scene.Draw(kUpdate);
}
BENCHMARK(BM_Redraw_Update200)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Drawing the curve kinds: 100,000 elements of 10 to 40 pixels each, spread
// over one space and drawn through the store into an offscreen world, no
// window. BM_DrawLines draws the diagonal of each element's box as a line,
// the baseline of the curve kinds drawn in the same boxes.
//
// Ratios to read from one run: DrawCircles / DrawLines at most 3,
// DrawEllipses / DrawLines at most 4.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "bench/screen_scene.h"
#include "bench/tools_drawing.h"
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
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

constexpr std::int64_t kCount = 100000;

// The view box of one element: top left corner and side, in pixels.
struct Box {
  double v, h, side;
};

// Makes the clicked points (world units) of one element in the box, through
// the layout's screen-to-world conversion.
using PointsOfBox = std::function<std::vector<ToolPoint>(const Box&, const TLayOut&)>;

ToolPoint World(const TLayOut& layout, double v, double h) {
  RealPair p{v, h};
  layout.LayOutScreenToWorldF(p);
  return {p.first, p.second};
}

// One space holding kCount elements of the command's kind, each built by
// its tool from the points of a random box of 10 to 40 pixels.
class CurveScene : public bench::ScreenScene {
 public:
  CurveScene(std::int16_t command, const PointsOfBox& points)
      : ScreenScene({.polylineUnit = true}) {
    TTool& tool = *document_->toolHandler->FindToolById(command);
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> side(10, 40);
    std::uniform_real_distribution<double> across(0, bench::kScreenWidth - 40);
    std::uniform_real_distribution<double> down(0, bench::kScreenHeight - 40);
    for (std::int64_t i = 0; i < kCount; ++i) {
      const Box box{down(random), across(random), side(random)};
      std::vector<ToolPoint> clicks = points(box, *layout_);
      std::vector<Point2DRecord> p;
      for (const ToolPoint& c : clicks) p.push_back({c.v, c.h, 0});
      BuildElementWithTool(*store_, tool, std::int16_t(p.size()), p.data(), true, false, false);
    }
  }
};

void RunScene(benchmark::State& state, std::int16_t command, const PointsOfBox& points) {
  CurveScene scene(command, points);
  for (auto _ : state) scene.Draw();
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_DrawLines(benchmark::State& state) {
  RunScene(state, 1850, [](const Box& b, const TLayOut& l) {
    return std::vector<ToolPoint>{World(l, b.v, b.h), World(l, b.v + b.side, b.h + b.side)};
  });
}
BENCHMARK(BM_DrawLines)->Unit(benchmark::kMillisecond);

void BM_DrawCircles(benchmark::State& state) {
  // Centre and a point on the circle: the box is the circle's square.
  RunScene(state, 1882, [](const Box& b, const TLayOut& l) {
    const double r = b.side / 2;
    return std::vector<ToolPoint>{World(l, b.v + r, b.h + r), World(l, b.v + r, b.h + b.side)};
  });
}
BENCHMARK(BM_DrawCircles)->Unit(benchmark::kMillisecond);

void BM_DrawEllipses(benchmark::State& state) {
  // Centre, first axis end and third point: a slanted ellipse whose
  // circumscribed rectangle has the box's side as its diagonal length.
  RunScene(state, 1884, [](const Box& b, const TLayOut& l) {
    const double r = b.side / 2, cv = b.v + r, ch = b.h + r;
    return std::vector<ToolPoint>{World(l, cv, ch), World(l, cv - 0.6 * r, ch + 0.6 * r),
                                  World(l, cv - 0.2 * r, ch + 0.8 * r)};
  });
}
BENCHMARK(BM_DrawEllipses)->Unit(benchmark::kMillisecond);

// Ratios to read from the same run: DrawArcs / DrawLines at most 4;
// ArcBounds/100000 / ArcBounds/10000 at most 12.
void BM_DrawArcs(benchmark::State& state) {
  // Three points: the box's left and right middles and a point a quarter
  // turn short of the left one, so the arc takes three quarters of the
  // circle in the box.
  RunScene(state, 1870, [](const Box& b, const TLayOut& l) {
    const double r = b.side / 2;
    return std::vector<ToolPoint>{World(l, b.v + r, b.h), World(l, b.v + r, b.h + b.side),
                                  World(l, b.v, b.h + r)};
  });
}
BENCHMARK(BM_DrawArcs)->Unit(benchmark::kMillisecond);

// ComputeElementBounds over n arc records of one drawing, none stored.
void BM_ArcBounds(benchmark::State& state) {
  TMainDocument* document = bench::NewToolsDrawing();
  TTool& tool = *document->toolHandler->FindToolById(1870);
  const std::int64_t n = state.range(0);
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> at(-1000, 1000), side(1, 40);
  std::vector<tb::Handle> arcs;
  arcs.reserve(std::size_t(n));
  for (std::int64_t i = 0; i < n; ++i) {
    tb::Handle h = tb::NewHandleClear(tool.ElementHandleSize(3));
    tool.InitElementStyle(h);
    ElementHeader(h)->pointCount = 3;
    const double v = at(random), hh = at(random), s = side(random);
    const Point2DRecord points[3] = {{v, hh, 0}, {v + s, hh, 0}, {v + s / 2, hh + s / 3, 0}};
    for (std::int16_t k = 1; k <= 3; ++k) *ElementVertex(h, k) = points[k - 1];
    arcs.push_back(h);
  }
  for (auto _ : state) {
    for (tb::Handle h : arcs) tool.ComputeElementBounds(h);
    benchmark::DoNotOptimize(ElementHeader(arcs.back())->maxV);
  }
  state.SetItemsProcessed(state.iterations() * n);
  for (tb::Handle& h : arcs) tool.DisposeElement(&h);
  document->Free();
  ReleaseToolsUnit();
}
BENCHMARK(BM_ArcBounds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// The trim, extend and break tools through the tool handler, one space, no
// window: two crossing lines trimmed, and a line extended to a boundary, in
// a drawing of 10,000 and of 100,000 other elements (the 100k runs should
// cost at most 12 times the 10k runs: each pick walks the drawing once);
// one line broken against 100 and 1,000 selected cutting lines (the 1,000
// runs at most 12 times the 100 runs).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/tools_drawing.h"
#include "core/layout.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_tools.h"

namespace {

struct TrimDrawing {
  TMainDocument* document = nullptr;
  TLayerHandler* store = nullptr;
  TToolHandler* tools = nullptr;
  TLayOut* layout = nullptr;
  double unit = 1;  // world length of 10 pixels
  RealPair origin;

  // `others` short lines laid out far from the edited ones.
  explicit TrimDrawing(std::int64_t others, bool selectOthers = false) {
    document = bench::NewToolsDrawing();
    store = document->Space(1);
    tools = document->toolHandler;
    layout = document->layout;
    unit = layout->LayOutScreenToWorldLength(10);
    origin = layout->LayOutScreenToWorldPoint(tb::Point{300, 400});
    TTool& line = *tools->ToolOfKind(4);
    for (std::int64_t i = 0; i < others; ++i) {
      const double x = 1000 + double(i % 1000), y = 1000 + double(i / 1000);
      const ToolPoint p[2] = {{x, y}, {x + 0.5, y + 0.5}};
      store->AddElement(NewPolylineElement(line, p, 2), selectOthers, false, false);
    }
  }
  ~TrimDrawing() {
    document->Free();
    ReleaseToolsUnit();
  }
  TrimDrawing(const TrimDrawing&) = delete;
  TrimDrawing& operator=(const TrimDrawing&) = delete;

  RealPair G(double x, double y) const {
    return {origin.first + unit * x, origin.second + unit * y};
  }
  tb::Handle Line(RealPair a, RealPair b, bool select = false) {
    const ToolPoint p[2] = {{a.first, a.second}, {b.first, b.second}};
    tb::Handle h = NewPolylineElement(*tools->ToolOfKind(4), p, 2);
    store->AddElement(h, select, false, false);
    return h;
  }
  static void Set(tb::Handle h, RealPair a, RealPair b) {
    ElementVertex(h, 1)->first = a.first;
    ElementVertex(h, 1)->second = a.second;
    ElementVertex(h, 2)->first = b.first;
    ElementVertex(h, 2)->second = b.second;
    ToolOfElement(h)->ComputeElementBounds(h);
  }
  void Click(RealPair at) {
    tb::Point p = layout->LayOutWorldToScreenPoint(at);
    tools->MouseMoved(p);
    tools->TrackPoint(layout->LayOutWorldToScreenPoint(at));
  }
};

void BM_TrimTwoLines(benchmark::State& state) {
  TrimDrawing d(state.range(0));
  const RealPair a1 = d.G(0, 0), a2 = d.G(10, 0), b1 = d.G(5, -5), b2 = d.G(5, 5);
  tb::Handle a = d.Line(a1, a2), b = d.Line(b1, b2);
  for (auto _ : state) {
    d.tools->SelectToolById(2130, 0);
    d.Click(d.G(2, 0));
    d.Click(d.G(5, 3));
    state.PauseTiming();
    TrimDrawing::Set(a, a1, a2);
    TrimDrawing::Set(b, b1, b2);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TrimTwoLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ExtendToBoundary(benchmark::State& state) {
  TrimDrawing d(state.range(0));
  const RealPair a1 = d.G(0, 0), a2 = d.G(2, 0);
  tb::Handle a = d.Line(a1, a2);
  d.Line(d.G(10, -10), d.G(10, 10));
  for (auto _ : state) {
    d.tools->SelectToolById(2132, 0);
    d.Click(d.G(1, 0));
    d.Click(d.G(10, 5));
    state.PauseTiming();
    TrimDrawing::Set(a, a1, a2);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExtendToBoundary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_BreakLine(benchmark::State& state) {
  TrimDrawing d(0);
  // The broken line and its selected cutting lines, all crossing it.
  d.Line(d.G(0, 0), d.G(1000, 0), true);
  const std::int64_t cutters = state.range(0);
  for (std::int64_t i = 0; i < cutters; ++i) {
    const double x = 1 + 998.0 * double(i) / double(cutters);
    d.Line(d.G(x, -1), d.G(x, 1), true);
  }
  d.tools->SelectToolById(2134, 0);
  for (auto _ : state) {
    d.Click(d.G(500.3, 0));
    state.PauseTiming();
    d.tools->RemoveLastPoint();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BreakLine)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

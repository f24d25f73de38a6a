// Converting quadratic B-splines to polylines at the default step setting
// (36: 35 steps a span). BM_SplineToPolyline converts open splines of 10 and
// 100 spans (a copy each time, converted and freed; only the conversion is
// timed); BM_SplineBaseline
// evaluates the same spans into a preallocated array in a plain loop, the
// floor of any conversion.
//
// Ratios to read from one run: SplineToPolyline/100 at most 12 times
// SplineToPolyline/10; SplineToPolyline at most 3 times SplineBaseline of
// the same spans (the conversion counts its points first, takes one block
// and never grows it point by point).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/preferences.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/spline_tool.h"
#include "tools2d/tools2d_unit.h"

namespace {

// A zigzag control polygon of spans + 2 points.
std::vector<Point2DRecord> Controls(std::int64_t spans) {
  std::vector<Point2DRecord> p;
  for (std::int64_t i = 0; i < spans + 2; ++i) p.push_back({double(i), i % 2 ? 3.0 : 0.0, 0});
  return p;
}

class SplineScene {
 public:
  explicit SplineScene(std::int64_t spans) {
    InitToolsUnit();
    InitTools2DUnit();
    InitEditingUnit();
    InitPolylineUnit();
    gPreferences.curveSegments = 36;
    document_ = new TMainDocument();
    document_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    tool_ = dynamic_cast<TQuadraticB_splines*>(document_->toolHandler->ToolOfKind(30));
    const std::vector<Point2DRecord> p = Controls(spans);
    const auto n = static_cast<std::int32_t>(p.size());
    spline_ = tb::NewHandleClear(tool_->ElementHandleSize(n));
    tool_->InitElementStyle(spline_);
    ElementHeader(spline_)->pointCount = static_cast<std::int16_t>(n);
    for (std::int32_t i = 0; i < n; ++i) *ElementVertex(spline_, i + 1) = p[std::size_t(i)];
    tool_->ComputeElementBounds(spline_);
  }
  ~SplineScene() {
    tool_->DisposeElement(&spline_);
    document_->Free();
    ReleaseToolsUnit();
  }
  SplineScene(const SplineScene&) = delete;
  SplineScene& operator=(const SplineScene&) = delete;

  TQuadraticB_splines& Tool() { return *tool_; }
  tb::Handle Spline() const { return spline_; }

 private:
  TMainDocument* document_ = nullptr;
  TQuadraticB_splines* tool_ = nullptr;
  tb::Handle spline_;
};

void BM_SplineToPolyline(benchmark::State& state) {
  SplineScene scene(state.range(0));
  std::int64_t points = 0;
  // Only the conversion is timed: the copy it works on and the freeing of
  // its result are the benchmark's own set-up.
  for (auto _ : state) {
    tb::Handle copy = scene.Spline();
    scene.Tool().DuplicateElement(&copy);
    const auto start = std::chrono::steady_clock::now();
    scene.Tool().ConvertToPolyline(&copy);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    points += ElementHeader(copy)->pointCount;
    ToolOfElement(copy)->DisposeElement(&copy);
  }
  state.counters["points"] = benchmark::Counter(double(points), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SplineToPolyline)->Arg(10)->Arg(100)->UseManualTime();

void BM_SplineBaseline(benchmark::State& state) {
  const std::vector<Point2DRecord> p = Controls(state.range(0));
  const auto n = static_cast<std::int32_t>(p.size());
  const double step = 1.0 / 35;
  std::vector<double> out(std::size_t(2 * (state.range(0) * 37 + 2)));
  for (auto _ : state) {
    std::size_t k = 0;
    for (std::int32_t s = 0; s < n - 2; ++s) {
      const SplineSpan sp = SplineSpanAt(p.data(), n, s);
      const double bx = 2 * sp.c[0] - 2 * sp.s[0], by = 2 * sp.c[1] - 2 * sp.s[1];
      const double ax = sp.s[0] - 2 * sp.c[0] + sp.e[0], ay = sp.s[1] - 2 * sp.c[1] + sp.e[1];
      for (double t = 0; t <= 1; t += step) {
        out[k++] = sp.s[0] + t * bx + t * t * ax;
        out[k++] = sp.s[1] + t * by + t * t * ay;
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SplineBaseline)->Arg(10)->Arg(100)->UseRealTime();

}  // namespace

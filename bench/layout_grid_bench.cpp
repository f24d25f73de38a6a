// Drawing the grid over a 1920 × 1080 view. The grid is built as one row of
// pixels and copied once per grid row, so halving the spacing (four times
// the crossings) should cost about twice as much, not four times.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/layout.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"

namespace {

class BenchView : public TLayOutView {
 public:
  tb::Point ViewSize() const override { return {1080, 1920}; }
  Coord3 ReferencePoint() const override { return {}; }
  void SetReferencePoint(const Coord3&) override {}
  tb::Point PortOrigin() const override { return {0, 0}; }
  bool HasSuperView() const override { return false; }
  tb::Point SuperViewSize() const override { return {1080, 1920}; }
  bool IsShownOnScreen() const override { return false; }
  void ApplySizeRules() override {}
  tb::Point ScrollTranslation() const override { return {0, 0}; }
  tb::Rect ViewBoundsInWindow() const override { return {0, 0, 1080, 1920}; }
  void FocusView() override {}
  void RestoreFocus() override {}
  bool HasScroller() const override { return false; }
  tb::Point ScrollerSize() const override { return {0, 0}; }
  void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
  void SetVerticalScroll(std::int32_t, bool) override {}
  void SetHorizontalScroll(std::int32_t, bool) override {}
  void InvalidateVisible() override {}
};

LayOutPreferences MetricPreferences() {
  LayOutPreferences p;
  p.unitSystem = 1;
  return p;
}

// Argument: the spacing in tenths of a millimetre (at view scale 10 one
// pixel is 3.5 mm).
void BM_DrawGrid(benchmark::State& state) {
  const LayOutPreferencesProc previous = SetLayOutPreferencesProc(&MetricPreferences);
  const tb::Rect bounds{0, 0, 1080, 1920};
  tb::GWorldPtr world = nullptr;
  tb::NewGWorld(&world, 32, &bounds, tb::kNoHandle, nullptr, 0);
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::PaintRect(&bounds);

  BenchView view;
  TLayOut layout;
  layout.InitForDocument(nullptr);
  layout.view = &view;
  layout.LayOutSetZoomScale(10, false);
  const double spacing = double(state.range(0)) / 10000.0;
  layout.LayOutSetGridPreset(spacing, spacing, 1);
  const double pixels = layout.LayOutWorldToScreenLengthF(spacing);
  const double crossings = (1920 / pixels + 1) * (1080 / pixels + 1);
  for (auto _ : state) layout.LayOutDrawGrid(bounds);
  state.counters["crossings"] = crossings;

  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  SetLayOutPreferencesProc(previous);
}
BENCHMARK(BM_DrawGrid)->Arg(500)->Arg(250)->Unit(benchmark::kMicrosecond);

}  // namespace

// The walk-through's frame table: a walk of N eye points along a wavy
// line, one drawing unit apart, turned into camera frames at the default
// speed and frame rate (about 72 frames a unit). BM_WalkFrameTable runs
// paths of 100 and 1,000 eye points.
//
// Ratio to read from one run: WalkFrameTable/1000 / WalkFrameTable/100 at
// most 12 (the table grows with the path).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "document/element_kind.h"
#include "document/main_document.h"
#include "tools/tool_kinds.h"
#include "tools/tools_unit.h"
#include "tools/walk_through.h"

namespace {

class WalkScene {
 public:
  explicit WalkScene(std::int32_t eyes) {
    InitToolsUnit();
    document_ = new TMainDocument();
    document_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    tool_ = dynamic_cast<TWalkThrough*>(document_->toolHandler->FindToolById(kWalkThroughCommand));
    path_ = tb::NewHandleClear(tool_->ElementHandleSize(2 * eyes));
    tool_->InitElementStyle(path_);
    ElementHeader(path_)->pointCount = static_cast<std::int16_t>(2 * eyes);
    for (std::int32_t i = 0; i < eyes; ++i) {
      const double x = i, y = std::sin(0.3 * i);
      *WalkVertexAt(path_, i) = WalkVertex{x, y, 1.6, 0, 0};
      *WalkVertexAt(path_, eyes + i) = WalkVertex{x + 0.5, y, 1.6, 0, 0};
    }
  }
  ~WalkScene() {
    tool_->FreeFrames();
    tool_->DisposeElement(&path_);
    document_->Free();
    ReleaseToolsUnit();
  }
  WalkScene(const WalkScene&) = delete;
  WalkScene& operator=(const WalkScene&) = delete;

  std::int32_t Compute() {
    tool_->ComputeFrames(path_);
    return tool_->frameCount;
  }

 private:
  TMainDocument* document_ = nullptr;
  TWalkThrough* tool_ = nullptr;
  tb::Handle path_;
};

void BM_WalkFrameTable(benchmark::State& state) {
  WalkScene scene(static_cast<std::int32_t>(state.range(0)));
  std::int32_t frames = 0;
  for (auto _ : state) {
    frames = scene.Compute();
    benchmark::DoNotOptimize(frames);
  }
  state.counters["frames"] = frames;
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_WalkFrameTable)->Arg(100)->Arg(1000);

}  // namespace

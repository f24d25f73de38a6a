// The element store's cost per element: adding two-vertex elements through
// TLayerHandler::AddElement and walking them in layer order and by slot
// should grow linearly with the count, and adding one element (with its
// update area) must not depend on how many the store already holds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/update_area.h"

namespace {

// Elements spread over four layers, as a drawing usually has several.
constexpr std::int16_t kLayers = 4;

TMainDocument* MakeDocument() {
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  TLayerG& list = *d->Space(1)->list2D;
  for (std::int16_t i = 1; i < kLayers; ++i) {
    std::int16_t layer = i;
    list.CreateLayer(&layer, true);
  }
  return d;
}

tb::Handle MakeLine(TTool& tool, double x) {
  tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  tool.InitElementStyle(h);
  ElementHeader(h)->pointCount = 2;
  ElementVertex(h, 1)->first = x;
  ElementVertex(h, 1)->second = -x;
  ElementVertex(h, 2)->first = x + 1;
  ElementVertex(h, 2)->second = x * 0.5;
  return h;
}

void AddOnLayer(TLayerHandler& store, TTool& tool, std::int64_t i) {
  store.list2D->currentLayer = std::int16_t(i % kLayers);
  store.AddElement(MakeLine(tool, double(i)), false, false, false);
}

void BM_AddElements(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    TMainDocument* d = MakeDocument();
    TLayerHandler& store = *d->Space(1);
    TTool& tool = *d->toolHandler->ToolOfKind(5);
    state.ResumeTiming();

    for (std::int64_t i = 0; i < n; ++i) AddOnLayer(store, tool, i);
    TLayerG& list = *store.list2D;
    std::int64_t visited = 0;
    tb::Handle h;
    list.ObjectListBeginLayer(false);
    while (list.ObjectListNextInLayer(&h)) ++visited;
    for (std::int32_t slot = 0; slot < list.ElementCount(); ++slot)
      if (list.ElementAt(slot)) ++visited;
    if (visited != 2 * n) state.SkipWithError("the walks missed elements");
    benchmark::DoNotOptimize(visited);

    state.PauseTiming();
    d->Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddElements)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AddOneElement(benchmark::State& state) {
  constexpr int kBatch = 64;
  TMainDocument* d = MakeDocument();
  TLayerHandler& store = *d->Space(1);
  TTool& tool = *d->toolHandler->ToolOfKind(5);
  for (std::int64_t i = 0; i < state.range(0); ++i) AddOnLayer(store, tool, i);
  TLayerG& list = *store.list2D;
  std::vector<tb::Handle> added(kBatch);
  for (auto _ : state) {
    for (int k = 0; k < kBatch; ++k) {
      tb::Handle h = MakeLine(tool, double(k));
      store.AddElement(h, false, false, false);
      UpdateArea area;
      UpdateAreaInitForView(area, store.ViewIndex());
      UpdateAreaAddElement(area, h);
      benchmark::DoNotOptimize(area);
      added[std::size_t(k)] = h;
    }
    // The store goes back to N elements outside the measured time: the batch
    // holds the last slots, so they are simply dropped.
    state.PauseTiming();
    list.elementCount -= kBatch;
    for (tb::Handle& h : added) tool.DisposeElement(&h);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  d->Free();
}
BENCHMARK(BM_AddOneElement)->Arg(10000)->Arg(100000);

}  // namespace

// Aligning and distributing a large selection: distributing with equal
// gaps sorts once (n log n) and moves each element once, so the 10k run
// should cost close to ten times the 1k run, and about what moving the
// same selection with undo costs.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "document/align_distribute.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"

namespace {

tb::Handle MakeRectangle(TTool& tool, double at) {
  tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  tool.InitElementStyle(h);
  ElementHeader(h)->pointCount = 2;
  // Scattered positions and sizes, so the sort has work to do.
  const double v = static_cast<double>((static_cast<std::int64_t>(at) * 7919) % 10007);
  ElementVertex(h, 1)->first = v;
  ElementVertex(h, 1)->second = at;
  ElementVertex(h, 2)->first = v + 1 + static_cast<double>(static_cast<std::int64_t>(at) % 5);
  ElementVertex(h, 2)->second = at + 2;
  return h;
}

TMainDocument* MakeSelection(std::int64_t n) {
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  TLayerHandler& store = *d->Space(1);
  d->toolHandler->SetLayerHandler(&store);
  TTool& tool = *d->toolHandler->ToolOfKind(5);
  for (std::int64_t i = 0; i < n; ++i)
    store.AddElement(MakeRectangle(tool, static_cast<double>(i) * 3), true, false, false);
  return d;
}

void BM_DistributeGaps(benchmark::State& state) {
  TMainDocument* d = MakeSelection(state.range(0));
  TLayerHandler& store = *d->Space(1);
  for (auto _ : state) store.AlignAndDistribute(kDistributeGaps, kDistributeGaps);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  d->Free();
}
BENCHMARK(BM_DistributeGaps)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MoveSameSelectionWithUndo(benchmark::State& state) {
  TMainDocument* d = MakeSelection(state.range(0));
  TLayerHandler& store = *d->Space(1);
  for (auto _ : state) {
    TransformRecord move;
    TransformRecordInit(move);
    move.code = 1;
    move.v = 1;
    move.h = 1;
    store.ForEachSelectedWithUndo(move, true);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  d->Free();
}
BENCHMARK(BM_MoveSameSelectionWithUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

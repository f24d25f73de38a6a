// Moving a selection through the store's edit walk: 1,000 and 10,000
// selected 5-point polylines in one space, no window. The recorded move
// writes every element to the undo file before it changes; undoing reads
// them back. The 10k runs should cost at most 12 times the 1k runs, and the
// recorded move at most 10 times the unrecorded one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/tools_drawing.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/undo_file.h"
#include "editing/editing_unit.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

struct SelectionDrawing {
  TMainDocument* document = nullptr;
  TLayerHandler* store = nullptr;

  explicit SelectionDrawing(std::int64_t count) {
    document = bench::NewToolsDrawing();
    store = document->Space(1);
    TTool& polyline = *document->toolHandler->ToolOfKind(2);
    for (std::int64_t i = 0; i < count; ++i) {
      const double x = double(i % 1000), y = double(i / 1000);
      const ToolPoint p[5] = {
          {x, y}, {x + 0.5, y}, {x + 0.5, y + 0.5}, {x, y + 0.7}, {x + 0.2, y + 0.9}};
      tb::Handle h = NewPolylineElement(polyline, p, 5);
      store->AddElement(h, true, false, false);
    }
  }
  ~SelectionDrawing() {
    document->Free();
    ReleaseToolsUnit();
  }
  SelectionDrawing(const SelectionDrawing&) = delete;
  SelectionDrawing& operator=(const SelectionDrawing&) = delete;

  void Move(double dv) {
    TransformRecord record;
    TransformRecordInit(record);
    record.code = 1;
    record.v = dv;
    record.h = -dv;
    store->ForEachSelectedWithUndo(record, false);
  }
};

void BM_MoveSelectionWithUndo(benchmark::State& state) {
  SelectionDrawing d(state.range(0));
  if (!d.store->undo || !d.store->undo->IsOpen()) state.SkipWithError("no undo file");
  for (auto _ : state) d.Move(1.0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MoveSelectionWithUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UndoMove(benchmark::State& state) {
  SelectionDrawing d(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    d.Move(1.0);
    state.ResumeTiming();
    d.store->undo->Undo(d.store);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UndoMove)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MoveSelectionNoUndo(benchmark::State& state) {
  SelectionDrawing d(state.range(0));
  d.store->undo->enabled = false;
  for (auto _ : state) d.Move(1.0);
  d.store->undo->enabled = true;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MoveSelectionNoUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

// Picking in an element store: one click (TLayerHandler::HitTest) and a
// dragged rectangle (SelectInRect) over two-vertex elements spread over a
// plane. Both walks visit every element once, so they grow linearly; the
// hit test should stay within a small factor of a plain loop over the same
// rectangles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/layout.h"
#include "core/real_rects.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/pick_record.h"

namespace {

// Elements on a square grid, one world unit apart, each a short diagonal.
struct Store {
  TMainDocument* document = nullptr;
  std::int64_t side = 0;
  explicit Store(std::int64_t n) {
    document = new TMainDocument();
    document->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    TLayerHandler& s = *document->Space(1);
    TTool& tool = *document->toolHandler->ToolOfKind(5);
    side = static_cast<std::int64_t>(std::ceil(std::sqrt(double(n))));
    for (std::int64_t i = 0; i < n; ++i) {
      const double x = double(i % side), y = double(i / side);
      tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
      tool.InitElementStyle(h);
      ElementHeader(h)->pointCount = 2;
      ElementVertex(h, 1)->first = x;
      ElementVertex(h, 1)->second = y;
      ElementVertex(h, 2)->first = x + 0.5;
      ElementVertex(h, 2)->second = y + 0.5;
      s.AddElement(h, false, false, false);
    }
  }
  ~Store() { document->Free(); }
};

void BM_HitTest(benchmark::State& state) {
  Store store(state.range(0));
  TLayerHandler& s = *store.document->Space(1);
  const tb::Point screen = {0, 0};
  for (auto _ : state) {
    PickRecord r;
    ClearPickRecord(r);
    benchmark::DoNotOptimize(s.HitTest(screen, r, true, true, false));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainBoundsLoop(benchmark::State& state) {
  Store store(state.range(0));
  TLayerG& list = *store.document->Space(1)->list2D;
  std::vector<RealRect> rects;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    const ElementRecord* e = ElementHeader(list.ElementAt(i));
    rects.push_back(RealRect{e->minV, e->minH, e->maxV, e->maxH});
  }
  const RealRect pick{10.2, 10.2, 10.3, 10.3};
  for (auto _ : state) {
    std::int64_t last = -1;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      if (RealRectsOverlap(rects[i], pick)) last = std::int64_t(i);
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SelectInRect(benchmark::State& state) {
  Store store(state.range(0));
  TLayerHandler& s = *store.document->Space(1);
  // A square holding about 1% of the elements.
  const double edge = std::sqrt(0.01 * double(state.range(0)));
  for (auto _ : state) {
    PickRecord r;
    ClearPickRecord(r);
    r.mode = kPickRect;
    r.pass = kElementPass;
    r.pickRect = RealRect{-0.1, -0.1, edge - 0.1, edge - 0.1};
    benchmark::DoNotOptimize(s.SelectInRect(r, false));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_HitTest)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBoundsLoop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectInRect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The snapping chain over a space of line elements (the real element list)
// with no target in range: both element steps scan the whole list, so the
// cost of one snap should grow with the element count and no faster.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/layout.h"
#include "core/layout_links.h"
#include "core/layout_snapping.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"

namespace {

// The document's side of the snapping steps, over one space's lists.
class SpaceLinks : public TLayOutLinks {
 public:
  explicit SpaceLinks(TLayerHandler& space) : space_(space) {}
  bool HasToolHandler() const override { return true; }
  bool SnapToDrawingPoints(double point[2], double tolerance) override {
    return space_.list2D->ObjectListSnapPointAlt(point, tolerance);
  }
  bool SnapToElementLists(double point[2], double tolerance) override {
    double t = tolerance;
    if (space_.list2D->ObjectListSnapPoint(point, &t)) return true;
    t = tolerance;
    return space_.list3D && space_.list3D->ObjectListSnapPoint(point, &t);
  }

 private:
  TLayerHandler& space_;
};

tb::Handle MakeChainLine(TTool& tool, double x) {
  tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  tool.InitElementStyle(h);
  ElementHeader(h)->pointCount = 2;
  ElementVertex(h, 1)->first = x;
  ElementVertex(h, 1)->second = -x;
  ElementVertex(h, 2)->first = x + 1;
  ElementVertex(h, 2)->second = x * 0.5;
  return h;
}

void BM_SnapWorldPointFarFromEveryElement(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  TLayerHandler& store = *d->Space(1);
  TTool& tool = *d->toolHandler->ToolOfKind(5);
  for (std::int64_t i = 0; i < n; ++i)
    store.AddElement(MakeChainLine(tool, double(i)), false, false, false);
  SpaceLinks links(store);
  TLayOut& layout = *d->layout;
  layout.links = &links;
  layout.snapToElementLists = true;
  for (auto _ : state) {
    RealPair p{-5000.3, -7000.7};
    SnapWorldPoint(layout, p);
    benchmark::DoNotOptimize(p);
  }
  layout.links = nullptr;
  d->Free();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SnapWorldPointFarFromEveryElement)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

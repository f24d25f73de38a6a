// Changing the drawing scale of a drawing of 10,000 and 100,000 elements,
// half one-line texts and half two-point lines, in one space, no window:
// the elements are recorded for undo, then each adapts to the ratio (the
// texts change their sizes). The scale goes 100 -> 50 -> 100 ... so that
// the sizes stay the same over the runs. The baseline moves every element
// once through its kind's edit.
//
// Ratios to read from one run: ChangeDrawingScale/100000 at most 12 times
// ChangeDrawingScale/10000, and at most 3 times MoveAllBaseline/100000.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/layout.h"
#include "document/drawing_scale.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "tools/tools_unit.h"
#include "tools2d/one_line_text.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

struct ScaleDrawing {
  TMainDocument* document = nullptr;
  TLayerHandler* store = nullptr;

  explicit ScaleDrawing(std::int64_t count) {
    InitToolsUnit();
    InitTools2DUnit();
    InitEditingUnit();
    InitPolylineUnit();
    document = new TMainDocument();
    document->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    document->layout->drawingScale = 100;
    store = document->Space(1);
    auto& text = *dynamic_cast<TOneLineTextTool*>(document->toolHandler->ToolOfKind(35));
    TTool& line = *document->toolHandler->ToolOfKind(2);
    for (std::int64_t i = 0; i < count; ++i) {
      const double x = double(i % 1000), y = double(i / 1000);
      tb::Handle h;
      if (i % 2) {
        const ToolPoint p[2] = {{x, y}, {x + 0.5, y + 0.5}};
        h = NewPolylineElement(line, p, 2);
      } else {
        h = tb::NewHandleClear(510);
        text.InitElementStyle(h);
        TextElement& t = *TextRecord(h);
        t.header.pointCount = 2;
        t.start = Point2DRecord{x, y, 0};
        t.direction = Point2DRecord{0, 1, 0};
        t.pointSize = 12;
        t.font = 1;
        t.verticalAlignment = 1;
        SetOneLineTextString(text, h, tb::Str255("Room"));
        text.ComputeElementBounds(h);
      }
      store->AddElement(h, false, false, false);
    }
  }
  ~ScaleDrawing() {
    document->Free();
    ReleaseToolsUnit();
  }
  ScaleDrawing(const ScaleDrawing&) = delete;
  ScaleDrawing& operator=(const ScaleDrawing&) = delete;
};

void BM_ChangeDrawingScale(benchmark::State& state) {
  ScaleDrawing d(state.range(0));
  bool half = true;
  for (auto _ : state) {
    ChangeDrawingScale(*d.document, half ? 50 : 100, true, false);
    half = !half;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChangeDrawingScale)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MoveAllBaseline(benchmark::State& state) {
  ScaleDrawing d(state.range(0));
  TLayerG& list = *d.store->list2D;
  double dv = 1;
  for (auto _ : state) {
    TransformRecord record;
    TransformRecordInit(record);
    record.code = 1;
    record.v = dv;
    record.h = -dv;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      tb::Handle h = list.ElementAt(i);
      if (TTool* tool = h ? ToolOfElement(h) : nullptr)
        tool->ApplyTransform(&h, record, nullptr, nullptr);
    }
    dv = -dv;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MoveAllBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

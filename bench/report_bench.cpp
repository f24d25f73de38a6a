// The element report and the properties window, headless.
// BM_LayerKindCountLengthReport: the report of layer, element kind, count
// and total length over 10,000 and 100,000 visible elements on 40 layers;
// sorting inserts by bisection into blocks, so the 100k build should cost
// at most 12 times the 10k build.
// BM_PropertiesRefreshUnmarked and BM_PropertiesRefreshMarked: the menu
// preparation's refresh of the properties window with nothing marked (it
// runs after every event) against a marked refresh of the coordinate page;
// the first should cost at most 1/20 of the second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/app_globals.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/events/events.h"
#include "platform/host/headless/headless_host.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/look_unit.h"
#include "views/windows/element_browser.h"
#include "views/windows/properties_window.h"

namespace {

tb::Handle MakeReportLine(TTool& tool, std::int64_t i) {
  tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  tool.InitElementStyle(h);
  ElementRecord* e = ElementHeader(h);
  e->pointCount = 2;
  e->layer = static_cast<std::int16_t>((i * 7) % 40);
  const double at = static_cast<double>((i * 7919) % 10007);
  ElementVertex(h, 1)->first = at;
  ElementVertex(h, 1)->second = 0;
  ElementVertex(h, 2)->first = at + 1;
  ElementVertex(h, 2)->second = static_cast<double>(i % 13);
  return h;
}

struct ReportDrawing {
  tb::ResFileRef resources = tb::kNoResFile;
  TMainDocument* d = nullptr;

  explicit ReportDrawing(std::int64_t n) {
    resources =
        tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
    d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    TLayerHandler& store = *d->Space(1);
    d->toolHandler->SetLayerHandler(&store);
    for (int l = 1; l < 40; ++l) {
      std::int16_t layer = -1;
      store.list2D->CreateLayer(&layer, false);
    }
    TTool& tool = *d->toolHandler->ToolOfKind(5);
    for (std::int64_t i = 0; i < n; ++i) store.AddElement(MakeReportLine(tool, i), i < 4, false, false);
    gFrontDocument = d;
  }
  ~ReportDrawing() {
    gFrontDocument = nullptr;
    d->Free();
    if (resources != tb::kNoResFile) tb::CloseResFile(resources);
  }
};

void BM_LayerKindCountLengthReport(benchmark::State& state) {
  ReportDrawing drawing(state.range(0));
  for (auto _ : state) {
    TList_of_SEArray root;
    root.BuildFromDocument(*drawing.d);
    root.GroupBy(10, nullptr);
    root.GroupBy(11, nullptr);
    std::vector<std::string> count, length;
    root.AddColumnValues(1, count);
    root.AddColumnValues(2, length);
    benchmark::DoNotOptimize(length.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayerKindCountLengthReport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A properties window over a drawing of 1,000 lines, 4 of them selected.
struct PropertiesScreen {
  std::unique_ptr<ReportDrawing> drawing;
  PropertiesScreen() {
    host::Install(std::make_unique<host::HeadlessHost>(800, 600));
    tb::ResetEvents();
    tb::InitWindows();
    ThreeDLookUnitInit();
    RegisterDialogControlCreators();
    drawing = std::make_unique<ReportDrawing>(1000);
    PropertiesUnitInit();
    ShowPropertiesWindow();
  }
  ~PropertiesScreen() {
    if (TPropertiesFloatWindow* w = GetPropertiesWindow()) w->Close();
    drawing.reset();
    tb::ShutDownWindows();
    host::Uninstall();
  }
};

void BM_PropertiesRefreshUnmarked(benchmark::State& state) {
  PropertiesScreen screen;
  DocumentRefreshMarks().propertiesWindow = false;
  for (auto _ : state) RefreshPropertiesWindow(false);
}
BENCHMARK(BM_PropertiesRefreshUnmarked);

void BM_PropertiesRefreshMarked(benchmark::State& state) {
  PropertiesScreen screen;
  for (auto _ : state) {
    MarkPropertiesDirty();
    RefreshPropertiesWindow(false);
  }
}
BENCHMARK(BM_PropertiesRefreshMarked);

}  // namespace

// Menu preparation runs before every pull-down and key equivalent. A drawing
// with 256 layers, 32 universes, 32 origin memories and 32 saved views:
// a preparation with nothing stale must cost at most a tenth of one that
// rebuilds the layer, universe, origin-memory and saved-view menus.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/layout.h"
#include "core/layout_records.h"
#include "document/document_parts.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/universes.h"
#include "platform/framework/menu_command_state.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_command_binding.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/resources/resource_manager.h"
#include "shell/application.h"
#include "tests/common/recording_drawing_view.h"

namespace {

// Times menu preparation on one fixture shared by both benchmarks: an application whose target
// document holds the layers, universes, origins and saved views to be listed. The fixture is built
// on first use and prepares the menus once itself, so set-up stays out of the timed loops. One
// loop then prepares the menus as they stand, while the other sets the four stale marks before
// each preparation. The view class returns fixed values and ignores actions, which gives the
// layout a view without a window.
class MenuBenchView : public TLayOutView {
 public:
  tb::Point ViewSize() const override { return {600, 800}; }
  Coord3 ReferencePoint() const override { return {}; }
  void SetReferencePoint(const Coord3&) override {}
  tb::Point PortOrigin() const override { return {0, 0}; }
  bool HasSuperView() const override { return false; }
  tb::Point SuperViewSize() const override { return {600, 800}; }
  bool IsShownOnScreen() const override { return false; }
  void ApplySizeRules() override {}
  tb::Point ScrollTranslation() const override { return {0, 0}; }
  tb::Rect ViewBoundsInWindow() const override { return {0, 0, 600, 800}; }
  void FocusView() override {}
  void RestoreFocus() override {}
  bool HasScroller() const override { return false; }
  tb::Point ScrollerSize() const override { return {0, 0}; }
  void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
  void SetVerticalScroll(std::int32_t, bool) override {}
  void SetHorizontalScroll(std::int32_t, bool) override {}
  void InvalidateVisible() override {}
};

// The application with its menus and one large drawing as the target.
struct MenuBench {
  tb::ResFileRef ref = tb::kNoResFile;
  fw::MenuCommandState* oldState = nullptr;
  TVRelApp* app = nullptr;
  TMainDocument* doc = nullptr;
  RecordingDrawingView standIn;
  MenuBenchView view;

  MenuBench() {
    // The build's resource file, found as the program finds it
    // ($ORB_RESOURCE_DIR, else beside the program's folder).
    ref = tb::OpenResFile(tb::ResourceDirectory() + "/" + tb::kApplicationResFileName);
    tb::InitMenus();
    // The previous command state is kept so that the destructor can put it back.
    oldState = tb::InstallMenuBarCommandState();
    tb::SetMenuBar(tb::GetNewMBar(130));
    // In the Menu Manager, -1 files a menu as a submenu instead of a title in the bar. An id that
    // yields no menu is skipped.
    for (std::int16_t id : {36, 40, 43, 44, 48, 62, 109, 110, 133, 134, 45, 46, 47, 49, 50})
      if (tb::MenuHandle m = tb::GetMenu(id)) tb::InsertMenu(m, -1);
    app = new TVRelApp();
    app->LoadMenuBars();
    doc = new TMainDocument();
    doc->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    TLayerG* list = doc->currentSpace->list2D;
    std::int16_t layer = 0;
    // Adds layers until CreateLayer refuses, so the count comes from the list's own limit and not
    // from a number here.
    while (list->CreateLayer(&layer, false)) {
    }
    for (int i = 0; i < 32; ++i) {
      LayerUniverseRecord record;
      LayerUniverseRecordInit(record);
      const std::string name = "Universe " + std::to_string(i + 3);
      // Byte 0 holds the length and the text follows without a terminator: "Universe 3" stores 10,
      // "Universe 34" stores 11.
      record.view.name[0] = static_cast<std::uint8_t>(name.size());
      std::memcpy(record.view.name + 1, name.data(), name.size());
      AppendUniverse(*doc->universes, record);
    }
    doc->currentUniverse = 1;
    for (int i = 0; i < 32; ++i) {
      OriginRecord origin;
      origin.name.Assign("Origin " + std::to_string(i + 1));
      if (doc->layout->originMemories) doc->layout->originMemories->Append(origin);
      SnapshotRecord snapshot;
      snapshot.name.Assign("View " + std::to_string(i + 1));
      if (doc->layout->savedViews) doc->layout->savedViews->Append(snapshot);
    }
    // Both views are members of this struct, so the document only borrows their addresses; the
    // destructor clears them before freeing it.
    doc->documentViews[0] = &standIn;
    doc->layout->view = &view;
    app->AddDocument(doc);
    app->SetTarget(doc);
    // With every mark set, this first preparation covers all four menus before any timing starts.
    MarkAllStale();
    app->SetupTheMenus();
  }
  ~MenuBench() {
    doc->documentViews[0] = nullptr;
    doc->layout->view = nullptr;
    // The application lets go of the document before it is freed, and is deleted before the menus
    // shut down and the resource file closes.
    app->SetTarget(nullptr);
    app->ForgetDocument(doc);
    doc->Free();
    delete app;
    fw::SetMenuCommandState(oldState);
    tb::ShutDownMenus();
    tb::ClearCommandBindings();
    tb::CloseResFile(ref);
  }
  // What changing the layers, universes, origins and saved views marks.
  void MarkAllStale() {
    DocumentRefreshMarks().layerMenu = true;
    doc->universeMenuStale = true;
    doc->layout->originsChanged = true;
    doc->layout->savedViewsChanged = true;
  }
};

MenuBench& Bench() {
  // Google Benchmark may call a benchmark function several times to settle its iteration count;
  // the static keeps those calls from building the drawing again.
  static MenuBench bench;
  return bench;
}

void BM_PrepareMenusNothingStale(benchmark::State& state) {
  MenuBench& b = Bench();
  for (auto _ : state) b.app->SetupTheMenus();
  state.counters["layerItems"] = tb::CountMenuItems(tb::GetMenuHandle(43));
}
BENCHMARK(BM_PrepareMenusNothingStale)->Unit(benchmark::kMicrosecond);

void BM_PrepareMenusAllStale(benchmark::State& state) {
  MenuBench& b = Bench();
  for (auto _ : state) {
    // Marking again on every pass keeps later passes from finding fresh menus; the four
    // assignments are part of the measured time.
    b.MarkAllStale();
    b.app->SetupTheMenus();
  }
  state.counters["universeItems"] = tb::CountMenuItems(tb::GetMenuHandle(109));
}
BENCHMARK(BM_PrepareMenusAllStale)->Unit(benchmark::kMicrosecond);

}  // namespace

// The symbol-library window over large symbol tables: rebuilding its list
// over 10,000 symbols should cost at most twelve times the rebuild over
// 1,000, and painting a grid of 2,000 cells of which a few rows are visible
// at most twice a grid of 20 cells (cells outside the view are not drawn).
#include <benchmark/benchmark.h>

#include <string>

#include "context/drawing_resources.h"
#include "core/app_globals.h"
#include "core/scratch_buffer.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/main_document.h"
#include "document/symbol_tables.h"
#include "editing/editing_unit.h"
#include "platform/framework/control.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "tools/tools_unit.h"
#include "tools2d/tools2d_unit.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/look_unit.h"
#include "views/browser_window.h"
#include "views/views_unit.h"
#include "views/windows/symbol_library_window.h"

namespace {

// Fixture holding a front document with the given number of symbols and the library window open
// over it. The constructor fills the symbol table before showing the window, and the benchmarks
// then work through manager, which they do not own.
struct SymbolWindowBench {
  tb::ResFileRef ref = tb::kNoResFile;
  TMainDocument* doc = nullptr;
  TIndxLibDialogView* manager = nullptr;

  explicit SymbolWindowBench(int symbols) {
    ref = tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
    host::Install(std::make_unique<host::HeadlessHost>(1024, 768));
    tb::InitWindows();
    ThreeDLookUnitInit();
    RegisterDialogControlCreators();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    InitToolsUnit();
    InitTools2DUnit();
    InitEditingUnit();
    InitViewsUnit();
    SymbolLibraryWindowUnitInit();
    doc = new TMainDocument();
    doc->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    gFrontDocument = doc;
    // Appended in name order, as the tables keep them.
    TTool& line = *doc->toolHandler->ToolOfKind(5);
    // Each symbol is a group of one line. The ends vary with i and repeat every 35 symbols: i = 9
    // gives 3 and 5.
    for (int i = 0; i < symbols; ++i) {
      tb::Handle member = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
      line.InitElementStyle(member);
      ElementHeader(member)->pointCount = 2;
      ElementVertex(member, 2)->first = 1 + i % 7;
      ElementVertex(member, 2)->second = 1 + i % 5;
      line.ComputeElementBounds(member);
      tb::Handle g = doc->toolHandler->NewGroupElement(1);
      SetGroupMember(g, 1, member);
      ElementHeader(g)->pointCount = 1;
      SetGroupType(g, kGroupOf2D);
      char name[16];
      // The zero padding makes text order match number order: S00002 comes before S00010, whereas
      // S10 would sort before S2. This holds up to 99,999 symbols.
      std::snprintf(name, sizeof name, "S%05d", i);
      ToolOfElement(g)->SetElementName(g, tb::Str255(name));
      // The group's bounds come last, once its member has bounds of its own and is set and
      // counted.
      ToolOfElement(g)->ComputeElementBounds(g);
      NamedEntryRecord r;
      // The entry refers to the group by handle id, so the group must outlive this loop and is not
      // disposed here.
      r.definition = g.id;
      AddNamedEntry(*doc, 2, r);
    }
    ShowSymbolLibraryWindow();
    manager = SymbolLibraryManager();
  }
  // Closes the window while its document still exists, and clears both globals before the document
  // is freed so that neither is left pointing at a dead object. The host goes after the windows,
  // and the resource file is closed last.
  ~SymbolWindowBench() {
    if (fw::TWindow* w = LibraryWindowReference()) w->Close();
    LibraryWindowReference() = nullptr;
    gFrontDocument = nullptr;
    doc->Free();
    ReleaseViewsUnit();
    ReleaseToolsUnit();
    tb::ShutDownWindows();
    host::Uninstall();
    tb::CloseResFile(ref);
  }
  // Switches the window from the list by name to the grid; UpdateControls applies the new value,
  // so painting must come after this call.
  void UseGrid() {
    manager->byName->SetValue(0, false);
    manager->UpdateControls();
  }
};

void BM_RebuildSymbolList(benchmark::State& state) {
  SymbolWindowBench b(int(state.range(0)));
  // The symbols and the window are built before the loop, so only the rebuild is timed.
  for (auto _ : state) b.manager->RebuildSymbolList(true);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RebuildSymbolList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PaintSymbolGrid(benchmark::State& state) {
  SymbolWindowBench b(int(state.range(0)));
  b.UseGrid();
  TIndxLibListView& grid = *b.manager->grid;
  for (auto _ : state) {
    grid.DrawNow();
    benchmark::DoNotOptimize(grid.grid->cellsDrawn);
  }
  // Read after the last paint. A count that grew with the number of symbols would show that cells
  // outside the view are being drawn.
  state.counters["cells drawn"] = grid.grid->cellsDrawn;
}
BENCHMARK(BM_PaintSymbolGrid)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

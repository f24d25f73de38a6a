// The tool bar's strips and the attribute browser refresh whenever the
// application prepares its menus. With a drawing of 256 user colours a
// refresh that finds nothing changed must cost at most a tenth of one after
// the pen colour changed; the browser's colour page must paint in at most
// three times the time of the same rectangles filled plainly.
#include <benchmark/benchmark.h>

#include <string>

#include "attributes/attribute_tables.h"
#include "attributes/colors_handler.h"
#include "attributes/document_binding.h"
#include "attributes/feedback_controls.h"
#include "context/drawing_resources.h"
#include "core/app_globals.h"
#include "core/scratch_buffer.h"
#include "document/main_document.h"
#include "platform/events/events.h"
#include "platform/framework/application.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "tools/tools_unit.h"
#include "ui/menus/menu_object.h"
#include "views/browser_window.h"
#include "views/tool_bar_strips.h"
#include "views/views_unit.h"

namespace {

// Builds the tool bar and browser windows over one drawing, without a real screen. The application
// object is a member, so it exists before the constructor's body runs and outlives the
// destructor's body.
struct ToolBarBench {
  tb::ResFileRef ref = tb::kNoResFile;
  fw::TApplication app;
  TMainDocument* doc = nullptr;
  fw::TWindow* toolBar = nullptr;
  fw::TWindow* browserWindow = nullptr;
  TMonitorView* monitor = nullptr;
  TModeBarView* modeBar = nullptr;
  TMenuExtentView* bar = nullptr;
  TBrowserView* browser = nullptr;

  ToolBarBench() {
    ref = tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
    // The host is installed before the window manager starts, and the destructor removes it only
    // after the window manager has shut down.
    host::Install(std::make_unique<host::HeadlessHost>(1024, 768));
    tb::InitWindows();
    InstallDocumentAttributeTables();
    InitFeedBackControlClasses();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    InitToolsUnit();
    InitViewsUnit();
    ApplicationStartedFlag() = true;
    doc = new TMainDocument();
    doc->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    gFrontDocument = doc;
    TColorsHandler& colours = DocumentAttributeTables(*doc)->Colours();
    for (int i = 0; i < 256; ++i) {
      // Each channel moves by its own step, so all 256 colours differ. The largest values, 64,005,
      // 24,735 and 65,535, fit in 16 bits.
      const tb::RGBColor c{static_cast<std::uint16_t>(i * 251), static_cast<std::uint16_t>(i * 97),
                           static_cast<std::uint16_t>(65535 - i * 13)};
      colours.AddEntry(&c);
    }
    toolBar = fw::NewWindowFromTemplate(kToolBarWindowTemplate);
    // The monitor and mode bar views are created inside subviews of the tool bar window, so that
    // window has to come first. The menu extent view is already in the window and is only looked
    // up.
    monitor = dynamic_cast<TMonitorView*>(fw::CreateViewsFromTemplate(
        kMonitorTemplate, toolBar->FindSubviewById(fw::MakeID("TB02"))));
    modeBar = dynamic_cast<TModeBarView*>(fw::CreateViewsFromTemplate(
        kModeBarTemplate, toolBar->FindSubviewById(fw::MakeID("TB03"))));
    bar = dynamic_cast<TMenuExtentView*>(toolBar->FindSubviewById(fw::MakeID("AllC")));
    toolBar->Open();
    browserWindow = fw::NewWindowFromTemplate(kBrowserWindowTemplate);
    browser = dynamic_cast<TBrowserView*>(browserWindow->FindSubviewById(fw::MakeID("BrVi")));
    browserWindow->Open();
    browser->OnOpened();
    // This first refresh brings the views up to date, so the timed passes of BM_RefreshNoChange
    // find nothing left to do.
    Refresh();
  }
  // Takes things down in the reverse of the order they were set up. The windows close while the
  // drawing still exists, and gFrontDocument is cleared before the drawing is freed so that it
  // does not point at freed memory.
  ~ToolBarBench() {
    browserWindow->Close();
    toolBar->Close();
    gFrontDocument = nullptr;
    doc->Free();
    ApplicationStartedFlag() = false;
    ReleaseViewsUnit();
    ReleaseToolsUnit();
    UninstallDocumentAttributeTables();
    tb::ShutDownWindows();
    host::Uninstall();
    tb::CloseResFile(ref);
  }
  // Both refresh benchmarks go through these same four calls, so their times differ only by the
  // colour change and the work it causes.
  void Refresh() {
    bar->UpdateAttributeBar();
    modeBar->UpdateModeBar();
    monitor->UpdateMonitorEnable();
    browser->Refresh();
  }
};

void BM_RefreshNoChange(benchmark::State& state) {
  ToolBarBench b;
  for (auto _ : state) b.Refresh();
}
BENCHMARK(BM_RefreshNoChange);

void BM_RefreshAfterChange(benchmark::State& state) {
  ToolBarBench b;
  TColorsHandler& colours = DocumentAttributeTables(*b.doc)->Colours();
  TDocumentCommandTarget& target = *DocumentCommandTarget(*b.doc);
  std::int16_t n = 1;
  for (auto _ : state) {
    // The whole set is read, one field changed and the set written back, so the other attributes
    // keep their values. This work is part of the measured time.
    CurrentAttributes c = target.GetCurrentAttributes();
    c.penColour = colours.Colour(n);
    target.SetCurrentAttributes(c);
    // Entries are numbered from 1 and wrap at the end: with 256 entries, 255 leads to 256 and 256
    // leads back to 1. The pen thus moves to another entry on each pass.
    n = static_cast<std::int16_t>(n % colours.CountEntries() + 1);
    b.Refresh();
  }
}
BENCHMARK(BM_RefreshAfterChange);

void BM_BrowserPaint(benchmark::State& state) {
  ToolBarBench b;
  for (auto _ : state) {
    // The saver is made before Focus and lives for one pass. BM_PlainCells does the same, so both
    // times carry this cost and the comparison is left to the painting.
    fw::FocusSaver saver;
    b.browser->Focus();
    b.browser->PaintContent();
  }
}
BENCHMARK(BM_BrowserPaint);

void BM_PlainCells(benchmark::State& state) {
  ToolBarBench b;
  TMenuCObj* grid = b.browser->Grid();
  for (auto _ : state) {
    fw::FocusSaver saver;
    b.browser->Focus();
    // Fills the rectangles of the browser's own grid, so the plain fill covers the same cells as
    // the colour page.
    for (const MenuCell& c : grid->Cells()) {
      tb::Rect r = c.rect;
      tb::PaintRect(&r);
    }
  }
}
BENCHMARK(BM_PlainCells);

}  // namespace

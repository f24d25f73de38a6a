// External references over a publication of 100,000 lines: drawing the
// reference against drawing its member group directly (at most 1.2 times),
// refreshing it against reading the same block alone (at most twice), and
// painting 1,000 status cells whose references come in runs of 100 per
// source against 10 plain lookups plus 1,000 paints without lookup (at most
// twice).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/screen_view.h"
#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "dimensions/dimensions_unit.h"
#include "document/document_blocks.h"
#include "document/element_list.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_library.h"
#include "document/text_dialogs.h"
#include "editing/editing_unit.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "tools/tools_unit.h"
#include "tools/xref_tools.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/look_unit.h"
#include "views/windows/xref_window.h"

namespace {

namespace fs = std::filesystem;

// Vertices are numbered from 1 and given as vertical, then horizontal. The point count and both
// vertices are in place before the bounds are computed, because the bounds depend on them.
tb::Handle Line(TMainDocument& d, double v1, double h1, double v2, double h2) {
  TTool& tool = *d.toolHandler->ToolOfKind(4);
  tb::Handle h = tb::NewHandleClear(tool.ElementHandleSize(2));
  tool.InitElementStyle(h);
  ElementHeader(h)->pointCount = 2;
  *ElementVertex(h, 1) = Point2DRecord{v1, h1, 0};
  *ElementVertex(h, 2) = Point2DRecord{v2, h2, 0};
  tool.ComputeElementBounds(h);
  return h;
}

// The program's units, a headless screen with a port, a source of the
// given number of lines published as "Plan" (saved under `copies` names),
// and a receiving drawing holding one reference to each copy.
struct XRefBench {
  tb::ResFileRef ref = tb::kNoResFile;
  tb::WindowPtr window = nullptr;
  fs::path folder;
  std::vector<fs::path> sources;
  TMainDocument* source = nullptr;
  TMainDocument* receiver = nullptr;
  std::vector<tb::Handle> references;
  // The benchmark screen, scrolled so that a chosen element lies in its
  // middle.
  struct ScrolledView : bench::ScreenView {
    Coord3 scroll;
    Coord3 ReferencePoint() const override { return scroll; }
  } view;
  tb::GWorldPtr world = nullptr;

  XRefBench(int lines, int copies) {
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
    InitPolylineUnit();
    DimensionUnitInit();
    tb::Rect bounds{20, 0, 700, 1000};
    window = tb::NewCWindow(nullptr, &bounds, "Drawing", true, 2, tb::kInFront, false, 0xFFFFFF);
    tb::SetPort(tb::GetWindowPort(window));
    // Answers a text dialog with "Plan" and accepts it, so that nothing waits for a user.
    // Subscribe asks for the block by the same name, so the two must agree.
    SetTextDialogPresenter([](const TextDialogRequest&, std::string& text) {
      text = "Plan";
      return true;
    });
    // The process number in the name keeps simultaneous runs apart, which lets the destructor
    // delete the whole folder.
    folder = fs::temp_directory_path() / ("xref_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    source = NewDocument();
    source->layout->drawingScale = 50;
    for (int i = 0; i < lines; ++i) {
      const double v = (i % 1000) * 0.01;
      const double h = (i / 1000) * 0.1;
      source->Space(1)->AddElement(Line(*source, v, h, v + 0.005, h + 0.05), false, false, false);
    }
    // Corners at -1 and 11 leave a margin of about one unit round the fullest set of lines, which
    // ends at v = 9.995 and h = 9.95.
    Point2DRecord corners[2] = {{-1, -1, 0}, {11, 11, 0}};
    BuildElementWithTool(*source->currentSpace, *source->toolHandler->ToolOfKind(58), 2, corners,
                         true, false, false);
    for (int c = 0; c < copies; ++c) {
      sources.push_back(folder / ("S" + std::to_string(c) + ".OBX"));
      source->GetFile()->Specify(sources.back());
      source->SaveDrawingFile(kSaveCommand);
    }
    receiver = NewDocument();
    receiver->layout->drawingScale = 100;
    // The layout gets a plain pointer to a member of this struct, so the destructor takes it back
    // before the receiver is freed.
    receiver->layout->view = &view;
    receiver->layout->gridShown = 0;
    SetEscapeKeySource(bench::NoEscape);
    gFrontDocument = receiver;
  }
  // Zooms the receiver's view until the element fills most of the
  // benchmark screen and scrolls it to the screen's middle.
  void Fit(tb::Handle element) {
    const ElementRecord* e = ElementHeader(element);
    TLayOut& l = *receiver->layout;
    // The scroll is cleared first, so that the corners are measured in an unscrolled view.
    view.scroll = Coord3{};
    const RealPair a = l.LayOutWorldToScreenPointF({e->minV, e->minH});
    const RealPair b = l.LayOutWorldToScreenPointF({e->maxV, e->maxH});
    // The larger ratio of element size to 90% of the screen wins, so that both directions fit. An
    // element 1.8 screens high and 0.9 screens wide gives 2 and 1, and the view scale is doubled.
    const double shrink = std::max(std::abs(b.first - a.first) / (0.9 * bench::kScreenHeight),
                                   std::abs(b.second - a.second) / (0.9 * bench::kScreenWidth));
    l.LayOutSetZoomScale(l.viewScale * shrink, false);
    // Measured after the zoom, since the new scale moves the element's middle. Taking off half the
    // screen size then brings that middle to the centre of the screen.
    const RealPair c =
        l.LayOutWorldToScreenPointF({(e->minV + e->maxV) / 2, (e->minH + e->maxH) / 2});
    view.scroll.c[0] = c.first - bench::kScreenHeight / 2;
    view.scroll.c[1] = c.second - bench::kScreenWidth / 2;
  }
  // Draws a space of the receiver over the benchmark screen, an offscreen
  // world, as an update does.
  void Draw(TLayerHandler& space) {
    const tb::Rect area{0, 0, bench::kScreenHeight, bench::kScreenWidth};
    if (!world) tb::NewGWorld(&world, 32, &area, tb::kNoHandle, nullptr, 0);
    tb::CGrafPtr savedPort = nullptr;
    tb::GDHandle savedDevice = nullptr;
    tb::GetGWorld(&savedPort, &savedDevice);
    tb::SetGWorld(world, nullptr);
    NoteEventFetched();
    tb::ClipRect(&area);
    receiver->drawingContext->SetClipRect(area);
    space.DrawElementList(area);
    tb::SetGWorld(savedPort, savedDevice);
  }
  // The pixels the last drawing left that are not white: that the lines
  // were drawn.
  int InkedPixels() {
    tb::CGrafPtr savedPort = nullptr;
    tb::GDHandle savedDevice = nullptr;
    tb::GetGWorld(&savedPort, &savedDevice);
    // Needs an earlier Draw, which creates the world. The benchmarks count after their timed
    // loops, as pixels are read one by one; a result of 0 means the last drawing left the world
    // white.
    tb::SetGWorld(world, nullptr);
    int n = 0;
    for (std::int16_t y = 0; y < bench::kScreenHeight; ++y)
      for (std::int16_t x = 0; x < bench::kScreenWidth; ++x) {
        tb::RGBColor c;
        tb::GetCPixel(x, y, &c);
        n += c.red != 0xFFFF || c.green != 0xFFFF || c.blue != 0xFFFF;
      }
    tb::SetGWorld(savedPort, savedDevice);
    return n;
  }
  // The global front document and the layout's view pointer are cleared before the objects they
  // refer to go away. Both documents are freed before the window is disposed of, and the window
  // manager shuts down before its host is removed.
  ~XRefBench() {
    gFrontDocument = nullptr;
    SetEscapeKeySource(nullptr);
    if (receiver) receiver->layout->view = nullptr;
    if (world) tb::DisposeGWorld(world);
    SetTextDialogPresenter(nullptr);
    if (receiver) receiver->Free();
    if (source) source->Free();
    tb::DisposeWindow(window);
    tb::ShutDownWindows();
    host::Uninstall();
    ReleaseToolsUnit();
    tb::CloseResFile(ref);
    fs::remove_all(folder);
  }
  static TMainDocument* NewDocument() {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    return d;
  }
  // Reads the published block from the file, places it and hands the element to the receiver's
  // current space. The returned handle refers to the element in that list, so callers do not
  // dispose of it.
  tb::Handle Subscribe(const fs::path& path) {
    tb::Handle h = ReadDocumentAsSource(*receiver, path, kBlockXR2D, 0, "Plan");
    PlaceXRefInstance(*XRefToolOf(*receiver), h, 2);
    receiver->currentSpace->AddElement(h, false, false, false);
    return h;
  }
};

void BM_DrawReference(benchmark::State& state) {
  XRefBench b(100000, 1);
  b.Fit(b.Subscribe(b.sources[0]));
  for (auto _ : state) b.Draw(*b.receiver->currentSpace);
  state.counters["inked"] = b.InkedPixels();
}
// With a fixed count the library need not call the function repeatedly to find one; each such call
// would build and save the 100,000 lines again.
BENCHMARK(BM_DrawReference)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same member group, copied into another space of the receiver and
// drawn there as a plain group.
void BM_DrawMemberGroupDirectly(benchmark::State& state) {
  XRefBench b(100000, 1);
  tb::Handle r = b.Subscribe(b.sources[0]);
  // A local copy of the handle is passed for duplication, so the record's own field is not
  // overwritten and the reference keeps its group.
  tb::Handle member(XRefRecord(r)->member);
  ToolOfElement(member)->DuplicateElement(&member);
  TLayerHandler& other = *b.receiver->Space(2);
  other.AddElement(member, false, false, false);
  b.Fit(member);
  for (auto _ : state) b.Draw(other);
  state.counters["inked"] = b.InkedPixels();
}
BENCHMARK(BM_DrawMemberGroupDirectly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshReference(benchmark::State& state) {
  XRefBench b(100000, 1);
  tb::Handle r = b.Subscribe(b.sources[0]);
  TXRefSubscriTool& tool = *XRefToolOf(*b.receiver);
  for (auto _ : state) RefreshXRef(tool, r, *b.receiver);
}
BENCHMARK(BM_RefreshReference)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadSourceBlockAlone(benchmark::State& state) {
  XRefBench b(100000, 1);
  for (auto _ : state) {
    // The element joins no space here, so each pass has to dispose of it, and that cost is part of
    // the measured time.
    tb::Handle h = ReadDocumentAsSource(*b.receiver, b.sources[0], kBlockXR2D, 0, "Plan");
    ToolOfElement(h)->DisposeElement(&h);
  }
}
BENCHMARK(BM_ReadSourceBlockAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1,000 status cells: ten sources, a run of 100 references each.
void BM_PaintStatusCells(benchmark::State& state) {
  XRefBench b(10, 10);
  std::vector<tb::Handle> refs;
  for (const fs::path& p : b.sources)
    for (int i = 0; i < 100; ++i) refs.push_back(b.Subscribe(p));
  TXRefStatusGridView grid;
  const tb::Rect cell{10, 10, 28, 30};
  for (auto _ : state) {
    // Clearing the cached source makes each pass start cold. The references stand in runs by
    // source, so one lookup per run serves 100 cells and brings the counter to 10.
    grid.cachedSource.clear();
    for (tb::Handle h : refs) {
      std::int16_t previous = 0;
      DrawXRefStatusPicture(XRefStatusOf(grid, h, &previous), cell);
    }
  }
  state.counters["lookups"] = double(grid.lookups) / double(state.iterations());
}
BENCHMARK(BM_PaintStatusCells)->Unit(benchmark::kMillisecond);

void BM_TenLookupsAndPlainPaints(benchmark::State& state) {
  XRefBench b(10, 10);
  std::vector<std::unique_ptr<fw::TFile>> files;
  for (const fs::path& p : b.sources) {
    files.push_back(std::make_unique<fw::TFile>());
    files.back()->Specify(p);
  }
  const tb::Rect cell{10, 10, 28, 30};
  for (auto _ : state) {
    std::uint32_t sum = 0;
    // The sum only keeps the date lookups from being optimised away; it may wrap round, as the
    // type is unsigned.
    for (const auto& f : files) sum += XRefSourceDate(*f);
    benchmark::DoNotOptimize(sum);
    // The status is a constant, so these 1,000 paints, as many as BM_PaintStatusCells makes,
    // involve no lookup.
    for (int i = 0; i < 1000; ++i) DrawXRefStatusPicture(2, cell);
  }
}
BENCHMARK(BM_TenLookupsAndPlainPaints)->Unit(benchmark::kMillisecond);

}  // namespace

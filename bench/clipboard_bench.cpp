// The clipboard with 10,000 and 100,000 selected two-point lines: copying
// them (the clipboard view taking the selection, then putting its element
// block and its picture on the scrap), and pasting 100,000 of them. The
// baseline adds the same duplicated elements to the store without the
// clipboard.
//
// Ratios to read from one run: BM_CopySelection at 100000 at most 12 times
// its run at 10000; BM_PasteLines at most 3 times BM_AddBaseline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/clipboard_document.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/undo_file.h"
#include "platform/resources/resource_manager.h"
#include "platform/scrap/scrap.h"
#include "tools/tool_protocol.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

// Builds a source drawing full of generated lines and an empty target, then times three routes
// over them: selection to scrap through a clipboard view, clipboard view into the target, and
// duplicate-and-add straight into the target's space. The fixture is built and torn down outside
// the timed loops, so only the routes count. Both routes that fill the target undo each pass with
// the timer paused.
struct SelectedLines {
  tb::ResFileRef resources = tb::kNoResFile;
  TMainDocument* source = nullptr;
  TMainDocument* target = nullptr;

  explicit SelectedLines(std::int64_t count) {
    resources =
        tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
    InitToolsUnit();
    InitTools2DUnit();
    InitPolylineUnit();
    MakeClipboardDocument();
    source = NewDrawing();
    target = NewDrawing();
    TTool& line = *source->toolHandler->ToolOfKind(4);
    const ToolPoint ends[2] = {{0, 0}, {1, 2}};
    tb::Handle model = PerformToolWithPoints(line, 2, ends);
    for (std::int64_t i = 0; i < count; ++i) {
      // DuplicateElement gets the address of h, which starts out as the model, so h ends as the
      // copy and the model stays ready for the next turn.
      tb::Handle h = model;
      line.DuplicateElement(&h);
      // Two of the four coordinates are overwritten so that the lines differ: for i = 3 the first
      // vertex gets 3 as its first coordinate and the second vertex gets 6 as its second.
      ElementVertex(h, 1)->first = double(i);
      ElementVertex(h, 2)->second = 2.0 * double(i);
      source->currentSpace->AddElement(h, true, false, false);
    }
    // The model was never added to the space, so it has to be disposed of here; the copies are
    // left to the store.
    line.DisposeElement(&model);
  }
  ~SelectedLines() {
    // The drawings go first, then the global clipboard document and the scrap; the resource file
    // closes last because it was opened before all of them.
    target->Free();
    source->Free();
    if (gClipboardDocument) gClipboardDocument->Free();
    tb::ResetScrap();
    if (resources != tb::kNoResFile) tb::CloseResFile(resources);
  }
  static TMainDocument* NewDrawing() {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    return d;
  }
};

void BM_CopySelection(benchmark::State& state) {
  SelectedLines lines(state.range(0));
  for (auto _ : state) {
    auto* view = new TMyClipBoardView();
    view->CopySelection(104, *lines.source);
    tb::ZeroScrap();
    view->PutOnScrap();
    view->Free();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopySelection)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PasteLines(benchmark::State& state) {
  SelectedLines lines(state.range(0));
  auto* view = new TMyClipBoardView();
  // The selection is taken once, before the loop, so the timed part is the paste alone.
  view->CopySelection(104, *lines.source);
  const double point[2] = {0, 0};
  TLayerHandler& space = *lines.target->currentSpace;
  for (auto _ : state) {
    view->PasteIntoDocument(*lines.target, point, 206);
    state.PauseTiming();
    space.Undo();
    state.ResumeTiming();
  }
  view->Free();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PasteLines)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AddBaseline(benchmark::State& state) {
  SelectedLines lines(state.range(0));
  TLayerG& list = *lines.source->currentSpace->list2D;
  // The handles are gathered before timing starts, with empty slots of the list left out, so the
  // loop measures neither the walk nor the null checks.
  std::vector<tb::Handle> originals;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i)
    if (tb::Handle h = list.ElementAt(i)) originals.push_back(h);
  TLayerHandler& space = *lines.target->currentSpace;
  for (auto _ : state) {
    // The undo step is opened before the first addition, so that the Undo below covers the whole
    // pass.
    if (space.undo) space.undo->Begin(&space);
    for (tb::Handle h : originals) {
      tb::Handle copy = h;
      ToolOfElement(h)->DuplicateElement(&copy);
      space.AddElement(copy, true, false, false);
    }
    state.PauseTiming();
    space.Undo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddBaseline)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

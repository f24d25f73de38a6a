// The program's controls, headless. BM_TextListEnd: End, Home and Page Down
// in a 3D-look list of 10,000 and of 100,000 rows shown in a scroller ten
// rows high, the list the window's target (the focus outline follows every
// move). A key costs the same whatever the length of the list: the 100k
// run should cost at most twice the 10k run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/events/events.h"
#include "platform/framework/scroller.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "ui/dialogs/lists.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/look_unit.h"

namespace {

tb::EventRecord Key(std::uint8_t code) {
  tb::EventRecord ev{};
  ev.what = tb::keyDown;
  ev.message = code;
  return ev;
}

void BM_TextListEnd(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  host::Install(std::make_unique<host::HeadlessHost>(640, 480));
  tb::ResetEvents();
  tb::InitWindows();
  ThreeDLookUnitInit();
  auto* window = new fw::TWindow();
  window->IWindow(tb::Rect{40, 40, 300, 300}, "List", 1, false);
  auto* view = new TMyDialView();
  view->IView(window, fw::VPoint{0, 0}, fw::VPoint{260, 260});
  auto* scroller = new fw::TScroller();
  scroller->IView(view, fw::VPoint{10, 10}, fw::VPoint{180, 200});
  auto* list = new T3DTextListView();
  list->IGridView(scroller, fw::VPoint{0, 0}, 0, 1, 18, 200, true);
  std::vector<std::string> names;
  names.reserve(std::size_t(rows));
  for (std::int32_t i = 1; i <= rows; ++i) names.push_back("Name " + std::to_string(i));
  list->SetItems(names);
  window->FinishTemplateSetup();
  window->Open();
  window->SetTarget(list);
  list->SelectCell(fw::GridCell{1, 1}, false, true);
  for (auto _ : state) {
    list->RespondToKeyDown(Key(T3DTextListView::kEndKey));
    list->RespondToKeyDown(Key(T3DTextListView::kHomeKey));
    list->RespondToKeyDown(Key(T3DTextListView::kPageDownKey));
    window->Update();
    benchmark::DoNotOptimize(list->FirstSelectedCell());
  }
  window->Close();
  tb::ShutDownWindows();
  host::Uninstall();
}
BENCHMARK(BM_TextListEnd)->Arg(10000)->Arg(100000);

}  // namespace

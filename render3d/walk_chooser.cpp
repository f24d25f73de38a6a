/*
 * Lets the user pick a walk path and shows how long the walk would be. FillFromList copies the
 * names and handles of the drawing's walk paths into parallel arrays and selects the first row. A
 * click or a dialog event leads to UpdateInfo, which has the tool count the frames for the
 * selected path and writes frames and seconds into the window. The owner must set the window's
 * tool; without it the counts are not refreshed.
 */
#include "render3d/walk_chooser.h"

#include <cmath>
#include <cstring>

#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/exchange_dispatch.h"
#include "document/main_document.h"
#include "platform/framework/dialog.h"
#include "tools/tool_kinds.h"
#include "tools/walk_through.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/my_dial_view.h"

namespace {

constexpr fw::IDType kMainView = fw::MakeID("VW01");
constexpr fw::IDType kSpeed = fw::MakeID("StCl");
constexpr fw::IDType kCustomSpeed = fw::MakeID("StIn");
constexpr fw::IDType kSeconds = fw::MakeID("Time");
constexpr fw::IDType kFrames = fw::MakeID("NFra");
constexpr fw::IDType kRange = fw::MakeID("rfro");
constexpr fw::IDType kFrom = fw::MakeID("from");
constexpr fw::IDType kTo = fw::MakeID("to  ");
constexpr fw::IDType kOptions = fw::MakeID("Opti");
constexpr fw::IDType kList = fw::MakeID("TeLi");
constexpr fw::CommandNumber kCompressionCommand = 160;

// Gives null when the view is absent or of another class, so callers test the result.
TMyDialView* MainView(fw::TView& window) {
  return dynamic_cast<TMyDialView*>(window.FindSubviewById(kMainView));
}

}  // namespace

ORB_FW_DEFINE_CLASS(TWayTextListView, T3DTextListView)
ORB_FW_DEFINE_CLASS(TChoosePathWindow, T3DWindow)

void RegisterWalkChooserClasses() {
  TWayTextListView::ClassRecord();
  TChoosePathWindow::ClassRecord();
}

void TWayTextListView::OnCellClicked(const fw::GridCell& cell, std::int16_t clicks) {
  // The base handles the click first, so UpdateInfo reads the selection after it.
  T3DTextListView::OnCellClicked(cell, clicks);
  fw::TWindow* window = GetWindow();
  if (auto* chooser = dynamic_cast<TChoosePathWindow*>(window)) chooser->UpdateInfo();
  // A double click closes the dialog as its OK does.
  if (clicks == 2 && window) {
    if (fw::TDialogBehavior* dialog = fw::FindDialogBehavior(window))
      dialog->DismissDialog(fw::kOkItem, true);
  }
}

std::string TWayTextListView::ItemTextAt(std::int32_t item) const {
  if (item < 1 || item > count) return {};
  const std::uint8_t* n = names[item - 1];
  // Items count from 1 while the arrays start at 0. The length byte is capped at 31, since a slot
  // holds 32 bytes including that byte.
  return std::string(reinterpret_cast<const char*>(n + 1), std::min<std::size_t>(n[0], 31));
}

void TWayTextListView::FillFromList(TLayerG* list) {
  count = 0;
  if (list) {
    // The iteration state belongs to the list, so a loop the caller may have open on it is put
    // back afterwards.
    const TLayerG::IterationState saved = list->SaveIteration();
    list->ObjectListBeginIteration();
    tb::Handle element;
    while (list->ObjectListNext(&element)) {
      TTool* tool = element ? ToolOfElement(element) : nullptr;
      if (!tool || tool->commandNumber != kWalkThroughCommand) continue;
      if (count >= kMaxListedPaths) continue;  // further paths are left out
      std::memcpy(names[count], ElementHeader(element)->name, 32);
      paths[count] = element;
      ++count;
    }
    list->RestoreIteration(saved);
  }
  // Old rows go before new ones are inserted, so refilling doesn't leave earlier entries behind.
  if (GetNumberOfRows() > 0) DelRowsAt(1, GetNumberOfRows());
  if (count > 0) {
    InsertRowsBefore(1, count);
    SelectCell(fw::GridCell{1, 1}, false, true);
  }
  ForceRedraw();
}

tb::Handle TWayTextListView::SelectedPath() const {
  if (CountSelected() < 1) return tb::kNoHandle;
  const std::int32_t item = FirstSelectedCell().v;
  if (item < 1 || item > count) return tb::kNoHandle;
  return paths[item - 1];
}

void TChoosePathWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                       const tb::EventRecord* event) {
  T3DWindow::RespondToEvent(eventNumber, source, event);
  if (IsSkippedDialogEvent(eventNumber)) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  TMyDialView* main = MainView(*this);
  if (view && main) {
    const fw::IDType id = view->GetIdentifier();
    if (id == kOptions) {
      // The drawing whose walk is chosen runs the compression settings; the
      // modal window's own next handler need not lead to it.
      TMainDocument* document =
          tool && tool->toolHandler ? tool->toolHandler->document : nullptr;
      if (document)
        document->RunMenuCommand(kCompressionCommand);
      else if (fw::TEventHandler* owner = GetNextHandler())
        owner->RunMenuCommand(kCompressionCommand);
    } else if (id == kFrom || id == kTo) {
      // Touching either end of the range turns the range on, and UpdateInfo then enables both
      // fields.
      main->SetCheckById(kRange, true);
    }
  }
  if (IsShownOnScreen()) UpdateInfo();
}

void TChoosePathWindow::UpdateInfo() {
  TMyDialView* main = MainView(*this);
  if (!main) return;
  auto* list = dynamic_cast<TWayTextListView*>(FindSubviewById(kList));
  const tb::Handle path = list ? list->SelectedPath() : tb::kNoHandle;
  const std::int16_t speed = main->GetRadioIndexById(kSpeed);
  if (path && tool) {
    // The choice is tried on the tool and taken back: the owner stores the
    // final one only when the dialog is confirmed.
    const WalkMovieSettings kept = tool->movie;
    tool->movie.speedChoice = speed;
    // The entered number is divided by 3 before it is stored as fixed point: 6 becomes 2.0.
    tool->movie.customSpeed = RealToFixed(main->GetFormatRealById(kCustomSpeed) / 3.0);
    tool->ComputeFrames(path);
    tool->movie = kept;
    const std::int32_t n = tool->frameCount;
    tool->FreeFrames();
    // The movie plays at the rate the frames were counted for: the seconds
    // are the frames at that rate, to the nearest whole second.
    const double rate = FixedToReal(kept.frameRate);
    // With 100 frames at 15 a second this gives 6.67, shown as 7; a rate of 0 shows 0 and avoids
    // the division.
    main->SetNumberById(kSeconds, rate > 0 ? static_cast<std::int32_t>(std::lround(n / rate)) : 0);
    main->SetNumberById(kFrames, n);
  }
  // Speed choice 4 is the one that leaves the custom speed field enabled.
  main->SetDimmedById(kCustomSpeed, speed != 4);
  const bool range = main->GetCheckById(kRange);
  main->SetDimmedById(kFrom, !range);
  main->SetDimmedById(kTo, !range);
}

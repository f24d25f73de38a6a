/*
 * Shows the 2D elements of all the document's spaces in one numbered list and previews the chosen
 * one, which becomes the document's sweep section. Item numbers run from 1 across the spaces in
 * order, and NthSpaceElement turns them back into elements. A choice in the list sends
 * kSectionChosenEvent to the window, which redraws the preview, and SetSectionName records the
 * choice in the document. UpdateSectionsList fits the rows to the elements after changes and
 * chooses again by number. The preview reads the list's selection, not the recorded name.
 */
#include "views/windows/sweep_sections.h"

#include "views/windows/align_window.h"
#include "views/windows/selection_window.h"

#include <algorithm>

#include "core/app_globals.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/floating_windows.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/text_drawing.h"

ORB_FW_DEFINE_CLASS(TSweppSectionsTextLView, T3DTextListView)
ORB_FW_DEFINE_CLASS(TSweppDrawSectionView, TDrawElementInView)
ORB_FW_DEFINE_CLASS(TSweppSectionsFWindow, T3DFloatWindow)

namespace {

constexpr fw::IDType kListId = fw::MakeID("TeLi");
constexpr fw::IDType kPreviewId = fw::MakeID("Draw");

// The one open window, or null; set by ShowSweepSectionsWindow and cleared by Close and the
// destructor.
TSweppSectionsFWindow* gSweepWindow = nullptr;

TMainDocument* CurrentDocument() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

// Walks up the superviews, since the list and the preview may be nested at any depth. Gives null
// for a view that is not inside such a window.
TSweppSectionsFWindow* WindowOf(const fw::TView* view) {
  for (fw::TView* v = view ? view->GetSuperView() : nullptr; v; v = v->GetSuperView())
    if (auto* w = dynamic_cast<TSweppSectionsFWindow*>(v)) return w;
  return nullptr;
}

// Calls the window's handler directly with no event record, so a handler of kSectionChosenEvent
// must not use the event pointer.
void TellWindow(TSweppSectionsTextLView& list) {
  if (TSweppSectionsFWindow* window = WindowOf(&list))
    window->RespondToEvent(kSectionChosenEvent, &list, nullptr);
}

// Records the section by name when the element has one, otherwise by handle. Both fields are
// cleared first, so at most one is set afterwards; item 0 or an item with no element leaves both
// empty.
void SetSectionName(TMainDocument& document, std::int32_t item) {
  document.sweepSectionName = tb::Str31();
  document.sweepSectionElement = tb::kNoHandle;
  if (item == 0) return;
  if (tb::Handle element = NthSpaceElement(document, item)) {
    const ElementRecord* e = ElementHeader(element);
    const std::size_t n = std::min<std::size_t>(e->name[0], 31);
    document.sweepSectionName =
        tb::Str31(std::string_view(reinterpret_cast<const char*>(e->name + 1), n));
    // An element without a name is remembered itself.
    if (n == 0) document.sweepSectionElement = element;
  }
}

}  // namespace

// Must count the same lists as NthSpaceElement walks, because the list takes its number of rows
// from here.
std::int32_t SpaceElementCount(TMainDocument& document) {
  std::int32_t n = 0;
  for (TLayerHandler* space : document.spaces)
    if (space && space->list2D) n += space->list2D->ElementCount();
  return n;
}

// Subtracts each space's count until the number falls inside one. With 3 elements in the first
// space and 4 in the second, n = 5 becomes 2 and reads index 1 of the second list, whose indexes
// start at 0. Numbers below 1 or past the end give no handle.
tb::Handle NthSpaceElement(TMainDocument& document, std::int32_t n) {
  if (n < 1) return tb::kNoHandle;
  for (TLayerHandler* space : document.spaces) {
    if (!space || !space->list2D) continue;
    const std::int32_t count = space->list2D->ElementCount();
    if (n <= count) {
      tb::Handle h;
      space->list2D->ObjectListGetAt(n - 1, &h);
      return h;
    }
    n -= count;
  }
  return tb::kNoHandle;
}

// ---- The list -----------------------------------------------------------------------------

std::string TSweppSectionsTextLView::ItemTextAt(std::int32_t item) const {
  TMainDocument* document = CurrentDocument();
  tb::Handle element = document ? NthSpaceElement(*document, item) : tb::kNoHandle;
  if (!element) return {};
  const ElementRecord* e = ElementHeader(element);
  std::string name(reinterpret_cast<const char*>(e->name + 1),
                   std::min<std::size_t>(e->name[0], 31));
  if (!name.empty()) return name;
  // An element without a name is shown by its kind and its item number.
  tb::Str32 kind;
  if (const TTool* tool = ToolOfElement(element)) tool->GetToolName(kind);
  return (kind.Empty() ? std::string("Element") : kind.Str()) + " " + std::to_string(item);
}

void TSweppSectionsTextLView::OnCellClicked(const fw::GridCell& cell, std::int16_t clicks) {
  T3DTextListView::OnCellClicked(cell, clicks);
  TellWindow(*this);
  if (TMainDocument* document = CurrentDocument()) {
    // A click on a cell without an element leaves the recorded section unchanged, whereas
    // SelectItem clears it for such an item.
    if (NthSpaceElement(*document, cell.v)) SetSectionName(*document, cell.v);
  }
}

// Selects from code with the same effects as a click: the window is told and the section recorded.
// An item outside the rows, such as 0, removes the selection.
void TSweppSectionsTextLView::SelectItem(std::int32_t item, bool redraw) {
  if (item >= 1 && item <= GetNumberOfRows()) {
    SelectCell(fw::GridCell{item, 1}, false, redraw);
  } else {
    SelectNone(redraw);
  }
  TellWindow(*this);
  if (TMainDocument* document = CurrentDocument()) SetSectionName(*document, item);
}

// Adds or removes rows at the end only, then selects again by number. The choice therefore follows
// the position, not the element, and SelectItem records whatever element now stands there.
void UpdateSectionsList(TSweppSectionsTextLView& list) {
  TMainDocument* document = CurrentDocument();
  if (document) {
    // The chosen item number is taken before the rows go, so that a
    // deleted last item hands the choice to the new last one.
    const std::int32_t s = list.CountSelected() > 0 ? list.FirstSelectedCell().v : 0;
    const std::int32_t n = SpaceElementCount(*document);
    const std::int32_t have = list.GetNumberOfRows();
    if (n > have) list.InsertRowsBefore(have + 1, n - have);
    // With 5 rows, item 5 chosen and one element deleted, n is 4: row 5 goes and min(5, 4) chooses
    // item 4. With nothing chosen before, item 1 is taken.
    if (n < have) list.DelRowsAt(n + 1, have - n);
    const std::int32_t rows = list.GetNumberOfRows();
    if (rows > 0) list.SelectItem(s == 0 ? 1 : std::min(s, rows), true);
  } else if (list.GetNumberOfRows() > 0) {
    list.DelRowsAt(1, list.GetNumberOfRows());
  }
  // Needed even when the number of rows is the same, since names or the order of elements may have
  // changed.
  list.ForceRedraw();
}

void RefreshSweepSectionsWindow(TSweppSectionsFWindow& window) {
  if (window.list) UpdateSectionsList(*window.list);
  // An emptied list selects nothing and so sends no event; this redraw covers that case.
  if (window.preview) window.preview->ForceRedraw();
}

// ---- The preview --------------------------------------------------------------------------

tb::Handle TSweppDrawSectionView::ElementToShow(std::int16_t* kind) {
  if (kind) *kind = 2;
  TMainDocument* document = CurrentDocument();
  TSweppSectionsFWindow* window = WindowOf(this);
  if (!document || !window || !window->list || window->list->CountSelected() == 0)
    return tb::kNoHandle;
  tb::Handle element = NthSpaceElement(*document, window->list->FirstSelectedCell().v);
  if (!element) return tb::kNoHandle;
  TTool* tool = ToolOfElement(element);
  if (!tool) return tb::kNoHandle;
  tb::Handle copy = element;
  tool->DuplicateElement(&copy);
  // DuplicateElement replaces the handle in place; an unchanged handle means that no copy was
  // made, and the original must not be passed off as one.
  return copy == element ? tb::kNoHandle : copy;
}

std::string TSweppDrawSectionView::HintText() const {
  TMainDocument* document = CurrentDocument();
  if (document && SpaceElementCount(*document) > 0) return {};
  return kSweepSectionsHint;
}

void TSweppDrawSectionView::Draw(const fw::VRect& area) {
  TDrawElementInView::Draw(area);
  const std::string hint = HintText();
  if (hint.empty()) return;
  // The hint, broken into lines at spaces to fit the view.
  tb::FontInfo info{};
  tb::GetFontInfo(&info);
  const fw::VRect extent = GetExtent();
  // Leaves 4 pixels on each side, and never goes below 40 so that a very narrow view still gets
  // usable lines.
  const std::int32_t width = std::max<std::int32_t>(extent.right - extent.left - 8, 40);
  const std::int32_t lineHeight = info.ascent + info.descent + info.leading;
  // Text is drawn from its baseline, so the first line starts one ascent below the top margin.
  std::int32_t v = extent.top + 4 + info.ascent;
  std::string line;
  auto flush = [&] {
    tb::MoveTo(std::int16_t(extent.left + 4), std::int16_t(v));
    tb::DrawString(tb::Str255(line));
    v += lineHeight;
    line.clear();
  };
  std::size_t at = 0;
  while (at < hint.size()) {
    // For the last word find returns npos, and min turns that into the end of the text. For "ab
    // cd" the words end at 2 and 5, and at becomes 6, which ends the loop.
    const std::size_t end = std::min(hint.find(' ', at), hint.size());
    const std::string word = hint.substr(at, end - at);
    const std::string wider = line.empty() ? word : line + " " + word;
    // The line is drawn before a word that would make it too wide. A single word wider than the
    // view is not broken, because an empty line is never flushed.
    if (!line.empty() && tb::StringWidth(tb::Str255(wider)) > width) flush();
    line = line.empty() ? word : line + " " + word;
    at = end + 1;
  }
  if (!line.empty()) flush();
}

// ---- The window ---------------------------------------------------------------------------

TSweppSectionsFWindow::~TSweppSectionsFWindow() {
  if (gSweepWindow == this) gSweepWindow = nullptr;
}

// Both views are looked up before the list is filled: filling it selects an item, which calls
// RespondToEvent on this window, and that needs preview. Opening the window on a drawing with 2D
// elements thus already records a section.
void TSweppSectionsFWindow::DoPostCreate() {
  T3DFloatWindow::DoPostCreate();
  list = dynamic_cast<TSweppSectionsTextLView*>(FindSubviewById(kListId));
  preview = dynamic_cast<TSweppDrawSectionView*>(FindSubviewById(kPreviewId));
  if (list) UpdateSectionsList(*list);
}

void TSweppSectionsFWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                           const tb::EventRecord* event) {
  T3DFloatWindow::RespondToEvent(eventNumber, source, event);
  if (preview && eventNumber == kSectionChosenEvent) preview->ForceRedraw();
}

void TSweppSectionsFWindow::PrepareMenus() {
  T3DFloatWindow::PrepareMenus();
  ReturnTargetToDocument();
}

void TSweppSectionsFWindow::Close() {
  // Cleared before the base class closes the window, so that RefreshSweepSections does not reach a
  // window on its way out.
  if (gSweepWindow == this) gSweepWindow = nullptr;
  T3DFloatWindow::Close();
}

TSweppSectionsFWindow* GetSweepSectionsWindow() { return gSweepWindow; }

TSweppSectionsFWindow* ShowSweepSectionsWindow() {
  if (gSweepWindow) {
    gSweepWindow->Select();
    return gSweepWindow;
  }
  fw::TWindow* window = fw::NewWindowFromTemplate(kSweepSectionsViewId);
  gSweepWindow = dynamic_cast<TSweppSectionsFWindow*>(window);
  if (!gSweepWindow) {
    // A window of the wrong class is freed before the failure is raised. Open is called without
    // another test, so Failure must not return.
    if (window) window->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "view 2991");
  }
  gSweepWindow->Open();
  return gSweepWindow;
}

// The mark is cleared only after a refresh has been done. While no window is open it stays set,
// and the next call with an open window acts on it.
void RefreshSweepSections() {
  RefreshMarks& marks = DocumentRefreshMarks();
  if (!gSweepWindow || !marks.sweepSections) return;
  RefreshSweepSectionsWindow(*gSweepWindow);
  marks.sweepSections = false;
}

// Calls ClassRecord for the classes of these windows and installs the procs through which other
// code opens them. The ClassRecord results are dropped, as the calls are made for their effect.
void SelectionWindowsUnitInit() {
  (void)TSelectFeedBackView::ClassRecord();
  (void)TSelectionFloatWindow::ClassRecord();
  (void)TSpelMenuControl::ClassRecord();
  (void)TESToolsMC::ClassRecord();
  (void)TAlignFloatWindow::ClassRecord();
  (void)TSweppSectionsTextLView::ClassRecord();
  (void)TSweppDrawSectionView::ClassRecord();
  (void)TSweppSectionsFWindow::ClassRecord();
  // The document argument is ignored; the windows work on the front document. The lambdas capture
  // nothing, so they hold no pointer that could go stale.
  SetShowSweepSectionsProc([](TMainDocument&) { ShowSweepSectionsWindow(); });
  SetShowSelectionProc([](TMainDocument&) { ShowSelectionWindow(); });
  // Only reports whether the window is open and does not create it.
  SetSelectionWindowExistsProc([] { return GetSelectionWindow() != nullptr; });
}

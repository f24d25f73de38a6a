/*
 * Keeps a floating window in step with the external references of the active drawing. Rows are
 * plain numbers that are turned into elements through ReferenceAt each time they are needed, so
 * the views hold no references of their own. A change of selection passes through ReplaceSelection
 * to the status, path, preview and pop-up, and a pop-up item sends the chosen rows back to the
 * drawing as a command. Rebuilds are requested through the shared XRefListUpdateState and carried
 * out by UpdateXRefSubscriberList, while XRefIdleCheck refreshes the status column. Functions
 * outside the window reach it through XRefSubscriberWindow, which is null during an event step of
 * the re-check.
 */
#include "views/windows/xref_window.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "core/app_globals.h"
#include "document/document_commands.h"
#include "document/element_list.h"
#include "document/main_document.h"
#include "document/symbol_library.h"
#include "document/vrel_command.h"
#include "document/xref_edits.h"
#include "document/xref_record.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/dialog.h"
#include "platform/framework/object.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"
#include "tools/xref_commands.h"
#include "tools/xref_tools.h"
#include "ui/draw_state.h"
#include "views/windows/add_xref_dialog.h"

namespace {

// The views find each other by these identifiers. A lookup that finds no view, or one of another
// class, leaves a null pointer, which the users test before each use.
constexpr fw::IDType kListId = fw::MakeID("TeLi");
constexpr fw::IDType kGridId = fw::MakeID("LiSt");
constexpr fw::IDType kPathId = fw::MakeID("Path");
constexpr fw::IDType kDrawId = fw::MakeID("Draw");
constexpr fw::IDType kStatusId = fw::MakeID("Stat");
constexpr fw::IDType kPopupId = fw::MakeID("BrPo");

XRefEventStep gEventStep = nullptr;

// Null when there is no front document or when it is of another class.
TMainDocument* ActiveDocument() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

// Rows count from 1. A row number is a position in the current space, so it names another element
// once references are added, removed or the space changes.
tb::Handle ReferenceAt(std::int32_t row) {
  TMainDocument* d = ActiveDocument();
  return d ? NthElementInCurrentSpace(*d, row, nullptr) : tb::kNoHandle;
}

std::string StatusText(std::int16_t status) {
  tb::Str255 text;
  // String lists count from 1 and statuses from 0, so status 2 reads string 3.
  tb::GetIndString(text, kXRefStatusStrings, std::int16_t(status + 1));
  return text.Str();
}

// The source's folder path followed by its name; empty without one.
std::string SourcePathText(tb::Handle reference) {
  TMainDocument* d = ActiveDocument();
  if (!reference || !d) return {};
  const std::unique_ptr<fw::TFile> file = MakeXRefSourceFile(reference, d);
  if (file && file->HasSpecification()) return file->GetPath().string();
  const XRefElementRecord* r = XRefRecord(reference);
  // Without a usable file specification the name stored in the record is given alone. It is a
  // length byte followed by characters, of which at most 63 are taken whatever the byte says.
  return r ? std::string(reinterpret_cast<const char*>(r->source.fileName + 1),
                         std::min<std::size_t>(r->source.fileName[0], 63))
           : std::string();
}

fw::TWindow* WindowOf(fw::TView* view) { return view ? view->GetWindow() : nullptr; }

}  // namespace

// The step in force before is returned, so that a caller can put it back afterwards.
XRefEventStep SetXRefEventStep(XRefEventStep step) { return std::exchange(gEventStep, step); }

// Returned by reference because the constructor, the destructor and RecheckXRefStatusGrid assign
// through it.
TXRefSubscriFloatWindow*& XRefSubscriberWindow() {
  static TXRefSubscriFloatWindow* window = nullptr;
  return window;
}

// ---- The window -------------------------------------------------------------------------

ORB_FW_DEFINE_CLASS(TXRefSubscriFloatWindow, T3DFloatWindow)

TXRefSubscriFloatWindow::TXRefSubscriFloatWindow() { XRefSubscriberWindow() = this; }

TXRefSubscriFloatWindow::~TXRefSubscriFloatWindow() {
  // Cleared only when it still names this window. During an event step of the re-check the pointer
  // is null already, and a different window registered here must keep its entry.
  if (XRefSubscriberWindow() == this) XRefSubscriberWindow() = nullptr;
}

void TXRefSubscriFloatWindow::DoPostCreate() {
  T3DFloatWindow::DoPostCreate();
  list = dynamic_cast<TXRefSubscriTextListView*>(FindSubviewById(kListId));
  grid = dynamic_cast<TXRefStatusGridView*>(FindSubviewById(kGridId));
  path = dynamic_cast<fw::TStaticText*>(FindSubviewById(kPathId));
  preview = dynamic_cast<TXRefDrawSubscriView*>(FindSubviewById(kDrawId));
  // State 1 asks for a full rebuild, which the last call here carries out at once and sets back to
  // 0. The subviews must be found before it, since the update skips those that are null.
  XRefListUpdateState() = 1;
  UpdateSubscriberPopup(*this);
  UpdateXRefSubscriberList(*this);
}

namespace {

// An edit of the references window run as one of the drawing's commands,
// numbered as its twin of the Edit menu: it records into the drawing's undo
// file like the drawing's own edits, so that Edit > Undo takes it back, and
// an earlier command is no longer undone from a record this edit wrote.
class TXRefListCommand : public TVrelCommand {
 public:
  explicit TXRefListCommand(std::function<void()> edit) : edit_(std::move(edit)) {}
  void Dispatch() override { edit_(); }

 private:
  std::function<void()> edit_;
};

void PostListEdit(TMainDocument* d, std::int16_t twin, std::function<void()> edit) {
  // Without a drawing the edit is dropped and no command is made.
  if (!d) return;
  PostVrelCommand(new TXRefListCommand(std::move(edit)), *d, twin);
}

}  // namespace

void TXRefSubscriFloatWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                             const tb::EventRecord* event) {
  T3DFloatWindow::RespondToEvent(eventNumber, source, event);
  // The base class has handled the event by now; events 24 to 27 stop here and cannot start a
  // command of the pop-up.
  if (eventNumber >= 24 && eventNumber <= 27) return;
  auto* popup = dynamic_cast<fw::TPopup*>(source);
  if (!popup || popup->GetIdentifier() != kPopupId) return;
  const std::int16_t item = popup->GetCurrentItem();
  TMainDocument* d = ActiveDocument();
  // Subscribing needs no chosen row, so it is handled before the list is looked at.
  if (item == kXRefSubscribeItem) {
    if (d) PostAuxiliarCommand(*d, kSubscribeCommand);
    return;
  }
  if (!list) return;
  // The rows are read now and captured by value, so a change of selection between posting and
  // dispatch does not alter the set that the edit works on.
  const std::vector<std::int32_t> chosen = list->ChosenRows();
  switch (item) {
    case kXRefUpdateItem:
      PostListEdit(d, kUpdateXRefsCommand, [d, chosen] { UpdateChangedXRefs(d, chosen); });
      break;
    case kXRefBindItem:
      PostListEdit(d, kBindXRefsCommand, [d, chosen] { BindXRefs(d, chosen); });
      break;
    case kXRefRemoveItem:
      PostListEdit(d, kDeleteXRefsCommand, [d, chosen] { RemoveXRefs(d, chosen); });
      break;
    case kXRefChangeSourceItem:
      PostListEdit(d, kReplaceXRefSourceCommand, [d, chosen] { ChangeXRefSource(d, chosen); });
      break;
    case kXRefScaleItem:
      PostListEdit(d, kXRefScaleCommand, [d, chosen] { ScaleXRefs(d, chosen); });
      break;
    // Selecting runs at once, while the edits above are posted as commands.
    case kXRefSelectItem:
      SelectXRefsInDrawing(d, chosen);
      break;
    default:
      break;
  }
}

void TXRefSubscriFloatWindow::PrepareMenus() {
  UpdateSubscriberPopup(*this);
  T3DFloatWindow::PrepareMenus();
}

void UpdateSubscriberPopup(TXRefSubscriFloatWindow& window) {
  auto* popup = dynamic_cast<fw::TPopup*>(window.FindSubviewById(kPopupId));
  if (!popup || !window.list) return;
  const bool chosen = window.list->CountSelected() > 0;
  // These items work on chosen rows and are disabled when there are none. Subscribing is left out
  // of the loop because it works without a selection.
  for (std::int16_t item : {kXRefUpdateItem, kXRefBindItem, kXRefRemoveItem, kXRefChangeSourceItem,
                            kXRefScaleItem, kXRefSelectItem})
    popup->EnableItem(item, chosen);
  popup->ForceRedraw();
}

void UpdateXRefSubscriberList(TXRefSubscriFloatWindow& window) {
  // Held by reference, so setting it to 0 below ends the request for everyone. A request raised
  // while a rebuild is running is cleared along with it.
  std::int16_t& state = XRefListUpdateState();
  if (state == 2) {
    if (window.list) window.list->ForceRedraw();
    state = 0;
  } else if (state == 1) {
    TMainDocument* d = ActiveDocument();
    const std::int32_t n = d ? CountMatchingElements(*d) : 0;
    // The list comes before the path text, because setting its count may move the selection, and
    // the path is read from the first row chosen after that.
    if (window.list) SetSubscriberListCount(*window.list, n);
    if (window.grid) SetGridRowCount(*window.grid, n);
    if (window.preview) window.preview->ForceRedraw();
    if (window.path) {
      const std::vector<std::int32_t> chosen =
          window.list ? window.list->ChosenRows() : std::vector<std::int32_t>{};
      window.path->SetText(chosen.empty() ? std::string() : SourcePathText(ReferenceAt(chosen[0])),
                           true);
    }
    UpdateSubscriberPopup(window);
    state = 0;
  }
}

void XRefIdleCheck(TXRefSubscriFloatWindow& window) {
  const std::uint32_t now = tb::TickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it is
  // 32. With a last check at 1000, a call at 1300 returns and one at 1301 goes on.
  if (window.lastCheck != 0 && now - window.lastCheck < kXRefIdleTicks) return;
  // The first call only starts the clock; the statuses are looked at again from the second
  // interval on.
  const bool checkNow = window.lastCheck != 0;
  // 0 stands for "none yet": a clock at 0 is noted as 1.
  window.lastCheck = now != 0 ? now : 1;
  // This stays the last statement: an event run inside the re-check may close the window, after
  // which nothing here may read it.
  if (checkNow && window.grid) RecheckXRefStatusGrid(*window.grid);
}

TXRefSubscriFloatWindow* ShowXRefSubscriberFloatWindow() {
  // There is one window at a time, so an existing one is brought forward instead of making
  // another.
  if (TXRefSubscriFloatWindow* window = XRefSubscriberWindow()) {
    window->Select();
    return window;
  }
  fw::TWindow* made = fw::NewWindowFromTemplate(kXRefSubscriberView);
  auto* window = dynamic_cast<TXRefSubscriFloatWindow*>(made);
  if (!window) {
    // A window of the wrong class is freed before the failure is raised, as Failure does not come
    // back here to do it.
    if (made) made->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "view 1020");
  }
  window->Open();
  window->ReturnTargetToDocument();
  return window;
}

// ---- The list ---------------------------------------------------------------------------

ORB_FW_DEFINE_CLASS(TXRefSubscriTextListView, T3DTextListView)

void TXRefSubscriTextListView::DoPostCreate() {
  T3DTextListView::DoPostCreate();
  fw::TWindow* window = WindowOf(this);
  // Without a window the pointers stay null, and ReplaceSelection then leaves out those views.
  if (!window) return;
  preview = dynamic_cast<TXRefDrawSubscriView*>(window->FindSubviewById(kDrawId));
  status = dynamic_cast<fw::TStaticText*>(window->FindSubviewById(kStatusId));
  path = dynamic_cast<fw::TStaticText*>(window->FindSubviewById(kPathId));
  rowHeight = GetRowHeight();
}

std::string TXRefSubscriTextListView::ItemTextAt(std::int32_t item) const {
  const tb::Handle r = ReferenceAt(item);
  const ElementRecord* e = ElementHeader(r);
  // Noted as a side effect for PaintCell, which frames the row when the element is selected in the
  // drawing. It is set before the early return, so a row without an element clears it.
  paintedSelected = e && e->selected ? 1 : 0;
  if (!e) return {};
  return std::string(reinterpret_cast<const char*>(e->name + 1),
                     std::min<std::size_t>(e->name[0], 31));
}

std::vector<std::int32_t> TXRefSubscriTextListView::ChosenRows() const {
  std::vector<std::int32_t> rows;
  // A row with several chosen cells would be listed once per cell, so the numbers are sorted and
  // the repeats dropped: rows 3, 1, 3 become 1, 3. Callers rely on this order when they take the
  // front as the first row and the back as the last.
  for (const fw::GridCell& c : GetSelection()) rows.push_back(c.v);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void TXRefSubscriTextListView::ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) {
  // The base class stores the new selection first, because ChosenRows and the pop-up update read
  // it from there.
  T3DTextListView::ReplaceSelection(cells, redraw);
  const std::vector<std::int32_t> chosen = ChosenRows();
  // Only the first chosen row feeds the texts. With no row, or a row without a reference, both are
  // set empty so that nothing of the former choice remains.
  const tb::Handle r = chosen.empty() ? tb::kNoHandle : ReferenceAt(chosen.front());
  std::string statusText, pathText;
  if (r) {
    TMainDocument* d = ActiveDocument();
    statusText = StatusText(std::int16_t(CheckXRefSource(r, nullptr, d)));
    pathText = SourcePathText(r);
  }
  if (status) status->SetText(statusText, true);
  if (path) path->SetText(pathText, true);
  if (preview && preview->IsShown()) preview->ForceRedraw();
  if (auto* window = dynamic_cast<TXRefSubscriFloatWindow*>(WindowOf(this)))
    UpdateSubscriberPopup(*window);
}

void TXRefSubscriTextListView::PaintCell(const fw::GridCell& cell, const fw::VRect& rect,
                                         bool selected) {
  // After the text is drawn, ItemTextAt is called once more for its side effect alone, so that
  // paintedSelected belongs to this cell.
  T3DTextListView::PaintCell(cell, rect, selected);
  (void)ItemTextAt(cell.v);
  if (!paintedSelected) return;
  // A reference selected in the drawing is framed.
  SaveDrawState guard;
  tb::Rect r = ViewToQDRect(rect);
  const fw::VPoint inset = GetCellInset();
  // Negative amounts enlarge the rectangle by half the cell inset on each side: an inset of 6
  // moves the edge out by 3.
  tb::InsetRect(&r, std::int16_t(-inset.h / 2), std::int16_t(-inset.v / 2));
  tb::PenSize(2, 2);
  const tb::RGBColor grey{0xAAAA, 0xAAAA, 0xAAAA};
  tb::RGBForeColor(&grey);
  tb::FrameRect(&r);
}

// ---- The preview ------------------------------------------------------------------------

ORB_FW_DEFINE_CLASS(TXRefDrawSubscriView, TDrawElementInView)

void TXRefDrawSubscriView::DoPostCreate() {
  TDrawElementInView::DoPostCreate();
  if (fw::TWindow* window = WindowOf(this))
    list = dynamic_cast<TXRefSubscriTextListView*>(window->FindSubviewById(kListId));
}

tb::Handle TXRefDrawSubscriView::ElementToShow(std::int16_t* kind) {
  if (kind) *kind = 2;
  if (!list) return tb::kNoHandle;
  const std::vector<std::int32_t> chosen = list->ChosenRows();
  tb::Handle r = chosen.empty() ? tb::kNoHandle : ReferenceAt(chosen.front());
  TTool* tool = ToolOfElement(r);
  if (!tool) return tb::kNoHandle;
  // The handle is passed by address so that the copy takes its place; the preview gets the
  // duplicate and not the drawing's own element.
  tool->DuplicateElement(&r);
  return r;
}

void TXRefDrawSubscriView::Draw(const fw::VRect& area) {
  // Drawing the copy must not ask the lists for another update.
  const std::int16_t state = XRefListUpdateState();
  TDrawElementInView::Draw(area);
  // The saved value is put back, not 0, so a request that was pending before the drawing is kept.
  XRefListUpdateState() = state;
}

// ---- The status column ------------------------------------------------------------------

using fw::TGridView;
ORB_FW_DEFINE_CLASS(TXRefStatusGridView, TGridView)

void TXRefStatusGridView::DoPostCreate() {
  fw::TGridView::DoPostCreate();
  rowHeight = GetRowHeight();
}

void DrawXRefStatusPicture(std::int16_t status, const tb::Rect& rect) {
  // A disc in the status colour: red missing, amber changed, green current.
  static const tb::RGBColor colours[3] = {
      {0xD000, 0x1000, 0x1000}, {0xF000, 0xA000, 0x0000}, {0x1000, 0xA000, 0x2000}};
  // The disc takes the shorter side less 4. A cell 16 high and 20 wide at the origin gives a side
  // of 12, placed 2 from the top and 4 from the left.
  const std::int16_t side =
      std::int16_t(std::min(rect.bottom - rect.top, rect.right - rect.left) - 4);
  // Cells of 4 or less in either direction have no room for a disc.
  if (side <= 0) return;
  const std::int16_t v = std::int16_t((rect.top + rect.bottom - side) / 2);
  const std::int16_t h = std::int16_t((rect.left + rect.right - side) / 2);
  const tb::Rect disc{v, h, std::int16_t(v + side), std::int16_t(h + side)};
  // A status outside 0 to 2 takes the nearest colour, which keeps the index inside the table.
  tb::RGBForeColor(&colours[std::clamp<std::int16_t>(status, 0, 2)]);
  tb::PaintOval(&disc);
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::FrameOval(&disc);
}

void TXRefStatusGridView::PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool) {
  const tb::Handle r = ReferenceAt(cell.v);
  SaveDrawState guard;
  const tb::Rect q = ViewToQDRect(rect);
  // Erased before the test for a reference, so that a row without one shows no old disc.
  tb::EraseRect(&q);
  if (!r) return;
  std::int16_t previous = 0;
  // Painting also stores the status found, so a later re-check compares with what was last
  // painted.
  DrawXRefStatusPicture(XRefStatusOf(*this, r, &previous), q);
}

// The source's date is compared for equality, so an earlier date counts as changed just as a later
// one does. With 500 stored, a source date of 500 is up to date, 499 is changed and 0 is missing.
std::int16_t XRefStatusOf(TXRefStatusGridView& grid, tb::Handle reference, std::int16_t* previous) {
  TTool* tool = ToolOfElement(reference);
  XRefElementRecord* r = XRefRecord(reference);
  // *previous is left untouched here, which is why the callers start it at 0, the value returned.
  if (!tool || !tool->IsXRefSubscriber(reference) || !r) return 0;
  TMainDocument* d = ActiveDocument();
  const std::unique_ptr<fw::TFile> file = MakeXRefSourceFile(reference, d);
  const std::filesystem::path source =
      file && file->HasSpecification() ? file->GetPath() : std::filesystem::path();
  const std::uint32_t now = tb::TickCount();
  std::uint32_t date = 0;
  // The cache holds one source, so neighbouring rows with the same source share a lookup. An empty
  // path never matches. The tick is renewed on every call that gets this far, so the 180 ticks run
  // from the last use.
  if (!source.empty() && source == grid.cachedSource &&
      now - grid.cachedTick < kXRefGridCacheTicks) {
    date = grid.cachedDate;
  } else {
    ++grid.lookups;
    date = file ? XRefSourceDate(*file) : 0;
  }
  // A date of 0 is passed as "look it up": the missing source is known.
  const std::int16_t status =
      date == 0 ? std::int16_t(kXRefMissing)
                : std::int16_t(date == r->source.modificationDate ? kXRefUpToDate : kXRefChanged);
  grid.cachedSource = source;
  grid.cachedDate = date;
  grid.cachedTick = now;
  // Fetched again because the block behind the handle may have moved during the file calls, which
  // would leave the earlier pointer stale.
  r = XRefRecord(reference);
  if (previous) *previous = std::int16_t(r->source.definition);
  // The new status replaces the stored one, so a change shows in *previous only on the call that
  // finds it.
  r->source.definition = std::uint32_t(status);
  return status;
}

void RecheckXRefStatusGrid(TXRefStatusGridView& grid) {
  // The liveness tokens: the window and the document the re-check began
  // with. An event handled between rows may close either.
  TXRefSubscriFloatWindow* window = XRefSubscriberWindow();
  const tb::ObjectId windowId = window ? window->GetObjectId() : tb::kNoObject;
  TMainDocument* d = ActiveDocument();
  const tb::ObjectId documentId = d ? d->GetObjectId() : tb::kNoObject;
  // The identifiers are resolved before the old pointers are trusted, and the pointers are only
  // compared, never followed. With no window at the start this is false at once; with no document
  // it holds while there still is none.
  auto alive = [&] {
    return windowId != tb::kNoObject &&
           fw::ResolveObjectId<TXRefSubscriFloatWindow>(windowId) == window &&
           XRefSubscriberWindow() == window && ActiveDocument() == d &&
           (!d || fw::ResolveObjectId<TMainDocument>(documentId) == d);
  };
  const fw::VRect visible = grid.GetVisibleRect();
  const std::int32_t rows = grid.GetNumberOfRows();
  for (std::int32_t n = 1; n <= rows; ++n) {
    if (!alive()) return;
    const fw::VRect cell = grid.GetCellRect(fw::GridCell{n, 1});
    // A row that only touches the edge is skipped: with 100 to 200 visible, a row from 80 to 100
    // is passed over and one from 90 to 110 is checked.
    if (cell.bottom <= visible.top || cell.top >= visible.bottom) continue;
    const tb::Handle r = ReferenceAt(n);
    std::int16_t previous = 0;
    const std::int16_t status = XRefStatusOf(grid, r, &previous);
    // Only rows whose status differs are repainted, so an idle check without changes draws
    // nothing.
    if (r && previous != status) grid.InvalidateVRect(cell);
    // One pending event, with no nested idle check or list update.
    if (gEventStep) {
      // While the pointer is null, code run by the event finds no window to check or update. The
      // scope exit restores it even when the event fails, but only if the window still exists, and
      // does so before alive() compares it in the next round.
      XRefSubscriberWindow() = nullptr;
      tb::ScopeExit back([&] {
        if (fw::ResolveObjectId<TXRefSubscriFloatWindow>(windowId) == window)
          XRefSubscriberWindow() = window;
      });
      gEventStep();
    }
  }
  // Tested again because the event after the last row may have closed the window.
  if (!alive() || !window->list) return;
  const std::vector<std::int32_t> chosen = window->list->ChosenRows();
  if (chosen.empty() || !window->list->status) return;
  std::int16_t previous = 0;
  // The status text follows the first chosen row, which may be scrolled out of sight and so was
  // not looked at in the loop.
  const std::int16_t status = XRefStatusOf(grid, ReferenceAt(chosen.front()), &previous);
  window->list->status->SetText(StatusText(status), true);
}

void SetGridRowCount(TXRefStatusGridView& grid, std::int32_t count) {
  // A rebuild starts without a cached date, so the next status is looked up afresh.
  grid.cachedSource.clear();
  grid.cachedDate = 0;
  grid.cachedTick = 0;
  const std::int32_t rows = grid.GetNumberOfRows();
  // Rows are taken from or added to the end: going from 5 to 3 deletes 2 rows at row 4, and going
  // from 2 to 5 inserts 3 before row 3.
  if (rows > count) grid.DelRowsAt(count + 1, rows - count);
  if (rows < count) grid.InsertRowsBefore(rows + 1, count - rows);
  // The same number of rows may stand for other references, so the column is redrawn all the same.
  if (rows == count) grid.ForceRedraw();
}

void SetSubscriberListCount(TXRefSubscriTextListView& list, std::int32_t count) {
  const std::int32_t rows = list.GetNumberOfRows();
  if (rows > count) list.DelRowsAt(count + 1, rows - count);
  if (rows < count) list.InsertRowsBefore(rows + 1, count - rows);
  if (count == 0) {
    list.SelectNone(true);
    return;
  }
  // A selection is kept while it fits. With none, row 1 is chosen; if the last chosen row lies
  // beyond the count, the new last row is, so rows 2 and 6 with a count of 4 lead to row 4.
  const std::vector<std::int32_t> chosen = list.ChosenRows();
  if (chosen.empty()) {
    list.SelectCell(fw::GridCell{1, 1}, false, true);
  } else if (chosen.back() > count) {
    list.SelectCell(fw::GridCell{count, 1}, false, true);
  } else {
    list.ForceRedraw();
  }
}

void RegisterXRefViewCreators() {
  (void)TXRefDrawSubscriView::ClassRecord();
  (void)TXRefSubscriTextListView::ClassRecord();
  (void)TXRefSubscriFloatWindow::ClassRecord();
  (void)TXRefStatusGridView::ClassRecord();
  // The document passed in is not used: the window shows the active document.
  SetXRefWindowOpener([](TMainDocument&) { ShowXRefSubscriberFloatWindow(); });
}

void XRefWindowsUnitInit() {
  RegisterXRefViewCreators();
  RegisterAddXRefViewCreators();
}

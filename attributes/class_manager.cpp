/*
 * Runs the dialog that adds, edits and removes element classes, and supplies class names to lists
 * and menus. A pop-up command reaches the window's RespondToEvent, which changes the table
 * directly; SyncWithTable then fits the list's rows and the enabled commands to the result. The
 * list fetches its text from the table by row number, so just the number of rows has to be kept in
 * step. RunClassManager hands the table over with SetTable before the dialog runs and reports the
 * change to the drawing afterwards.
 */
#include "attributes/class_manager.h"

#include <algorithm>
#include <vector>

#include "attributes/document_binding.h"
#include "attributes/entry_dialogs.h"
#include "core/app_globals.h"
#include "document/floating_windows.h"
#include "document/main_document.h"
#include "platform/events/events.h"
#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"

ORB_FW_DEFINE_CLASS(TClassTextListView, T3DTextListView)
ORB_FW_DEFINE_CLASS(TClassManagerWindow, T3DWindow)
ORB_FW_DEFINE_CLASS(TClassListMenuCObj, TTextListMenuCObj)

namespace {

constexpr std::int16_t kNewItem = 1;
constexpr std::int16_t kEditItem = 2;
constexpr std::int16_t kRemoveItem = 4;

}  // namespace

// Null when there is no front document or it is not a TMainDocument, so callers test the result.
TMainDocument* CurrentClassDrawing() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

TClassDataManager* CurrentClassTable() {
  TMainDocument* d = CurrentClassDrawing();
  TAttributeTables* tables = d ? DocumentAttributeTables(*d) : nullptr;
  return tables ? &tables->ElementClasses() : nullptr;
}

std::string TClassTextListView::ItemTextAt(std::int32_t item) const {
  // The table the manager manages; without one, the current drawing's.
  auto* w = dynamic_cast<TClassManagerWindow*>(GetWindow());
  TClassDataManager* table = w && w->table ? w->table : CurrentClassTable();
  // Between a removal and the next SyncWithTable the list has more rows than the table has
  // classes; such a row gives an empty text.
  if (!table || item < 1 || item > table->CountEntries()) return {};
  tb::Str255 name;
  table->GetEntryName(static_cast<std::int16_t>(item), name);
  return name.Str();
}

bool TClassTextListView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  // Zero means that no earlier press counts. With a double-click time of 30 ticks, presses at 100
  // and 120 make a double click; the time then goes back to 0, so a press at 130 starts a new
  // pair.
  const bool twice = lastPressTime_ != 0 && event.when - lastPressTime_ <= tb::GetDblTime();
  lastPressTime_ = twice ? 0 : event.when;
  const bool handled = T3DTextListView::DoMouseCommand(where, event);
  if (twice) {
    // Sent after the list has handled the press, so the window finds the selection as the press
    // left it.
    if (fw::TWindow* w = GetWindow()) w->RespondToEvent(kListDoubleClickEvent, this, &event);
  }
  return handled;
}

void TClassTextListView::ItemCountChanged() {
  // Event number 0 stands for no command; it merely brings the window to SyncWithTable.
  if (fw::TWindow* w = GetWindow()) w->RespondToEvent(fw::EventNumber{0}, this, nullptr);
}

void TClassTextListView::InsertRowsBefore(std::int32_t row, std::int32_t count) {
  T3DTextListView::InsertRowsBefore(row, count);
  ItemCountChanged();
}

void TClassTextListView::DelRowsAt(std::int32_t row, std::int32_t count) {
  T3DTextListView::DelRowsAt(row, count);
  ItemCountChanged();
}

// Until this has run the three pointers are null, and events that arrive earlier pass without
// touching a table.
void TClassManagerWindow::SetTable(TClassDataManager* t) {
  table = t;
  list = dynamic_cast<TClassTextListView*>(FindSubviewById(fw::MakeID("TCTL")));
  popup = dynamic_cast<fw::TPopup*>(FindSubviewById(fw::MakeID("BrPo")));
  if (popup) popup->EnableItem(kNewItem, true);
  SyncWithTable();
}

std::int32_t TClassManagerWindow::SelectedRow() const {
  // Rows count from 1, so 0 means no selection; with several rows selected the first one is taken.
  return list && list->CountSelected() > 0 ? list->FirstSelectedCell().v : 0;
}

void TClassManagerWindow::SyncWithTable() {
  // Inserting or deleting rows makes the list send an event to this window, which leads back here.
  // The flag stops that inner call while the row counts are still being changed.
  if (!table || !list || !popup || syncing_) return;
  syncing_ = true;
  const std::int32_t rows = list->GetNumberOfRows();
  const std::int32_t count = table->CountEntries();
  // With 3 rows and 5 classes, two rows go in before row 4; with 5 rows and 4 classes, row 5 goes.
  if (rows < count) {
    list->InsertRowsBefore(rows + 1, count - rows);
  } else if (rows > count) {
    list->DelRowsAt(count + 1, rows - count);
  }
  // Renaming a class leaves the count alone, and removing one from the middle shifts the names
  // after it, so the remaining rows need drawing too.
  list->ForceRedraw();
  const std::int32_t s = SelectedRow();
  popup->EnableItem(kNewItem, list->GetNumberOfRows() < kMaxListedClasses);
  popup->EnableItem(kEditItem, s != 1);
  popup->EnableItem(kRemoveItem, s != 1);
  syncing_ = false;
}

void TClassManagerWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                         const tb::EventRecord* event) {
  T3DWindow::RespondToEvent(eventNumber, source, event);
  if (!table || !list || !popup) return;
  if (source == popup && eventNumber == fw::mPopupHit) {
    const std::int32_t s = SelectedRow();
    const auto n = static_cast<std::int16_t>(s);
    switch (popup->GetCurrentItem()) {
      case kNewItem:
        table->NewEntry();
        break;
      case kEditItem:
        table->EditEntry(n);
        break;
      case kRemoveItem:
        // The table needs the space to look for elements of the class; without a drawing and a
        // current space nothing is removed.
        if (TMainDocument* d = CurrentClassDrawing(); d && d->currentSpace) {
          TDocumentAttributeSpace space(*d->currentSpace);
          table->DeleteEntry(n, space);
        }
        break;
      default:
        break;
    }
  }
  SyncWithTable();
}

std::int16_t TClassListMenuCObj::CellCount() const {
  TClassDataManager* table = CurrentClassTable();
  return table ? table->CountEntries() : std::int16_t(0);
}

std::string TClassListMenuCObj::ItemText(std::int16_t index) const {
  TClassDataManager* table = CurrentClassTable();
  if (!table || index < 1 || index > table->CountEntries()) return {};
  tb::Str255 name;
  table->GetEntryName(index, name);
  return name.Str();
}

namespace {

// The table's entries one after the other, to tell whether the manager
// changed them.
std::vector<std::uint8_t> ClassTableBytes(TClassDataManager& table) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> entry = table.EntryBuffer();
  for (std::int16_t n = 1; n <= table.CountEntries(); ++n) {
    // The buffer is shared by all entries. Clearing it keeps bytes of the previous entry out of
    // the comparison if GetEntry leaves some unwritten.
    std::fill(entry.begin(), entry.end(), 0);
    table.GetEntry(n, entry.data());
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

}  // namespace

bool RunClassManager(TClassDataManager& table) {
  fw::TWindow* window = fw::MakeDialogWindow(kClassManagerView);
  // Closes the window on each way out, including the return when it is not a TClassManagerWindow.
  struct Closer {
    fw::TWindow* w;
    ~Closer() { w->CloseAndRelease(); }
  } closer{window};
  auto* manager = dynamic_cast<TClassManagerWindow*>(window);
  if (!manager) return false;
  manager->SetTable(&table);
  // New, Edit and Remove change the table at once; Cancel takes nothing
  // back. A table changed under Cancel is a change of the drawing all the
  // same, or closing the drawing would lose it without asking.
  const std::vector<std::uint8_t> before = ClassTableBytes(table);
  const bool ok = RunEntryDialogWindow(window);
  // The bytes are compared, not the commands counted: a class added and removed again before
  // Cancel leaves the drawing unmarked. OK announces a change even when the bytes are equal.
  if (!ok && ClassTableBytes(table) == before) return false;
  if (TMainDocument* d = CurrentClassDrawing()) {
    d->Changed(fw::kChangeDocument, &table);
    d->SetChangeCount(d->GetChangeCount() + 1);
  }
  // The report's column menus name the classes: they are rebuilt.
  if (ReportClassesChangedProc changed = GetReportClassesChangedProc()) changed();
  return ok;
}

void InitClassManagerClasses() {
  (void)TClassTextListView::ClassRecord();
  (void)TClassManagerWindow::ClassRecord();
  (void)TClassListMenuCObj::ClassRecord();
}

/*
 * Turns the columns chosen in a row of pop-ups into a grouped table of the front drawing's
 * elements, and exports that table as text. The window owns the flow: a column change empties the
 * grid, BuildReport replays the pop-ups from left to right into groupings and value columns, and
 * the export reads the finished grid back cell by cell. The pop-ups' commands are the only record
 * of the report's layout. A single window is shared through gReportWindow, and RefreshReportWindow
 * compares its drawing and change count with the front document to decide when the table is stale.
 */
#include "views/windows/report_window.h"

#include <algorithm>
#include <cmath>

#include "attributes/attribute_records.h"
#include "attributes/class_data_manager.h"
#include "attributes/class_manager.h"
#include "core/app_globals.h"
#include "document/floating_windows.h"
#include "document/main_document.h"
#include "platform/dialogs/standard_file.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/files/file_spec.h"
#include "platform/framework/dialog.h"
#include "platform/framework/file.h"
#include "platform/framework/template_reader.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/menus/menu_tracking.h"
#include "platform/menus/menu_types.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/text/mac_roman.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/look_colors.h"

ORB_FW_DEFINE_CLASS(TReportPopUp, TESPopUpMDEFMCntrl)
ORB_FW_DEFINE_CLASS(TReportGridView, TTextGridView)
ORB_FW_DEFINE_CLASS(TReportScroller, TScroller12)
ORB_FW_DEFINE_CLASS(TReportFloatWindow, T3DFloatWindow)
ORB_FW_DEFINE_CLASS(TExportTextReportDoc, TFileBasedDocument)

namespace {

constexpr fw::IDType kGridId = fw::MakeID("RGVW");
constexpr fw::IDType kActionsId = fw::MakeID("BrPo");
constexpr fw::IDType kHorizontalBarId = fw::MakeID("SBHo");
constexpr fw::IDType kVerticalBarId = fw::MakeID("SBVe");

// The one report window, or null. ShowReportWindow sets it; both Close and the destructor clear
// it, so it does not outlast the window whichever comes first.
TReportFloatWindow* gReportWindow = nullptr;

// Null when no document is in front and also when the front document is of another kind, so
// callers need only the null test.
TMainDocument* CurrentDocument() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

// The pop-up number is added to the last character of the identifier: k = 1 gives 'Pop1' and k = 8
// gives 'Pop8'. RespondToEvent relies on the same layout when it compares identifiers without
// their last byte.
fw::IDType PopId(int k) { return fw::MakeID("Pop1") + static_cast<fw::IDType>(k - 1); }

bool IsValueColumn(std::int32_t c) { return c >= kCountColumn && c <= kVolumeColumn; }
// Grouping is whatever is left over: every nonzero command that is neither the end command nor a
// value column, so class fields count as grouping as well as the report keys.
bool IsGroupingColumn(std::int32_t c) { return c != 0 && c != kEndColumn && !IsValueColumn(c); }

// Climbs from the view itself through its superviews and returns null when no report window is
// among them. A pop-up or grid finds its window this way rather than through gReportWindow, which
// is not yet set while ShowReportWindow is still creating the window.
TReportFloatWindow* WindowOf(const fw::TView* view) {
  for (const fw::TView* v = view; v; v = v->GetSuperView())
    if (auto* w = dynamic_cast<const TReportFloatWindow*>(v))
      return const_cast<TReportFloatWindow*>(w);
  return nullptr;
}

// The document serves only as a guard: the table returned is the current one, and without a
// document there is none, which makes ClassCount 0.
TClassDataManager* ClassTable(TMainDocument* d) { return d ? CurrentClassTable() : nullptr; }

std::int16_t ClassCount(TMainDocument* d) {
  TClassDataManager* classes = ClassTable(d);
  return classes ? classes->CountEntries() : 0;
}

ElementClassRecord ClassEntry(TClassDataManager& table, std::int16_t c) {
  ElementClassRecord r{};
  table.GetEntry(c, &r);
  return r;
}

}  // namespace

// Drops each '&' from the menu text, so the result can serve as pop-up face and as export heading.
// A command without menu text gives an empty string.
std::string ColumnCommandText(std::int32_t command) {
  tb::Str255 text;
  if (!tb::GetMenuCommandText(command, &text)) return {};
  std::string out;
  for (char c : text.View())
    if (c != '&') out += c;
  return out;
}

// Integer division drops the part column. At scale 1 an asked width of 400 gives (400 - 5) / 90 =
// 4 columns and 4 * 90 + 3 = 363; asking for 100 gives 93, which is raised to 183. Feeding a
// result back in loses a column: 363 gives 358 / 90 = 3 and so 273. Callers must therefore not
// snap a width that is already snapped.
std::int32_t ReportWindowWidth(std::int32_t asked, double scale) {
  const std::int32_t column = static_cast<std::int32_t>(90 * scale);
  const std::int32_t n = column > 0 ? (asked - static_cast<std::int32_t>(5 * scale)) / column : 0;
  const std::int32_t width = n * column + static_cast<std::int32_t>(3 * scale);
  return std::max(width, 183);
}

// ---- The column pop-ups ---------------------------------------------------------------------

void TReportPopUp::DoPostCreate() {
  TESPopUpMDEFMCntrl::DoPostCreate();
  ClearToEnd();
}

void TReportPopUp::SetCommand(std::int32_t c) {
  // The column menu binds its commands when it is loaded.
  (void)MenuHandle();
  command = static_cast<std::int16_t>(c);
  text = ColumnCommandText(c);
}

void TReportPopUp::ClearToEnd() {
  SetCommand(kEndColumn);
  if (!IsDimmed()) ForceRedraw();
  DimState(true, true);
}

void TReportPopUp::PaintContent(const tb::Rect& extent) {
  DrawBackgroundBox(extent);
  DrawFace(text, extent, IsDimmed());
}

void TReportPopUp::UpdateMenuItems() {
  TReportFloatWindow* window = WindowOf(this);
  if (!window) return;
  // This pop-up's place and the others' commands.
  int self = 0;
  // Indexed by pop-up number, so slot 0 stays unused. Pop-ups that are not found leave 0, which
  // the test below skips like the end command.
  std::array<std::int32_t, 9> commands{};
  for (int k = 1; k <= 8; ++k) {
    TReportPopUp* p = window->ColumnPopUp(k);
    if (!p) break;
    if (p == this) self = k;
    commands[std::size_t(k)] = p->command;
  }
  // The menus run without a gap from the column menu 199 through the class menu 200 to one field
  // menu for each class: with three classes, 199 to 203.
  const std::int16_t last =
      static_cast<std::int16_t>(kReportClassesMenuId + ClassCount(window->Document()));
  for (std::int16_t id = kReportColumnsMenuId; id <= last; ++id) {
    tb::MenuHandle menu = tb::GetMenuHandle(id);
    if (!menu) continue;
    for (std::int16_t item = 1; item <= tb::CountMenuItems(menu); ++item) {
      const std::int32_t c = tb::LookupMenuItemCommand(id, item);
      bool enabled = true;
      for (int k = 1; k <= 8 && enabled; ++k) {
        // With layer (4508) in the first pop-up and count (4490) in the second, the third may take
        // neither again, nor any other grouping column because a value column stands before it;
        // length, area and volume stay open to it. The end command and empty pop-ups restrict
        // nothing.
        const std::int32_t other = commands[std::size_t(k)];
        if (k == self || other == 0 || other == kEndColumn) continue;
        if (other == c) enabled = false;
        if (IsValueColumn(c) && k > self && IsGroupingColumn(other)) enabled = false;
        if (IsGroupingColumn(c) && c > 0 && k < self && IsValueColumn(other)) enabled = false;
      }
      if (enabled)
        tb::EnableItem(menu, item);
      else
        tb::DisableItem(menu, item);
    }
  }
}

bool TReportPopUp::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  // The menus are looked up by id and shared by all the pop-ups, so their enabled items reflect
  // whichever pop-up was opened last. They have to be set again for this one before tracking
  // starts.
  UpdateMenuItems();
  return TESPopUpMDEFMCntrl::DoMouseCommand(where, event);
}

void TReportPopUp::PopUpMenu() {
  tb::MenuHandle menu = MenuHandle();
  if (!menu) return;
  const tb::Point at = PopUpLocation(tb::GetMenuHeight(menu), tb::GetMenuWidth(menu));
  const std::int32_t result = tb::PopUpMenuSelect(menu, at.v, at.h, currentItem_);
  // Takes the mouse events left in the queue by the tracking, so that they are not handled
  // afterwards as fresh clicks.
  tb::EventRecord pending;
  while (tb::EventAvail(tb::mDownMask | tb::mUpMask, &pending))
    tb::GetNextEvent(tb::mDownMask | tb::mUpMask, &pending);
  // The high word is the menu id and the low word the item. A result of 0x00C90003 is item 3 of
  // menu 201, the third field of the first class, command 4522. Zero means nothing was chosen, and
  // the pop-up keeps its column.
  const std::int16_t chosenMenu = static_cast<std::int16_t>(result >> 16);
  const std::int16_t item = static_cast<std::int16_t>(result & 0xFFFF);
  if (!chosenMenu || !item) return;
  SetCommand(tb::LookupMenuItemCommand(chosenMenu, item));
  // Only an item of the pop-up's own menu is remembered as current. An item number from a class's
  // field menu would point at an unrelated item here.
  if (chosenMenu == MenuId()) currentItem_ = item;
  ForceRedraw();
  // Sent after the command and text are stored, because the window's handling of a column change
  // reads the commands of all pop-ups.
  DoEvent(fw::mMenuControlHit, nullptr);
}

// ---- The grid -------------------------------------------------------------------------------

TReportGridView::~TReportGridView() { Clear(); }

bool TReportGridView::HasDocument() const { return CurrentDocument() != nullptr; }

void TReportGridView::DoPostCreate() {
  fw::TTextGridView::DoPostCreate();
  columnWidth = static_cast<std::int16_t>(GetColWidth());
  rowHeight = static_cast<std::int16_t>(GetRowHeight());
  Reset(true);
}

// The grid owns the group tree and frees it here. The rows are plain pointers collected from that
// tree, so they must go with it. The base grid's own row count is not touched; Reset takes care of
// that.
void TReportGridView::Clear() {
  rows.clear();
  if (groups) {
    groups->Free();
    groups = nullptr;
  }
  for (auto& column : valueColumns) column.clear();
  valueColumnCount = 0;
  titleColumns = 0;
}

// With rebuild false the groups stay null, so GroupBy and AddValueColumn do nothing and the table
// stays empty until the next Reset(true). The groups come from the front document, not from the
// document id the window keeps.
void TReportGridView::Reset(bool rebuild) {
  Clear();
  if (TMainDocument* d = CurrentDocument(); d && rebuild) {
    groups = new TList_of_SEArray();
    groups->BuildFromDocument(*d);
  }
  if (GetNumberOfRows() > 0) DelRowsAt(1, GetNumberOfRows());
}

void TReportGridView::GroupBy(std::int32_t key, const ReportQuery* classKey) {
  if (groups) groups->GroupBy(key, classKey);
}

// The strings are computed for the groups as they are at this moment and are later matched to rows
// by position alone. All grouping must therefore be done before the first value column is added. A
// fifth column is ignored.
void TReportGridView::AddValueColumn(std::int16_t summaryKind) {
  if (valueColumnCount >= 4 || !groups) return;
  auto& column = valueColumns[std::size_t(valueColumnCount)];
  column.clear();
  groups->AddColumnValues(summaryKind, column);
  ++valueColumnCount;
}

// Refills the rows from the groups as well as counting them, so it has to run after the last
// GroupBy and before any cell text is asked for.
std::int32_t TReportGridView::RowCount() {
  rows.clear();
  if (groups) groups->CollectLeafGroups(rows);
  return static_cast<std::int32_t>(rows.size());
}

// Rows and columns count from 1, with the grouping columns first. A row or value column out of
// range, or a value column with too few strings, gives an empty text.
std::string TReportGridView::CellTextAt(std::int32_t row, std::int32_t column) const {
  if (rows.empty() || row < 1 || row > static_cast<std::int32_t>(rows.size())) return {};
  // Levels count back from the leaf: with three grouping columns, column 1 asks for level 2 and
  // column 3 for level 0, the leaf group itself.
  if (column <= titleColumns) return rows[std::size_t(row - 1)]->LevelTitle(titleColumns - column);
  // With two grouping columns, column 3 becomes v = 1 and reads valueColumns[0].
  const std::int32_t v = column - titleColumns;
  if (v > valueColumnCount) return {};
  const auto& cells = valueColumns[std::size_t(v - 1)];
  return std::size_t(row - 1) < cells.size() ? cells[std::size_t(row - 1)] : std::string();
}

void TReportGridView::PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) {
  if (GetColWidth() <= 0) return;
  fw::TTextGridView::PaintCell(cell, rect, selected);
}

void TReportGridView::OnCellClicked(const fw::GridCell& cell, std::int16_t clicks) {
  fw::TTextGridView::OnCellClicked(cell, clicks);
  // The whole row of the clicked cell.
  SelectCells(fw::GridCell{cell.v, 1}, fw::GridCell{cell.v, GetNumberOfCols()}, false, false);
  ForceRedraw();
  // Comes after the row is selected, since the action that selects elements is enabled only when
  // the grid has a selection.
  if (TReportFloatWindow* w = WindowOf(this)) w->UpdateActions();
}

// ---- The scroller ---------------------------------------------------------------------------

void TReportScroller::DoPostCreate() {
  TScroller12::DoPostCreate();
  if (fw::TWindow* w = GetWindow()) {
    header1 = w->FindSubviewById(fw::MakeID("TVS1"));
    header2 = w->FindSubviewById(fw::MakeID("TVS2"));
  }
}

void TReportScroller::DoScroll(const fw::VPoint& delta, bool redraw) {
  TScroller12::DoScroll(delta, redraw);
  if (!header1 || !header2) return;
  // The heads scroll as far sideways as the table does, and back to its
  // left edge with it: heads left behind would stand over other columns.
  const fw::VCoordinate h = GetTranslation().h;
  for (fw::TView* header : {header1, header2})
    if (auto* s = dynamic_cast<fw::TScroller*>(header)) {
      // The heads take over the table's sideways range before they are moved, so that the offset
      // lies within their limits. Points are given vertical first, and the 0 keeps the heads from
      // moving up or down.
      s->SetScrollLimits(fw::VPoint{0, GetMaxTranslation().h}, false);
      s->ScrollTo(fw::VPoint{0, h}, redraw);
    }
}

// ---- The window -----------------------------------------------------------------------------

TReportFloatWindow::~TReportFloatWindow() {
  if (gReportWindow == this) gReportWindow = nullptr;
}

TReportPopUp* TReportFloatWindow::ColumnPopUp(int k) {
  return dynamic_cast<TReportPopUp*>(FindSubviewById(PopId(k)));
}

TReportGridView* TReportFloatWindow::ReportGrid() {
  return dynamic_cast<TReportGridView*>(FindSubviewById(kGridId));
}

void TReportFloatWindow::DoPostCreate() {
  T3DFloatWindow::DoPostCreate();
  SetDocument(CurrentDocument());
  SetUpColumnPopUps();
}

// Rebuilds the class menus from the current class table and puts the pop-ups back to their
// starting columns. Any columns already chosen are lost, so RefreshReportWindow calls it only when
// the document differs.
void TReportFloatWindow::SetUpColumnPopUps() {
  TMainDocument* d = CurrentDocument();
  // The class items and their field menus.
  tb::MenuHandle classes = tb::GetMenuHandle(kReportClassesMenuId);
  if (!classes && (classes = tb::GetMenu(kReportClassesMenuId)))
    tb::InsertMenu(classes, tb::hierMenu);
  if (classes) {
    // Goes from the last item to the first because deleting an item renumbers those after it. The
    // command is unbound first, while the item number still leads to it.
    for (std::int16_t i = tb::CountMenuItems(classes); i >= 1; --i) {
      tb::UnbindCommand(tb::LookupMenuItemCommand(kReportClassesMenuId, i));
      tb::DeleteMenuItem(classes, i);
    }
    TClassDataManager* table = ClassTable(d);
    const std::int16_t count = table ? table->CountEntries() : 0;
    for (std::int16_t c = 1; c <= count; ++c) {
      const ElementClassRecord record = ClassEntry(*table, c);
      const tb::Str255 name(record.name.Str());
      tb::AppendMenuItemText(classes, name.Str().empty() ? " " : name.Str());
      const std::int16_t item = tb::CountMenuItems(classes);
      tb::BindCommandToItem(kFirstClassItem + c, kReportClassesMenuId, item);
      const std::int16_t fieldsId = static_cast<std::int16_t>(kReportClassesMenuId + c);
      tb::MenuHandle fields = tb::GetMenuHandle(fieldsId);
      if (!fields) {
        fields = tb::NewMenu(fieldsId, name.Str());
        tb::InsertMenu(fields, tb::hierMenu);
      }
      for (std::int16_t i = tb::CountMenuItems(fields); i >= 1; --i) tb::DeleteMenuItem(fields, i);
      // Each field gets an item even when its name is empty, because item f is bound as field f.
      // Commands are spaced ten to a class and eight of them are used: field 3 of class 2 is 4520
      // + 10 + 2 = 4532. BuildReport reverses this sum, so both must change together.
      for (std::int16_t f = 1; f <= 8; ++f) {
        const std::string field = record.fieldNames[f - 1].Str();
        tb::AppendMenuItemText(fields, field.empty() ? " " : field);
        tb::BindCommandToItem(kFirstClassField + 10 * (c - 1) + (f - 1), fieldsId, f);
      }
      // The field menu's id is stored in the item's mark, which holds one byte. Id 255, for class
      // 55, is the last that fits.
      if (fieldsId < 256) {
        tb::SetItemCmd(classes, item, tb::hMenuCmd);
        tb::SetItemMark(classes, item, static_cast<std::uint8_t>(fieldsId));
      }
    }
  }
  // The starting report is layer, count, end. The pop-ups after the third are cleared by
  // UpdatePopUpStates, which does the same for all of them when there is no document.
  if (d) {
    if (TReportPopUp* p = ColumnPopUp(1)) p->SetCommand(kLayerColumn);
    if (TReportPopUp* p = ColumnPopUp(2)) p->SetCommand(kCountColumn);
    if (TReportPopUp* p = ColumnPopUp(3)) p->ClearToEnd();
  }
  UpdatePopUpStates();
}

// The first pop-up that shows the end stays enabled, as that is where the next column is added;
// those after it are cleared and dimmed. With layer, count and end, pop-ups 1 to 3 are active and
// 4 to 8 dimmed. Choosing the end in an earlier pop-up thus cuts off every column after it.
void TReportFloatWindow::UpdatePopUpStates() {
  const bool haveDocument = CurrentDocument() != nullptr;
  bool endSeen = false;
  for (int k = 1; k <= 8; ++k) {
    TReportPopUp* p = ColumnPopUp(k);
    if (!p) break;
    if (!haveDocument || endSeen) {
      p->ClearToEnd();
      continue;
    }
    p->DimState(false, true);
    if (p->command == kEndColumn || p->command == 0) endSeen = true;
  }
}

void TReportFloatWindow::UpdateActions() {
  auto* actions = dynamic_cast<TESPopUpMenuControl*>(FindSubviewById(kActionsId));
  TReportGridView* grid = ReportGrid();
  if (actions) {
    // Item 0 is none of the actions, so the pop-up does not keep showing the last one used.
    actions->SetCurrentItem(0, true);
    if (tb::MenuHandle m = actions->MenuHandle()) {
      auto enable = [m](std::int16_t item, bool on) {
        if (on)
          tb::EnableItem(m, item);
        else
          tb::DisableItem(m, item);
      };
      enable(1, CurrentDocument() != nullptr);
      enable(2, grid && grid->HasRows());
      enable(4, grid && grid->HasRows() && grid->HasRowSelection());
    }
  }
  UpdatePopUpStates();
}

// Reads the pop-ups up to the first end. The order matters: fresh groups, then grouping and value
// columns, then RowCount to collect the leaf groups, and last the base grid's rows, inserted to
// match that number.
void TReportFloatWindow::BuildReport() {
  TReportGridView* grid = ReportGrid();
  TMainDocument* d = CurrentDocument();
  if (!grid || !d) return;
  grid->Reset(true);
  std::int16_t grouping = 0;
  TClassDataManager* table = ClassTable(d);
  for (int k = 1; k <= 8; ++k) {
    TReportPopUp* p = ColumnPopUp(k);
    if (!p || p->command == kEndColumn || p->command == 0) break;
    const std::int32_t c = p->command;
    if (c >= kFirstKeyColumn && c <= kLastKeyColumn) {
      // The report keys follow the commands by a fixed offset: 4500 is key 2, layer (4508) is key
      // 10 and 4514 is key 16. Key 17 is used below for class fields.
      grid->GroupBy(c - 4498, nullptr);
    } else if (c >= kFirstClassField && c <= kLastClassField && table) {
      // Undoes the numbering of the field menus: for 4532, 12 / 10 + 1 = 2 is the class and 12 -
      // 10 + 1 = 3 the field, both counted from 1.
      const std::int16_t cls = static_cast<std::int16_t>((c - kFirstClassField) / 10 + 1);
      const std::int16_t field =
          static_cast<std::int16_t>(c - kFirstClassField - 10 * (cls - 1) + 1);
      ReportQuery key;
      // The query names the class by its text, cut to the 31 characters that the key's string type
      // holds, and not by its number.
      key.className = tb::Str31(ClassEntry(*table, cls).name.Str().substr(0, 31));
      key.field = field;
      grid->GroupBy(17, &key);
    } else if (IsValueColumn(c)) {
      // Count to volume, 4490 to 4493, become the summary kinds 1 to 4.
      grid->AddValueColumn(static_cast<std::int16_t>(c - 4489));
    }
    if (!IsValueColumn(c)) ++grouping;
  }
  const std::int32_t rows = grid->RowCount();
  // Reset has set this to 0, so it is stored only now. CellTextAt needs it to tell titles from
  // values, which is why it precedes the redraw.
  grid->titleColumns = grouping;
  if (grid->GetNumberOfRows() > 0) grid->DelRowsAt(1, grid->GetNumberOfRows());
  if (rows > 0) grid->InsertRowsBefore(1, rows);
  grid->ForceRedraw();
  UpdateActions();
}

void TReportFloatWindow::SaveReportTo(const std::filesystem::path& path) {
  TReportGridView* grid = ReportGrid();
  if (!grid) return;
  auto* exporter = new TExportTextReportDoc();
  exporter->IDocument(tb::FourCC("TEXT"), tb::FourCC("ttxt"));
  // Frees the exporter whenever the function is left, also when saving fails with an exception.
  tb::ScopeExit release([exporter] { exporter->Free(); });
  exporter->SetGrid(grid);
  exporter->SetFile(exporter->CreateFileObject());
  exporter->GetFile()->Specify(path);
  exporter->SaveDocument(fw::cSave);
}

// Also returns false when there is no grid or document, or when the reply cannot be turned into a
// path. The suggested name is the title of the report's own document plus ".txt".
bool TReportFloatWindow::SaveReportAsText() {
  TMainDocument* document = Document();
  if (!ReportGrid() || !document) return false;
  tb::StandardFileReply reply;
  tb::StandardPutFile(tb::Str255("Save report as:"), tb::Str255(document->GetTitle() + ".txt"),
                      &reply);
  if (!reply.sfGood) return false;
  std::filesystem::path path;
  if (tb::FSpGetFullPath(reply.sfFile, &path) != tb::kNoErr) return false;
  SaveReportTo(path);
  return true;
}

void TReportFloatWindow::SelectRowElements() {
  TReportGridView* grid = ReportGrid();
  if (!grid) return;
  const fw::GridCell cell = grid->FirstSelectedCell();
  // Grid rows count from 1 and the vector from 0. The range test also turns away a cell that lies
  // on no row.
  if (cell.v >= 1 && cell.v <= static_cast<std::int32_t>(grid->rows.size()))
    grid->rows[std::size_t(cell.v - 1)]->SelectAllInDrawing();
}

void TReportFloatWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                        const tb::EventRecord* event) {
  T3DFloatWindow::RespondToEvent(eventNumber, source, event);
  if (IsSkippedDialogEvent(eventNumber)) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  if (!view || !CurrentDocument()) return;
  const fw::IDType id = view->GetIdentifier();
  // Dropping the last character of the identifier lets one test match all the column pop-ups.
  if ((id >> 8) == (fw::MakeID("Pop1") >> 8)) {
    // The table never shows other columns than the pop-ups.
    UpdatePopUpStates();
    if (TReportGridView* grid = ReportGrid()) {
      // Only empties the table. The groups are built again when the build action is chosen, so
      // changing several columns does not regroup the drawing each time.
      grid->Reset(false);
      grid->ForceRedraw();
    }
    UpdateActions();
    return;
  }
  if (id == kActionsId) {
    auto* actions = dynamic_cast<TESPopUpMenuControl*>(view);
    const std::int16_t item = actions ? actions->CurrentCell() : 0;
    if (item == 1) {
      BuildReport();
    } else if (item == 2) {
      SaveReportAsText();
    } else if (item == 4) {
      SelectRowElements();
    }
    UpdateActions();
  }
}

void TReportFloatWindow::PrepareMenus() {
  T3DFloatWindow::PrepareMenus();
  ReturnTargetToDocument();
}

void TReportFloatWindow::Close() {
  if (gReportWindow == this) gReportWindow = nullptr;
  T3DFloatWindow::Close();
}

void TReportFloatWindow::ApplyFrameRect(const fw::VRect& globalFrame) {
  fw::VRect frame = globalFrame;
  // Compared with the present width before anything changes. Without this test a mere move of a
  // 363-wide window would snap it again, to 273.
  const std::int32_t asked = frame.right - frame.left;
  // A new width snaps to whole columns; a frame that keeps the width (a
  // move) keeps it, so that applying a frame twice never narrows the window.
  std::int32_t width = asked == GetSize().h ? asked : ReportWindowWidth(asked, gScreenScale);
  width = std::max<std::int32_t>(width, 183);
  frame.right = frame.left + static_cast<fw::VCoordinate>(width);
  // While the window is dragged to a new size its corner is redrawn at
  // once: the old size box goes before the frame changes, and the size box
  // and scroll bars show at their new places without waiting for an update.
  const bool immediate = IsImmediateRedraw() && GetWMgrWindow() && frame != GetFrame();
  // Must come before the base class takes the new frame, because SizeBoxRect works from the
  // present size and would otherwise give the new corner.
  if (immediate) EraseSizeBox();
  if (fw::TView* actions = FindSubviewById(kActionsId)) {
    const fw::VPoint size = actions->GetSize();
    actions->Resize({size.v, std::max<fw::VCoordinate>(width - 18, 0)}, true);
  }
  T3DFloatWindow::ApplyFrameRect(frame);
  if (immediate) {
    for (fw::IDType id : {kHorizontalBarId, kVerticalBarId})
      if (fw::TView* bar = FindSubviewById(id)) bar->InvalidateVRect(bar->GetVisibleRect());
    DrawSizeBox();
  }
}

void TReportFloatWindow::ZoomWithMouse(tb::Point globalStart, std::int16_t part) {
  // While zooming the window may become as large as the screen lets it,
  // never smaller than 70 by 183 (at the screen scale); its own limits hold
  // again afterwards.
  const fw::VRect saved = zoomLimits;
  zoomLimits = fw::VRect{static_cast<fw::VCoordinate>(70 * gScreenScale),
                         static_cast<fw::VCoordinate>(183 * gScreenScale), 0, 0};
  const fw::VPoint before = GetSize();
  T3DFloatWindow::ZoomWithMouse(globalStart, part);
  // The wider limits hold for this one call and must be put back before the method goes on.
  zoomLimits = saved;
  // The zoomed width snaps to whole columns as a resize does.
  const std::int32_t width = GetSize().h;
  if (width != before.h) {
    const std::int32_t snapped = ReportWindowWidth(width, gScreenScale);
    if (snapped != width) {
      fw::VRect frame = GetFrame();
      frame.right = frame.left + static_cast<fw::VCoordinate>(snapped);
      // Calls the base class directly. This class's own ApplyFrameRect would see a changed width
      // and snap it a second time, costing another column; the action pop-up is therefore resized
      // separately below.
      T3DFloatWindow::ApplyFrameRect(frame);
    }
    if (fw::TView* actions = FindSubviewById(kActionsId)) {
      const fw::VPoint size = actions->GetSize();
      actions->Resize({size.v, std::max<fw::VCoordinate>(GetSize().h - 18, 0)}, true);
    }
  }
}

// At scale 1 a window 300 high and 363 wide gives top 288, left 351, bottom 300, right 363.
tb::Rect TReportFloatWindow::SizeBoxRect() const {
  const fw::VPoint size = GetSize();
  const std::int16_t box = static_cast<std::int16_t>(12 * gScreenScale);
  return tb::Rect{static_cast<std::int16_t>(size.v - box), static_cast<std::int16_t>(size.h - box),
                  static_cast<std::int16_t>(size.v), static_cast<std::int16_t>(size.h)};
}

void TReportFloatWindow::EraseSizeBox() {
  if (!Focus()) return;
  const tb::Rect r = SizeBoxRect();
  tb::RgnHandle oldClip = tb::NewRgn();
  // The clip is saved and restored around the erasing, so later drawing in this port is not
  // confined to the size box. The region allocated for it is disposed here.
  tb::GetClip(oldClip);
  tb::ClipRect(&r);
  tb::EraseRect(&r);
  tb::SetClip(oldClip);
  tb::DisposeRgn(oldClip);
}

void TReportFloatWindow::DrawSizeBox() {
  if (Focus()) DrawGrowBox3D(this, SizeBoxRect());
}

// The argument must point to a WindowSizeLimits, which is filled in place; null is answered with
// false. At scale 1 the greatest width, 731, snaps to eight columns, 723.
bool TReportFloatWindow::HandleNativeMessage(const void* nativeEvent) {
  if (!nativeEvent) return false;
  auto* limits = static_cast<WindowSizeLimits*>(const_cast<void*>(nativeEvent));
  limits->minHeight = static_cast<std::int16_t>(70 * gScreenScale);
  limits->minWidth = static_cast<std::int16_t>(183 * gScreenScale);
  limits->maxHeight = static_cast<std::int16_t>(1024 * gScreenScale);
  limits->maxWidth = static_cast<std::int16_t>(731 * gScreenScale);
  return true;
}

void TReportFloatWindow::Draw(const fw::VRect& area) {
  T3DFloatWindow::Draw(area);
  DrawSizeBox();
}

TReportFloatWindow* GetReportWindow() { return gReportWindow; }

TMainDocument* TReportFloatWindow::Document() const {
  return fw::ResolveObjectId<TMainDocument>(documentId_);
}

void TReportFloatWindow::SetDocument(TMainDocument* document) {
  documentId_ = document ? document->GetObjectId() : tb::kNoObject;
}

// A window that is already open is only brought forward: the document passed in is not applied to
// it.
TReportFloatWindow* ShowReportWindow(TMainDocument* document) {
  if (gReportWindow) {
    gReportWindow->Select();
    return gReportWindow;
  }
  fw::TWindow* window = fw::NewWindowFromTemplate(kReportWindowViewId);
  gReportWindow = dynamic_cast<TReportFloatWindow*>(window);
  if (!gReportWindow) {
    // A template that makes some other kind of window leaves gReportWindow null; that window is
    // freed before the failure is raised.
    if (window) window->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "view 1023");
  }
  gReportWindow->Open();
  gReportWindow->SetDocument(document);
  // Records the present count, so that the next refresh does not clear the report when nothing has
  // changed.
  gReportWindow->lastChangeCount = document ? document->GetChangeCount() : 0;
  gReportWindow->UpdateActions();
  return gReportWindow;
}

// Clears the table when forced, when the change count differs or when another document is in
// front. The actions and the stored count are brought up to date in every case.
void RefreshReportWindow(bool force) {
  TReportFloatWindow* w = gReportWindow;
  if (!w) return;
  TMainDocument* d = CurrentDocument();
  const std::int32_t changes = d ? d->GetChangeCount() : 0;
  if (force || changes != w->lastChangeCount || w->Document() != d) {
    // Worked out before SetDocument, which would make the two equal. A change within the same
    // drawing keeps the chosen columns; another drawing resets them.
    const bool other = w->Document() != d;
    w->SetDocument(d);
    if (other) w->SetUpColumnPopUps();
    if (TReportGridView* grid = w->ReportGrid()) {
      grid->Reset(false);
      grid->ForceRedraw();
    }
  }
  w->UpdateActions();
  w->lastChangeCount = changes;
}

// ---- The text export ------------------------------------------------------------------------

void TExportTextReportDoc::SetGrid(TReportGridView* g) { grid = g; }

fw::TFile* TExportTextReportDoc::CreateFileObject() {
  auto* file = new fw::TFile();
  file->IFile(tb::FourCC("TEXT"), tb::FourCC("ttxt"), true, fw::ResourceForkUsage::kNotUsed, false);
  return file;
}

// Does the measuring and the writing in one routine, so that the disk space asked for agrees with
// the text written. An empty report has no columns and gives 0 bytes.
std::int32_t TExportTextReportDoc::WriteReportText(std::string* out, bool write) const {
  if (!grid) return 0;
  auto* window = dynamic_cast<TReportFloatWindow*>(grid->GetWindow());
  if (!window) return 0;
  const std::string lineEnd = crLf ? "\r\n" : "\r";
  const std::int32_t columns = grid->titleColumns + grid->valueColumnCount;
  const std::int32_t rows = static_cast<std::int32_t>(grid->rows.size());
  std::int32_t bytes = 0;
  // Row 0 is the heading, taken from the pop-ups: column k of the table always comes from pop-up
  // k. The grid's rows follow from 1.
  for (std::int32_t r = 0; r <= rows; ++r) {
    for (std::int32_t k = 1; k <= columns; ++k) {
      std::string text;
      if (r == 0) {
        if (TReportPopUp* p = window->ColumnPopUp(k)) text = p->text;
      } else {
        text = grid->CellTextAt(r, k);
      }
      // The file is in the system's character set (UTF-8, no byte-order
      // mark); the texts are kept in the program's.
      text = tb::MacRomanToUtf8(text);
      text += k == columns ? lineEnd : "\t";
      // Counted after the conversion to UTF-8, where one character can take several bytes. A
      // heading of "A" and "B" comes to 1 + 1 + 1 + 2 = 5 bytes with its tab and CR LF.
      bytes += static_cast<std::int32_t>(text.size());
      if (write && out) *out += text;
    }
  }
  return bytes;
}

std::int64_t TExportTextReportDoc::DoNeedDiskSpace(const fw::TFile&) {
  return WriteReportText(nullptr, false);
}

void TExportTextReportDoc::DoWrite(fw::TFile& file, bool) {
  std::string text;
  WriteReportText(&text, true);
  file.OpenFile(fw::FilePermission::kReadWrite);
  // Cuts the file to nothing first, so a shorter report leaves no tail of the old contents. An
  // empty report ends as an empty file.
  file.SetDataLength(0);
  if (!text.empty()) file.WriteData(0, text.data(), static_cast<std::int32_t>(text.size()));
}

void ReportUnitInit() {
  (void)TSortedElementsArray::ClassRecord();
  (void)TList_of_SEArray::ClassRecord();
  (void)TBrowserListView::ClassRecord();
  (void)TBrowserWindow::ClassRecord();
  (void)TReportPopUp::ClassRecord();
  (void)TReportGridView::ClassRecord();
  (void)TReportScroller::ClassRecord();
  (void)TReportFloatWindow::ClassRecord();
  (void)TExportTextReportDoc::ClassRecord();
  SetShowReportProc([](TMainDocument& document) { ShowReportWindow(&document); });
  SetReportClassesChangedProc([] {
    if (gReportWindow) {
      // Forgetting the document makes the refresh see a different one when a drawing is in front,
      // so the class menus are rebuilt even though the change count may be the same.
      gReportWindow->SetDocument(nullptr);
      RefreshReportWindow(false);
    }
  });
}

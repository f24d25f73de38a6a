#include "views/windows/symbol_library_window.h"

#include "views/windows/symbol_library_load.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "document/document_commands.h"
#include "document/element_kind.h"
#include "document/element_placement.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "document/symbol_library.h"
#include "document/symbol_tables.h"
#include "document/vrel_command.h"
#include "editing/symbol_instance.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/framework/control.h"
#include "platform/framework/control_look.h"
#include "platform/framework/dialog.h"
#include "platform/framework/scroller.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/sound.h"
#include "platform/resources/resource_strings.h"
#include "ui/draw_state.h"
#include "ui/look/windows.h"
#include "ui/look_colors.h"
#include "views/browser_window.h"

ORB_FW_DEFINE_CLASS(TIndexedLibTextListView, T3DTextListView)
ORB_FW_DEFINE_CLASS(TIndxLibClusterObj, TTearOffClusterObj)
ORB_FW_DEFINE_CLASS(TIndxLibListView, TDrawElementInView)
ORB_FW_DEFINE_CLASS(TIndxLibView, TDrawElementInView)
ORB_FW_DEFINE_CLASS(TIndxLibDialogView, TView)
ORB_FW_DEFINE_CLASS(TSymbolCommandsPopup, TPopup)

namespace {

constexpr fw::IDType kManagerId = fw::MakeID("VW01");
constexpr fw::IDType kTextListId = fw::MakeID("TeLi");
constexpr fw::IDType kGridId = fw::MakeID("LiLi");
constexpr fw::IDType kByNameId = fw::MakeID("ByNa");
constexpr fw::IDType kFirstGroupId = fw::MakeID("TpC1");
constexpr fw::IDType kSecondGroupId = fw::MakeID("TpC2");
constexpr fw::IDType kPreviewId = fw::MakeID("Draw");
constexpr fw::IDType kNameId = fw::MakeID("LiNa");
constexpr fw::IDType kOtherTableId = fw::MakeID("2D3D");
constexpr fw::IDType kTrashId = fw::MakeID("Trsh");
constexpr fw::IDType kActionsId = fw::MakeID("BrPo");

constexpr std::int16_t kSelectionToolCommand = 2000;

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 128) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Message(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, item);
  return text.Str();
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Shows a two-button alert; true when the first button answered.
bool AskToGoOn(const std::string& text) {
  tb::Str255 message(std::string_view(text).substr(0, 255));
  return AlertTwoButtons(message) == 1;
}

void MarkChanged(TMainDocument& d) { d.SetChangeCount(d.GetChangeCount() + 1); }

TIndxLibDialogView* FindManager(fw::TView* from) {
  if (!from) return nullptr;
  fw::TWindow* window = from->GetWindow();
  fw::TView* root = window ? static_cast<fw::TView*>(window) : from;
  return dynamic_cast<TIndxLibDialogView*>(root->FindSubviewById(kManagerId));
}

fw::TView* Sibling(fw::TView* view, fw::IDType id) {
  fw::TWindow* window = view->GetWindow();
  fw::TView* root = window ? static_cast<fw::TView*>(window) : view;
  return root->FindSubviewById(id);
}

}  // namespace

bool& ShowFirstSymbolGroup() {
  static bool first = false;
  return first;
}

std::string& RememberedSymbolName() {
  static std::string name;
  return name;
}

// ---- TIndexedLibTextListView ------------------------------------------------------

TIndexedLibTextListView::TIndexedLibTextListView() {
  document = dynamic_cast<TMainDocument*>(gFrontDocument);
  documentId = document ? document->GetObjectId() : tb::kNoObject;
}

TIndexedLibTextListView::TIndexedLibTextListView(const TIndexedLibTextListView& other)
    : T3DTextListView(other),
      document(other.document),
      documentId(other.documentId),
      placeTool(other.placeTool),
      kind(other.kind),
      libraryRefNum(other.libraryRefNum),
      libraryFile(other.libraryFile),
      dateValue(other.dateValue) {}

void TIndexedLibTextListView::DoPostCreate() {
  T3DTextListView::DoPostCreate();
  manager = FindManager(this);
  BindToDocument(dynamic_cast<TMainDocument*>(gFrontDocument));
}

TMainDocument* TIndexedLibTextListView::LiveDocument() const {
  if (!document) return nullptr;
  return fw::ResolveObjectId<TMainDocument>(documentId) == document ? document : nullptr;
}

void TIndexedLibTextListView::BindToDocument(TMainDocument* d) {
  document = d;
  documentId = d ? d->GetObjectId() : tb::kNoObject;
  kind = d ? (d->IsDrafting2D() ? 2 : 3) : 0;
  placeTool = d && d->toolHandler
                  ? d->toolHandler->FindToolById(kind == 2 ? kLibraryInstanceCommand2D
                                                           : kLibraryInstanceCommand3D)
                  : nullptr;
}

std::string TIndexedLibTextListView::ItemTextAt(std::int32_t item) const {
  if (!manager || (kind != 2 && kind != 3)) return {};
  return DefinitionName(manager->SymbolAt(item));
}

void TIndexedLibTextListView::SetItemCount(std::int32_t count) {
  const std::int32_t rows = GetNumberOfRows();
  if (rows > count) DelRowsAt(count + 1, rows - count);
  if (rows < count) InsertRowsBefore(rows + 1, count - rows);
}

void TIndexedLibTextListView::ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) {
  T3DTextListView::ReplaceSelection(cells, redraw);
  RememberChosenSymbolName();
  if (manager) manager->UpdateControls();
}

void TIndexedLibTextListView::OnCellClicked(const fw::GridCell&, std::int16_t clicks) {
  OnMouseDownInside(clicks);
}

void TIndexedLibTextListView::OnMouseDownInside(std::int16_t clicks) {
  if (clicks >= 2) {
    tb::SysBeep(1);
    return;
  }
  if (!manager) return;
  manager->lastChosen = 0;
  manager->UpdateControls();
}

bool TIndexedLibTextListView::TypedKeyHook(const tb::EventRecord& event) {
  const char c = static_cast<char>(event.message & 0xFF);
  if (static_cast<unsigned char>(c) < 32) return T3DTextListView::TypedKeyHook(event);
  // Keys typed within the double-click time extend the prefix.
  if (event.when - lastTypedTick_ > tb::GetDblTime()) typed_.clear();
  lastTypedTick_ = event.when;
  typed_ += c;
  const std::string prefix = Lower(typed_);
  for (std::int32_t item = 1; item <= GetNumberOfRows(); ++item) {
    if (Lower(ItemTextAt(item)).rfind(prefix, 0) == 0) {
      SelectCell(fw::GridCell{item, 1}, false, true);
      ScrollSelectionIntoView(true);
      return true;
    }
  }
  return true;
}

void TIndexedLibTextListView::RememberChosenSymbolName() {
  const fw::GridCell first = FirstSelectedCell();
  if (first.v < 1) return;
  RememberedSymbolName() = ItemTextAt(first.v).substr(0, 31);
}

void TIndexedLibTextListView::ReselectRememberedSymbol() {
  const std::string wanted = Lower(RememberedSymbolName());
  std::int32_t found = 0;
  for (std::int32_t item = 1; item <= GetNumberOfRows() && !found; ++item)
    if (Lower(ItemTextAt(item)) == wanted) found = item;
  found = std::min(found, GetNumberOfRows());
  if (found < 1) return;
  SelectCell(fw::GridCell{found, 1}, false, true);
  ScrollSelectionIntoView(true);
}

// ---- TIndxLibClusterObj --------------------------------------------------------------

std::int16_t TIndxLibClusterObj::CellCount() const {
  if (!manager || !manager->shown) return 0;
  return S16(std::min<std::size_t>(manager->shown->size(), 32767));
}

std::int16_t TIndxLibClusterObj::CellMark(std::int16_t index) const {
  return index == currentCell_ ? kCellMarked : 0;
}

void TIndxLibClusterObj::FitColumns(std::int16_t width) {
  std::int16_t h = 0, w = 0;
  GetCellSize(h, w);
  columns_ = S16(std::max(1, w > 0 ? width / w : 1));
}

void TIndxLibClusterObj::DrawCells(const tb::Rect& area, tb::Point origin) {
  LayoutCells();
  cellsDrawn = 0;
  tb::Rect visible = area;
  if (gridView) {
    const fw::VRect v = gridView->GetVisibleRect();
    const tb::Rect seen = gridView->ViewToQDRect(v);
    if (!tb::SectRect(&seen, &area, &visible)) return;
  }
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    tb::Rect r = cells_[i].rect;
    tb::OffsetRect(&r, origin.h, origin.v);
    tb::Rect common;
    if (!tb::SectRect(&r, &visible, &common)) continue;
    DrawCell(S16(i + 1), r, false, false);
  }
}

void TIndxLibClusterObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  DrawSymbolCell(index == -1 ? currentCell_ : index, rect);
}

void TIndxLibClusterObj::DrawSymbolCell(std::int16_t index, const tb::Rect& rect) {
  auto* view = dynamic_cast<TDrawElementInView*>(gridView);
  if (!manager || !view) return;
  ++cellsDrawn;
  tb::Rect inner = rect;
  tb::InsetRect(&inner, 2, 2);
  if (tb::Handle copy = manager->PreparedSymbolCopy(index))
    DrawElementsInView(copy, *view, inner, manager->Table(), false);
  // The frame one pixel outside the cell; the current cell's is thicker.
  view->FocusView();
  tb::Rect frame = rect;
  tb::InsetRect(&frame, -1, -1);
  tb::PenNormal();
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  if (index == currentCell_) tb::PenSize(2, 2);
  tb::FrameRect(&frame);
  tb::PenNormal();
  view->RestoreFocus();
}

// ---- TIndxLibListView ------------------------------------------------------------------

TIndxLibListView::~TIndxLibListView() {
  if (grid) grid->Free();
  grid = nullptr;
}

void TIndxLibListView::DoPostCreate() {
  TDrawElementInView::DoPostCreate();
  manager = FindManager(this);
  CreateSymbolGrid();
}

void TIndxLibListView::CreateSymbolGrid() {
  const fw::VRect e = GetExtent();
  tb::Rect frame{0, 0, 0, S16(e.right)};
  bool showCurrent = false;
  TMenuCObj* made = NewMenuCObjFromTemplate(kSymbolGridMenuTemplate, frame, showCurrent);
  auto* cells = dynamic_cast<TIndxLibClusterObj*>(made);
  if (!cells) {
    if (made) made->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "menu 155");
  }
  if (grid) grid->Free();
  grid = cells;
  grid->noWrap = true;
  grid->manager = manager;
  grid->gridView = this;
  grid->SetDisplayView(this);
  grid->SetCurrentCell(0);
  PlaceGrid();
}

bool TIndxLibListView::PlaceGrid() {
  if (!grid) return false;
  const std::int16_t before = S16(grid->Bounds().bottom - grid->Bounds().top);
  grid->FitColumns(S16(GetExtent().right));
  grid->LayoutCells();
  const std::int16_t after = S16(grid->Bounds().bottom - grid->Bounds().top);
  if (before == after) return false;
  // The view is as tall as the grid (at least its scroller's height), and
  // the scroller scrolls over it.
  fw::TScroller* scroller = fw::FindScrollerOf(GetSuperView());
  fw::VCoordinate height = after;
  if (scroller) height = std::max<fw::VCoordinate>(height, scroller->GetSize().v);
  if (height != GetSize().v) Resize(fw::VPoint{height, GetSize().h}, true);
  if (scroller) scroller->ChangeScrollLimits(GetSize(), true);
  return true;
}

void TIndxLibListView::Draw(const fw::VRect&) {
  const fw::VRect e = GetExtent();
  const tb::Rect area{S16(e.top), S16(e.left), S16(e.bottom), S16(e.right)};
  tb::EraseRect(&area);
  if (!IsShown() || !grid || grid->CellCount() == 0) return;
  const tb::Rect& b = grid->Bounds();
  grid->DrawCells(area, tb::Point{S16(-b.top), S16(-b.left)});
}

std::int16_t TIndxLibListView::CurrentCell() const {
  if (!grid) return 0;
  const std::int16_t cell = grid->CurrentCell();
  return cell >= 1 && cell <= grid->CellCount() ? cell : 0;
}

void TIndxLibListView::SetCurrentCell(std::int16_t cell) {
  if (!grid) return;
  grid->SetCurrentCell(cell);
  ForceRedraw();
}

bool TIndxLibListView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  const bool near = std::abs(event.where.h - lastPressWhere_.h) <= 4 &&
                    std::abs(event.where.v - lastPressWhere_.v) <= 4;
  const bool twice = near && event.when - lastPressTime_ <= tb::GetDblTime();
  lastPressTime_ = twice ? 0 : event.when;
  lastPressWhere_ = event.where;
  OnMouseDownInside(where, twice ? 2 : 1);
  return true;
}

void TIndxLibListView::OnMouseDownInside(const fw::VPoint& where, std::int16_t clicks) {
  if (clicks >= 2) {
    tb::SysBeep(1);
    return;
  }
  if (!grid) return;
  const std::int16_t cell = grid->FindCellAt(tb::Point{S16(where.v), S16(where.h)}, nullptr);
  if (cell != 0 && cell != grid->CurrentCell()) {
    grid->SetCurrentCell(cell);
    PlaceGrid();
    ForceRedraw();
  }
  if (manager) {
    manager->lastChosen = 0;
    manager->UpdateControls();
  }
}

// ---- TIndxLibView ----------------------------------------------------------------------

tb::Handle TIndxLibView::ElementToShow(std::int16_t* kind) {
  if (!manager) manager = FindManager(this);
  if (kind) *kind = manager ? manager->Table() : 0;
  if (!manager) return tb::kNoHandle;
  return manager->PreparedSymbolCopy(manager->CurrentSymbolItem());
}

// ---- TIndxLibDialogView ------------------------------------------------------------------

TIndxLibDialogView::TIndxLibDialogView() {
  shown = &unflagged;
  ShowFirstSymbolGroup() = false;
}

TIndxLibDialogView::TIndxLibDialogView(const TIndxLibDialogView& other) : fw::TView(other) {
  shown = &unflagged;
  ShowFirstSymbolGroup() = false;
}

TIndxLibDialogView::~TIndxLibDialogView() = default;

void TIndxLibDialogView::DoPostCreate() {
  fw::TView::DoPostCreate();
  textList = dynamic_cast<TIndexedLibTextListView*>(Sibling(this, kTextListId));
  byName = dynamic_cast<fw::TControl*>(Sibling(this, kByNameId));
  grid = dynamic_cast<TIndxLibListView*>(Sibling(this, kGridId));
  if (textList) textList->manager = this;
  if (grid) {
    grid->manager = this;
    if (grid->grid) grid->grid->manager = this;
  }
  if (auto* preview = dynamic_cast<TIndxLibView*>(Sibling(this, kPreviewId)))
    preview->manager = this;
  if (byName) byName->SetValue(1, false);
  RebuildSymbolList(true);
  TakeTargetRole();
}

TMainDocument* TIndxLibDialogView::Document() const {
  return textList ? textList->LiveDocument() : nullptr;
}

std::int16_t TIndxLibDialogView::Table() const {
  if (!Document()) return 0;
  return textList->kind == 2 ? 2 : 3;
}

std::int32_t TIndxLibDialogView::TablePosition(std::int32_t n) const {
  if (!shown || n < 1 || std::size_t(n) > shown->size()) return 0;
  return (*shown)[std::size_t(n - 1)];
}

tb::Handle TIndxLibDialogView::SymbolAt(std::int32_t n) const {
  TMainDocument* d = Document();
  const std::int32_t p = TablePosition(n);
  if (!d || p < 1 || std::uint32_t(p) > NamedEntryCount(*d, Table())) return tb::kNoHandle;
  return tb::Handle(NamedEntry(*d, Table(), std::uint32_t(p - 1)).definition);
}

tb::Handle TIndxLibDialogView::PreparedSymbolCopy(std::int32_t n) const {
  tb::Handle copy = SymbolAt(n);
  TTool* tool = copy ? ToolOfElement(copy) : nullptr;
  if (!tool) return tb::kNoHandle;
  tool->DuplicateElement(&copy);
  if (!copy) return tb::kNoHandle;
  if (tb::GetHandleSize(copy) > kGroupRoleOffset) SetGroupRole(copy, kLibraryPart);
  // A 2D symbol is kept in the standard orientation: the copy turns to the
  // drawing's axes.
  TMainDocument* d = Document();
  if (Table() == 2 && d && d->layout) ReorientElementToLayout(copy, *d->layout);
  ToolOfElement(copy)->ComputeElementBounds(copy);
  return copy;
}

bool TIndxLibDialogView::UseTextList() const { return !byName || byName->GetValue() != 0; }

std::int16_t TIndxLibDialogView::CurrentSymbolItem() const {
  std::int16_t item = 0;
  std::int32_t count = 0;
  if (UseTextList()) {
    if (textList) {
      item = S16(textList->FirstSelectedCell().v);
      count = textList->GetNumberOfRows();
    }
  } else if (grid) {
    item = grid->CurrentCell();
    count = grid->grid ? grid->grid->CellCount() : 0;
  }
  return item > count ? std::int16_t{0} : item;
}

std::pair<std::int16_t, std::int16_t> TIndxLibDialogView::SymbolSelectionRange() const {
  if (!UseTextList()) {
    const std::int16_t c = CurrentSymbolItem();
    return {c, c};
  }
  if (!textList || textList->GetSelection().empty()) return {0, 0};
  const auto& s = textList->GetSelection();
  return {S16(s.begin()->v), S16(s.rbegin()->v)};
}

bool TIndxLibDialogView::IsSymbolItemSelected(std::int16_t position) const {
  if (UseTextList()) return textList && textList->IsCellSelected(fw::GridCell{position, 1});
  return grid && grid->CurrentCell() == position;
}

void TIndxLibDialogView::SelectSymbolItem(std::int16_t position) {
  if (UseTextList()) {
    if (!textList) return;
    if (position == 0)
      textList->SelectNone(true);
    else
      textList->SelectCell(fw::GridCell{position, 1}, false, true);
  } else if (grid) {
    grid->SetCurrentCell(position);
  }
}

std::string TIndxLibDialogView::SymbolItemName(std::int16_t position) const {
  return textList ? textList->ItemTextAt(position) : std::string();
}

void TIndxLibDialogView::RebuildSymbolList(bool redisplay) {
  flagged.clear();
  unflagged.clear();
  entryCount = 0;
  if (TMainDocument* d = Document()) {
    const std::int16_t table = Table();
    const std::uint32_t count = NamedEntryCount(*d, table);
    const tb::Handle block = table == 2 ? d->symbolRecords2D : d->symbolRecords3D;
    const std::span<const std::uint8_t> records = tb::Bytes(block);
    // One pass over the records; each definition is looked at once, its
    // flag byte fetched a few records ahead so that large tables do not
    // wait on memory one symbol at a time.
    const std::uint32_t n =
        std::min<std::uint32_t>(count, std::uint32_t(records.size() / kNamedRecordSize));
    auto definition = [&](std::uint32_t i) {
      std::uint32_t id = 0;
      std::memcpy(&id,
                  records.data() + std::size_t(i) * kNamedRecordSize +
                      offsetof(NamedEntryRecord, definition),
                  sizeof id);
      return tb::Handle(id);
    };
    constexpr std::uint32_t kAhead = 64;
    std::array<std::span<const std::uint8_t>, kAhead> ahead{};
    auto look = [&](std::uint32_t i) {
      std::span<const std::uint8_t> group;
      if (const tb::Handle h = definition(i)) group = tb::Bytes(h);
      if (group.size() > std::size_t(kGroupLibraryTypeOffset))
        __builtin_prefetch(group.data() + kGroupLibraryTypeOffset);
      ahead[i % kAhead] = group;
    };
    for (std::uint32_t i = 0; i < std::min(n, kAhead); ++i) look(i);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::span<const std::uint8_t> group = ahead[i % kAhead];
      if (i + kAhead < n) look(i + kAhead);
      if (group.empty()) continue;
      const bool first = group.size() > std::size_t(kGroupLibraryTypeOffset) &&
                         group[std::size_t(kGroupLibraryTypeOffset)] == 1;
      (first ? flagged : unflagged).push_back(std::int32_t(i + 1));
    }
    entryCount = std::int32_t(count);
  }
  shown = ShowFirstSymbolGroup() ? &flagged : &unflagged;
  if (!redisplay) return;
  if (textList) textList->SetItemCount(std::int32_t(shown->size()));
  if (!UseTextList() && grid && grid->PlaceGrid()) grid->ForceRedraw();
  if (UseTextList()) {
    if (textList) textList->ForceRedraw();
  } else if (grid) {
    grid->ForceRedraw();
  }
}

void TIndxLibDialogView::SymbolSelectionChanged() {
  auto* d = dynamic_cast<TMainDocument*>(gFrontDocument);
  if (!d || !d->toolHandler) return;
  TToolHandler& tools = *d->toolHandler;
  const TTool* current = tools.CurrentTool();
  const bool placing = current && (current == tools.FindToolById(kLibraryInstanceCommand2D) ||
                                   current == tools.FindToolById(kLibraryInstanceCommand3D));
  const std::int16_t mode = d->displayState.documentMode;
  std::int16_t command = 0;
  if (CurrentSymbolItem() == 0) {
    if (placing) command = kSelectionToolCommand;
  } else if (!placing) {
    command = S16(1899 + mode);
  }
  // The 3D view-setting mode places no symbols. The tool palette marks the
  // current tool whenever it is drawn, so it follows by itself.
  if (command != 0 && mode != 3) d->RunMenuCommand(command);
}

void TIndxLibDialogView::UpdateControls() {
  // 1. The view in use.
  const bool text = UseTextList();
  if (textList && textList->IsShown() != text) textList->Show(text, true);
  if (grid && grid->IsShown() == text) grid->Show(!text, true);
  if (rebuildPending) {
    RebuildSymbolList(true);
    rebuildPending = false;
  }
  // 2. The preview.
  if (fw::TView* preview = Sibling(this, kPreviewId)) preview->ForceRedraw();
  // 3-4. The commands by the number of chosen symbols.
  const auto [first, last] = SymbolSelectionRange();
  const std::int32_t n = first > 0 ? last - first + 1 : 0;
  if (auto* popup = dynamic_cast<fw::TPopup*>(Sibling(this, kActionsId))) {
    popup->EnableItem(kLoadLibraryItem, Document() != nullptr);
    popup->EnableItem(kReplaceInstancesItem, n == 1);
    popup->EnableItem(kHighlightInstancesItem, n > 0);
    popup->EnableItem(kDeleteWithInstancesItem, n == 1);
    popup->EnableItem(kReloadSymbolsItem, n > 0);
  }
  if (auto* trash = dynamic_cast<fw::TControl*>(Sibling(this, kTrashId)))
    if (trash->IsDimmed() != (n == 0)) trash->DimState(n == 0, true);
  // 5. The chosen symbol's name.
  const std::int16_t chosen = CurrentSymbolItem();
  const std::string name = chosen ? SymbolItemName(chosen) : std::string();
  if (auto* label = dynamic_cast<fw::TStaticText*>(Sibling(this, kNameId)))
    if (label->GetText() != name) label->SetText(name, true);
  // 6. The grid follows the list.
  if (!text && grid) grid->PlaceGrid();
  // 7. A new choice picks the tool (not while the list follows a new
  // drawing: that choice is the remembered one, not the user's).
  if (chosen != lastChosen) {
    lastChosen = chosen;
    if (!followingDocument) SymbolSelectionChanged();
  }
  // 8. The placement tool places the chosen symbol.
  if (textList && Document()) {
    if (auto* tool = dynamic_cast<TIndexedLibTool2D*>(textList->placeTool))
      tool->selectedSymbol = S16(chosen ? TablePosition(chosen) : 0);
  }
  // 9. The mark for a symbol of that name in the other table.
  if (fw::TView* mark = Sibling(this, kOtherTableId)) {
    TMainDocument* d = Document();
    const bool both = d && chosen && FindNamedEntry(*d, name, Table() == 2) != 0;
    if (mark->IsShown() != both) mark->Show(both, true);
  }
}

void TIndxLibDialogView::ShowGroupChoice() {
  if (auto* c = dynamic_cast<fw::TControl*>(Sibling(this, kFirstGroupId)))
    if ((c->GetValue() != 0) != ShowFirstSymbolGroup()) c->SetValue(ShowFirstSymbolGroup(), true);
  if (auto* c = dynamic_cast<fw::TControl*>(Sibling(this, kSecondGroupId)))
    if ((c->GetValue() != 0) == ShowFirstSymbolGroup()) c->SetValue(!ShowFirstSymbolGroup(), true);
}

void TIndxLibDialogView::PrepareMenus() {
  fw::TView::PrepareMenus();
  ShowGroupChoice();
  UpdateControls();
  fw::TWindow* window = GetWindow();
  if (window && window == LibraryWindowReference()) {
    if (auto* floating = dynamic_cast<T3DFloatWindow*>(window)) floating->ReturnTargetToDocument();
    if (auto* d = dynamic_cast<TMainDocument*>(gFrontDocument)) d->PrepareMenus();
  }
}

bool TIndxLibDialogView::TypedKeyHook(const tb::EventRecord& event) {
  if (UseTextList() && textList) return textList->TypedKeyHook(event);
  return fw::TView::TypedKeyHook(event);
}

void TIndxLibDialogView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                        const tb::EventRecord* event) {
  fw::TView::RespondToEvent(eventNumber, source, event);
  TMainDocument* d = Document();
  if (!d || (eventNumber >= 24 && eventNumber <= 27)) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  if (!view) return;
  const fw::IDType id = view->GetIdentifier();
  if (id == kFirstGroupId || id == kSecondGroupId) {
    const bool first = id == kFirstGroupId;
    if (first != ShowFirstSymbolGroup()) {
      ShowFirstSymbolGroup() = first;
      RebuildSymbolList(true);
    }
    ShowGroupChoice();
    UpdateControls();
    TakeTargetRole();
  } else if (id == kByNameId) {
    rebuildPending = true;
    SelectSymbolItem(lastChosen);
    UpdateControls();
    TakeTargetRole();
  } else if (id == kTrashId) {
    DeleteUnusedChosenSymbols();
  } else if (id == kActionsId) {
    if (auto* popup = dynamic_cast<fw::TPopup*>(view)) RunActionItem(popup->GetCurrentItem());
  }
}

void TIndxLibDialogView::DeleteUnusedChosenSymbols() {
  TMainDocument* d = Document();
  if (!d) return;
  lastChosen = 0;
  SymbolSelectionChanged();
  const auto [first, last] = SymbolSelectionRange();
  const std::int16_t table = Table();
  bool deleted = false;
  for (std::int16_t p = first; p >= 1 && p <= last; ++p) {
    if (!IsSymbolItemSelected(p)) continue;
    const std::int32_t position = TablePosition(p);
    if (position < 1) continue;
    const std::string name = DefinitionName(SymbolAt(p));
    if (DeleteUnusedNamedEntry(*d, position - 1, table)) {
      deleted = true;
      continue;
    }
    const std::string text = Quoted(name) + Message(kSymbolInUseMessage) +
                             Message(kCannotDeleteMessage) + Message(kContinueAnywayMessage);
    if (!AskToGoOn(text)) break;
  }
  if (deleted) {
    CompactNamedEntryTables(*d);
    MarkChanged(*d);
    if (textList) textList->SelectNone(false);
    RebuildSymbolList(true);
    TakeTargetRole();
  }
  UpdateControls();
}

void TIndxLibDialogView::ReloadChosenSymbols() {
  TMainDocument* d = Document();
  if (!d) return;
  const std::int16_t table = Table();
  SetDefinitionsSelected(*d, table, -1, 0);
  const auto [first, last] = SymbolSelectionRange();
  bool reloaded = false;
  for (std::int16_t p = first; p >= 1 && p <= last; ++p) {
    if (!IsSymbolItemSelected(p)) continue;
    const std::int32_t position = TablePosition(p);
    if (position < 1) continue;
    const NamedEntryRecord record = NamedEntry(*d, table, std::uint32_t(position - 1));
    const std::string name = DefinitionName(tb::Handle(record.definition));
    const std::int32_t result = ReloadNamedEntryFromFile(*d, table, position - 1);
    // Every symbol the loop reaches is marked, reloaded or not: the refresh
    // rebuilds the instances of all marked definitions.
    SetDefinitionsSelected(*d, table, position - 1, 1);
    if (result == kReloadDone) {
      reloaded = true;
      continue;
    }
    std::string text = Message(kReloadFailedMessage) + Quoted(name);
    if (result != kReloadNoFile) {
      const std::size_t n = std::min<std::size_t>(record.fileName[0], 63);
      text += Message(kReloadFailedMessage + 1) +
              Quoted(std::string_view(reinterpret_cast<const char*>(record.fileName + 1), n));
    } else {
      text += Message(kReloadFailedMessage + 2);
    }
    text += Message(kReloadFailedMessage + 3);
    text += Message(result == kReloadLibraryNotFound ? kReloadFailedMessage + 5
                                                     : kReloadFailedMessage + 4);
    text += Message(kReloadFailedMessage + 6);
    if (!AskToGoOn(text)) break;
  }
  if (reloaded) {
    RefreshSymbolInstances(*d, table);
    MarkChanged(*d);
    RebuildSymbolList(true);
  }
  TakeTargetRole();
  UpdateControls();
}

namespace {

// Giving the selected instances another symbol runs as one of the drawing's
// commands, numbered as the placement tool of the table: it records into
// the drawing's undo file, so that Edit > Undo takes it back.
class TReplaceInstancesCommand : public TVrelCommand {
 public:
  TReplaceInstancesCommand(std::int16_t table, std::int32_t index) : table_(table), index_(index) {}
  void Dispatch() override { ReplaceSelectedSymbolInstances(*document, table_, index_, false); }

 private:
  std::int16_t table_;
  std::int32_t index_;
};

}  // namespace

void TIndxLibDialogView::RunActionItem(std::int16_t item) {
  TMainDocument* d = Document();
  if (!d) return;
  lastChosen = 0;
  SymbolSelectionChanged();
  const std::int16_t table = Table();
  switch (item) {
    case kLoadLibraryItem: {
      OpenSymbolLibrary(*d);
      if (std::int32_t(NamedEntryCount(*d, table)) > entryCount) RebuildSymbolList(true);
      TakeTargetRole();
      break;
    }
    case kReplaceInstancesItem: {
      // The item names what it does and Edit > Undo takes it back, so it
      // does not ask first; without a selected instance it says so.
      const std::int32_t position = TablePosition(CurrentSymbolItem());
      if (position >= 1) {
        PostVrelCommand(new TReplaceInstancesCommand(table, position - 1), *d,
                        table == 2 ? kLibraryInstanceCommand2D : kLibraryInstanceCommand3D);
      }
      break;
    }
    case kHighlightInstancesItem: {
      const auto [first, last] = SymbolSelectionRange();
      for (std::int16_t p = first; p >= 1 && p <= last; ++p)
        if (IsSymbolItemSelected(p)) InvalidateSymbolInstances(*d, SymbolAt(p));
      break;
    }
    case kDeleteWithInstancesItem: {
      const std::int32_t position = TablePosition(CurrentSymbolItem());
      if (position >= 1 && DeleteNamedEntryWithInstances(*d, table, position - 1, true)) {
        if (textList) textList->SelectNone(false);
        RebuildSymbolList(true);
      }
      TakeTargetRole();
      break;
    }
    case kReloadSymbolsItem:
      ReloadChosenSymbols();
      break;
    default:
      break;
  }
  UpdateControls();
}

// ---- TSymbolCommandsPopup ----------------------------------------------------------------

void TSymbolCommandsPopup::Draw(const fw::VRect&) {
  SaveDrawState guard;
  tb::Rect r = ViewToQDRect(GetExtent());
  tb::RGBBackColor(&gWindowColour);
  tb::EraseRect(&r);
  tb::RGBForeColor(&gWindowTextColour);
  tb::FrameRect(&r);
  // A small triangle marks the pop-up.
  const std::int16_t mid = S16((r.top + r.bottom) / 2);
  for (std::int16_t i = 0; i < 4; ++i) {
    tb::MoveTo(S16(r.right - 13 + i), S16(mid - 2 + i));
    tb::LineTo(S16(r.right - 7 - i), S16(mid - 2 + i));
  }
  tb::Rect text = r;
  text.right = S16(r.right - 14);
  fw::look::DrawLabel(text, "Symbols", 1, IsDimmed() ? 0x808080u : 0u);
}

// ---- The window ------------------------------------------------------------------------

TIndxLibDialogView* SymbolLibraryManager() {
  fw::TWindow* window = LibraryWindowReference();
  return window ? dynamic_cast<TIndxLibDialogView*>(window->FindSubviewById(kManagerId)) : nullptr;
}

fw::TWindow* ShowSymbolLibraryWindow() {
  if (fw::TWindow* window = LibraryWindowReference()) {
    window->Select();
    return window;
  }
  fw::TWindow* window = fw::NewWindowFromTemplate(kSymbolLibraryWindowView);
  if (!window || !window->FindSubviewById(kManagerId)) {
    if (window) window->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "view 2850");
  }
  LibraryWindowReference() = window;
  window->Open();
  RefreshSymbolLibraryWindow(true);
  // The drawing keeps the keyboard and its menus.
  if (auto* floating = dynamic_cast<T3DFloatWindow*>(window)) floating->ReturnTargetToDocument();
  return window;
}

void RefreshSymbolLibraryWindow(bool force) {
  fw::TWindow* window = LibraryWindowReference();
  if (!window) return;
  auto* list = dynamic_cast<TIndexedLibTextListView*>(window->FindSubviewById(kTextListId));
  auto* d = dynamic_cast<TMainDocument*>(gFrontDocument);
  const std::int16_t kind = d ? (d->IsDrafting2D() ? 2 : 3) : 0;
  if (list && (force || kind != list->kind || d != list->LiveDocument())) {
    list->BindToDocument(d);
    if (TIndxLibDialogView* manager = SymbolLibraryManager()) {
      manager->followingDocument = true;
      tb::ScopeExit done([&] { manager->followingDocument = false; });
      list->SelectNone(false);
      if (manager->grid) manager->grid->SetCurrentCell(0);
      manager->RebuildSymbolList(true);
      list->ReselectRememberedSymbol();
      manager->UpdateControls();
    }
  } else if (TIndxLibDialogView* manager = SymbolLibraryManager(); manager && d) {
    // The same drawing: its table changed behind the window.
    if (std::int32_t(NamedEntryCount(*d, manager->Table())) != manager->entryCount) {
      manager->RebuildSymbolList(true);
      manager->UpdateControls();
    }
  }
  window->ForceRedraw();
}

bool SymbolLibraryWindowNeedsRefresh() {
  fw::TWindow* window = LibraryWindowReference();
  TIndxLibDialogView* manager = SymbolLibraryManager();
  if (!window || !manager || !manager->textList) return false;
  auto* d = dynamic_cast<TMainDocument*>(gFrontDocument);
  const std::int16_t kind = d ? (d->IsDrafting2D() ? 2 : 3) : 0;
  if (d != manager->Document() || kind != manager->textList->kind) return true;
  return d && std::int32_t(NamedEntryCount(*d, manager->Table())) != manager->entryCount;
}

void SymbolLibraryWindowUnitInit() {
  (void)TIndexedLibTextListView::ClassRecord();
  (void)TIndxLibClusterObj::ClassRecord();
  (void)TIndxLibListView::ClassRecord();
  (void)TIndxLibView::ClassRecord();
  (void)TIndxLibDialogView::ClassRecord();
  (void)TSymbolCommandsPopup::ClassRecord();
  SetSymbolLibraryWindowOpener([](TIndexedLibTool2D&) { ShowSymbolLibraryWindow(); });
  SymbolLibraryLoadUnitInit();
}

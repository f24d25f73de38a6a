/*
 * Shows and edits the selected elements of the front drawing in one floating window with four
 * exchangeable pages. The pages find the chosen element through a pop-up that stores just an item
 * number, so each lookup walks the current list's selection again and counts up to that number.
 * Choosing an item sends kSelectionChosenEvent to the page, which reloads its element, the
 * element's top-level holder and its kind, then shows the values. Edits travel back through
 * ApplyEdits, which also runs when a page is closed, so a page must be closed before it is freed.
 * Outside code marks the window as out of date, and the next refresh reloads the page.
 */
#include "views/windows/properties_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "attributes/attributes_handler.h"
#include "attributes/class_page.h"
#include "attributes/materials_handler.h"
#include "context/drawing_context.h"
#include "core/app_globals.h"
#include "core/picture_helpers.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/floating_windows.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/update_area.h"
#include "platform/failures/failures.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/view_server.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_items.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "ui/dialogs/clusters.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/draw_state.h"

ORB_FW_DEFINE_CLASS(TSelectedElmtsTESPopUp, TESPopUpMDEFMCntrl)
ORB_FW_DEFINE_CLASS(TSelectedElmtsTLView, T3DTextListView)
ORB_FW_DEFINE_CLASS(TCountListView, T3DTextListView)
ORB_FW_DEFINE_CLASS(TDragCellCommand, TCellSelectCommand)
ORB_FW_DEFINE_CLASS(TPropertiesFloatView, TMyDialView)
ORB_FW_DEFINE_CLASS(TElementXYZView, TPropertiesFloatView)
ORB_FW_DEFINE_CLASS(TElementParamView, TPropertiesFloatView)
ORB_FW_DEFINE_CLASS(TElementPropertiesView, TPropertiesFloatView)
ORB_FW_DEFINE_CLASS(TClassPropertiesView, TPropertiesFloatView)
ORB_FW_DEFINE_CLASS(TDrawPropertiesView, TFeedBackView)
ORB_FW_DEFINE_CLASS(TPropertiesFloatWindow, T3DFloatWindow)

namespace {

// These identifiers must match the ones in the view templates. A view that is not found comes back
// null, and the code here then skips the work for it instead of failing.
constexpr fw::IDType kPopupId = fw::MakeID("SePU");
constexpr fw::IDType kContainerId = fw::MakeID("cont");
constexpr fw::IDType kSizeArrowId = fw::MakeID("SiAr");
constexpr fw::IDType kUtilId = fw::MakeID("Util");
constexpr fw::IDType kRootId = fw::MakeID("root");
constexpr fw::IDType kNameId = fw::MakeID("Name");
constexpr fw::IDType kToolId = fw::MakeID("Tool");
// ShowTab gives this identifier to whichever page it builds, and RefreshPropertiesWindow finds the
// page by it.
constexpr fw::IDType kPageId = fw::MakeID("DlgV");

// The open window, or null. ShowPropertiesWindow sets it; both Close and the destructor clear it,
// so it does not outlive the window whichever way the window goes.
TPropertiesFloatWindow* gPropertiesWindow = nullptr;
bool gShowPointDefault = false;

// The tab identifiers differ in their last character, so adding k - 1 to the first one reaches the
// others: k = 3 gives "tab3".
fw::IDType TabId(int k) { return fw::MakeID("tab1") + static_cast<fw::IDType>(k - 1); }

// The name is stored with its length in byte 0 and its characters from byte 1. The length is
// capped at 31 so that a damaged length byte cannot read past the name. An element without a
// header gives an empty name.
std::string NameOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return {};
  return std::string(reinterpret_cast<const char*>(e->name + 1),
                     std::min<std::size_t>(e->name[0], 31));
}

// What one walk over the selection carries from visit to visit. Counting starts at 1, so a wanted
// number of 0 or -1 never matches and the walk simply counts everything.
struct EnumerationState {
  std::int32_t wanted = -1;
  std::int32_t count = 0;
  tb::Handle found{};
  tb::MenuHandle menu{};
};

// Called once per visited element or member. Nothing here stops the visit early, so the count may
// run past the wanted number. The menu stops growing at kMaxListedElements while the count goes
// on, so the count can be larger than the number of items.
void VisitSelected(tb::Handle* element, void* userData) {
  auto& s = *static_cast<EnumerationState*>(userData);
  ++s.count;
  if (s.count == s.wanted) s.found = *element;
  if (s.menu && s.count <= kMaxListedElements) {
    // "Temp" first, then the name as the item's text, so that no character
    // of the name is read as a menu meta-character.
    tb::AppendMenu(s.menu, "Temp");
    const std::int16_t item = tb::CountMenuItems(s.menu);
    const std::string name = NameOf(*element);
    // A blank stands in for an empty name so that the item still has a text; RenameInPopup uses
    // the same substitute when it compares.
    tb::SetMenuItemText(s.menu, item, name.empty() ? " " : name);
    tb::EnableItem(s.menu, item);
  }
}

// Climbs the chain of super views, starting with the view itself, and answers null when the view
// is not inside a properties window.
TPropertiesFloatWindow* WindowOf(const fw::TView* view) {
  for (const fw::TView* v = view; v; v = v->GetSuperView())
    if (auto* w = dynamic_cast<const TPropertiesFloatWindow*>(v))
      return const_cast<TPropertiesFloatWindow*>(w);
  return nullptr;
}

TLayerHandler* CurrentSpace() {
  TMainDocument* d = CurrentPropertiesDocument();
  return d ? d->currentSpace : nullptr;
}

// The menu is made once and inserted as a hierarchical menu, so that later calls find it by its
// id. It is therefore shared, and whoever fills it must empty it first.
tb::MenuHandle SelectionMenu() {
  if (tb::MenuHandle m = tb::GetMenuHandle(kSelectedElementsMenuId)) return m;
  tb::MenuHandle m = tb::NewMenu(kSelectedElementsMenuId, "");
  tb::InsertMenu(m, tb::hierMenu);
  return m;
}

// The attribute tables of the document by slot.
constexpr std::size_t kMaterialsSlot = 0;
constexpr std::size_t kPatternsSlot = 5;
constexpr std::size_t kHatchesSlot = 6;

// Leaves the output unchanged when the slot holds no attribute table, so callers pass a string
// that is already empty.
void FirstEntryName(TMainDocument& d, std::size_t slot, tb::Str255& out) {
  if (auto* table = dynamic_cast<TAttributesHandler*>(d.attributeTables[slot]))
    table->GetEntryName(0, out);
}

tb::PicHandle MaterialPreviewPicture(TMainDocument& d, std::int16_t n) {
  auto* table = dynamic_cast<TMaterialsHandler*>(d.attributeTables[kMaterialsSlot]);
  return table ? table->Preview(n) : tb::PicHandle{};
}

PixelRect PixelRectOf(const tb::Rect& r) {
  return PixelRect{double(r.top), double(r.left), double(r.bottom), double(r.right)};
}

}  // namespace

// Null when there is no front document or when it is of another type; the code here treats both
// cases as having no drawing.
TMainDocument* CurrentPropertiesDocument() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

bool& ShowPointDefault() { return gShowPointDefault; }

// True for a memory group whose 16-bit number at byte 134 is above 1. The size must be at least
// 136 because that number takes up bytes 134 and 135; a shorter record is not read.
bool IsMultiCopyElement(tb::Handle element) {
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  if (!tool || !tool->IsMemoryGroup()) return false;
  return tb::GetHandleSize(element) >= 136 &&
         *reinterpret_cast<const std::int16_t*>(tb::Deref(element) + 134) > 1;
}

// On entry index is the wanted position, counted from 1; on return it is the number of elements
// visited. For example, with index 3 and two selected groups that visit two members each, the
// first group counts 1 and 2, and the first member of the second group is found as 3. The visit of
// that group still finishes, so index returns as 4 and top is the second group. With an index of
// -1 nothing matches and index returns the full count.
tb::Handle EnumerateSelectedElements(TLayerHandler* space, std::int32_t& index, tb::Handle* top,
                                     bool includeMembers, tb::MenuHandle menu) {
  EnumerationState s;
  s.wanted = index;
  s.menu = menu;
  // Items are deleted from the last to the first, because each deletion renumbers the items after
  // it.
  if (menu)
    for (std::int16_t i = tb::CountMenuItems(menu); i >= 1; --i) tb::DeleteMenuItem(menu, i);
  if (top) *top = tb::kNoHandle;
  TLayerG* list = space ? space->CurrentList() : nullptr;
  if (list) {
    // The selected visible elements are taken first: a kind's visit may walk
    // lists of its own.
    std::vector<tb::Handle> selected;
    list->ObjectListBeginIteration();
    tb::Handle h;
    while (list->ObjectListNextVisible(&h)) {
      const ElementRecord* e = ElementHeader(h);
      if (e && e->selected) selected.push_back(h);
    }
    for (tb::Handle element : selected) {
      TTool* tool = ToolOfElement(element);
      if (!tool) continue;
      // The visit receives the address of a copy, so element still names the selected top-level
      // element when it is stored in top.
      tb::Handle visited = element;
      if (includeMembers)
        tool->ApplyIfSelected(&visited, &VisitSelected, &s);
      else
        tool->ApplyForProperties(&visited, &VisitSelected, &s);
      // The walk ends with the element that contained the match. A menu passed together with a
      // wanted number would therefore be filled only up to that element, which is why the callers
      // here ask for one or the other.
      if (s.found) {
        if (top) *top = element;
        break;
      }
    }
  }
  if (menu) tb::CalcMenuSize(menu);
  index = s.count;
  return s.found;
}

// ---- The pop-up -----------------------------------------------------------------------------

void TSelectedElmtsTESPopUp::FillWithSelection(bool members) {
  // Remembered because CurrentElement must enumerate with the same setting as the menu was filled
  // with; otherwise the item numbers would point at different elements.
  includeMembers = members;
  tb::MenuHandle menu = SelectionMenu();
  if (CurrentPropertiesDocument()) {
    // Position -1 matches nothing, so the walk visits the whole selection, fills the menu and
    // returns the count.
    std::int32_t index = -1;
    EnumerateSelectedElements(CurrentSpace(), index, nullptr, members, menu);
    // The old choice is dropped first. With an empty selection it stays 0, which CurrentElement
    // answers with no element; otherwise the first item becomes current.
    currentItem_ = 0;
    if (index > 0) SetCurrentItem(1, false);
  } else {
    // Without a drawing the menu holds one blank item, so that the control still has something to
    // show. CurrentElement checks for the document itself and does not take that item for an
    // element.
    for (std::int16_t i = tb::CountMenuItems(menu); i >= 1; --i) tb::DeleteMenuItem(menu, i);
    tb::AppendMenuItemText(menu, " ");
    SetCurrentItem(1, false);
  }
  ForceRedraw();
}

// Turns the current item number back into an element by walking the selection again. No handle is
// kept between calls, so the answer follows the present selection: if it has shrunk below the item
// number, the result is no element.
tb::Handle TSelectedElmtsTESPopUp::CurrentElement(tb::Handle* top) const {
  if (top) *top = tb::kNoHandle;
  const std::int32_t n = CurrentCell();
  if (n <= 0 || !CurrentPropertiesDocument()) return tb::kNoHandle;
  std::int32_t index = n;
  return EnumerateSelectedElements(CurrentSpace(), index, top, includeMembers, tb::MenuHandle{});
}

bool TSelectedElmtsTESPopUp::AcceptChoice(std::int32_t choice) {
  const bool accepted = TESPopUpMDEFMCntrl::AcceptChoice(choice);
  if (accepted && CurrentPropertiesDocument()) {
    // The item is made current after the choice is accepted; the page then
    // reloads with it.
    const std::int16_t item = static_cast<std::int16_t>(choice & 0xFFFF);
    if (item > 0) SetCurrentItem(item, true);
    if (TPropertiesFloatWindow* w = WindowOf(this))
      if (w->page) w->page->RespondToEvent(kSelectionChosenEvent, this, nullptr);
  }
  return accepted;
}

// ---- The lists ------------------------------------------------------------------------------

void TSelectedElmtsTLView::DoPostCreate() {
  T3DTextListView::DoPostCreate();
  // The view's user value decides whether members of groups are listed: 0 leaves them to
  // ApplyForProperties, anything else uses ApplyIfSelected.
  includeMembers = GetUserValue() != 0;
}

// Each row walks the selection from its start, so drawing the list costs more with every row. An
// item beyond the selection gives an empty text.
std::string TSelectedElmtsTLView::ItemTextAt(std::int32_t item) const {
  std::int32_t index = item;
  tb::Handle e = CurrentPropertiesDocument()
                     ? EnumerateSelectedElements(CurrentSpace(), index, nullptr, includeMembers,
                                                 tb::MenuHandle{})
                     : tb::kNoHandle;
  return e ? NameOf(e) : std::string();
}

void TSelectedElmtsTLView::OnCellClicked(const fw::GridCell& cell, std::int16_t clicks) {
  T3DTextListView::OnCellClicked(cell, clicks);
  if (fw::TView* window = GetWindow()) window->RespondToEvent(kSelectionChosenEvent, this, nullptr);
}

bool TSelectedElmtsTLView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  // The drawing keeps the keyboard while the list is clicked.
  if (auto* w = dynamic_cast<T3DFloatWindow*>(GetWindow())) w->ReturnTargetToDocument();
  // Kept for MakeSelectTracker, which is given only the event and not the position. It must be set
  // before the inherited call, which may ask for the tracker.
  press_ = where;
  return T3DTextListView::DoMouseCommand(where, event);
}

fw::TTracker* TSelectedElmtsTLView::MakeSelectTracker(const tb::EventRecord& event) {
  const fw::GridCell cell = IdentifyPoint(press_, false);
  // A press on a row that is not selected yet goes through the normal selection; only a row that
  // is already selected starts a drag.
  if (!IsCellSelected(cell)) return T3DTextListView::MakeSelectTracker(event);
  // A chosen row is dragged; a press beside the cells does nothing.
  if (!IsValidCell(cell)) return nullptr;
  auto* drag = new TDragCellCommand();
  drag->ICellSelectCommand(this, event);
  return drag;
}

fw::TTracker* TDragCellCommand::TrackBegin(const fw::VPoint& anchor) {
  startCell_ = grid_->IdentifyPoint(anchor, true);
  return this;
}

fw::TTracker* TDragCellCommand::TrackContinue(const fw::VPoint&, const fw::VPoint&,
                                              const fw::VPoint&) {
  return this;
}

// The cell under the pointer at release is kept in released for whoever handles the drag, and is
// then reported to the grid as a click, so the grid's click handling runs at the place of the
// drop.
void TDragCellCommand::TrackEnd(const fw::VPoint&, const fw::VPoint&, const fw::VPoint& next) {
  released = grid_->IdentifyPoint(next, true);
  grid_->OnCellClicked(released, clicks_);
}

// Paints a grey bar, 3 pixels high and as wide as the list, at the top of the row under the
// pointer. It is drawn with exclusive-or, so a second call for the same row removes it; the on/off
// argument is not needed for that reason.
void TDragCellCommand::TrackFeedback(const fw::VPoint&, const fw::VPoint& next, bool) {
  const fw::GridCell cell = grid_->IdentifyPoint(next, true);
  // Nothing is drawn beside the cells or when the grid cannot be focused, since the drawing would
  // then land in another view's coordinates.
  if (!grid_->IsValidCell(cell) || !grid_->Focus()) return;
  const fw::VRect row = grid_->GetCellRect(cell);
  const tb::Rect r = grid_->ViewToQDRect(
      fw::VRect{row.top, grid_->GetExtent().left, row.top + 3, grid_->GetExtent().right});
  tb::PenState saved;
  tb::GetPenState(&saved);
  tb::PenMode(tb::patXor);
  tb::PenPat(&tb::kGrayPat);
  tb::PaintRect(&r);
  tb::SetPenState(&saved);
}

std::string TCountListView::ItemTextAt(std::int32_t item) const {
  return " " + std::to_string(item);
}

// Whatever selection is asked for is replaced with an empty one, so the number column never shows
// a selected row.
void TCountListView::ReplaceSelection(const std::set<fw::GridCell>&, bool redraw) {
  T3DTextListView::ReplaceSelection({}, redraw);
}

// ---- The page base --------------------------------------------------------------------------

TPropertiesFloatView::~TPropertiesFloatView() {
  // The feedback belongs to the drawing and not to the page, so it would stay on screen after the
  // page is gone.
  if (TLayerHandler* space = CurrentSpace()) {
    space->ClearFeedback2D();
    space->ClearFeedback3D();
  }
}

// Does nothing here; each page that shows elements overrides it. The first argument asks for the
// pop-up to be filled again.
void TPropertiesFloatView::LoadSelection(bool, bool) {}

// The common first step of the pages' LoadSelection. topOut must not be null. A refill puts the
// pop-up back on its first item, so it is left out when the user has just chosen one. The pop-up
// is dimmed while there is no element.
tb::Handle TPropertiesFloatView::ElementFromPopup(tb::Handle* topOut, bool refill, bool members) {
  *topOut = tb::kNoHandle;
  auto* popUp = dynamic_cast<TSelectedElmtsTESPopUp*>(FindSubviewById(kPopupId));
  if (!popUp) return tb::kNoHandle;
  if (refill) popUp->FillWithSelection(members);
  tb::Handle e = popUp->CurrentElement(topOut);
  popUp->DimState(!e, true);
  return e;
}

void TPropertiesFloatView::RenameInPopup(const tb::Str255& name) {
  auto* popUp = dynamic_cast<TSelectedElmtsTESPopUp*>(FindSubviewById(kPopupId));
  if (!popUp) return;
  const std::int16_t item = popUp->CurrentCell();
  tb::MenuHandle menu = popUp->MenuHandle();
  if (!menu || item < 1) return;
  const std::string text = name.Str().empty() ? " " : name.Str();
  // An unchanged text returns early and saves the redraw.
  if (popUp->ItemText(item) == text) return;
  tb::SetMenuItemText(menu, item, text);
  popUp->ForceRedraw();
}

// Marks the element's bounds in the drawing. The rectangle shown last is remembered, so reloading
// the same element does not set it again. Without an element the mark is cleared and the memory
// reset, so that the next element is marked even if its bounds are the same as before.
void TPropertiesFloatView::ShowElementFeedback(tb::Handle e) {
  TLayerHandler* space = CurrentSpace();
  if (!space) return;
  if (!e) {
    space->ClearFeedback3D();
    rectShown_ = false;
    return;
  }
  const ElementRecord* h = ElementHeader(e);
  if (!h) return;
  // The order is vertical before horizontal: top, left, bottom, right.
  const RealRect r{h->minV, h->minH, h->maxV, h->maxH};
  if (rectShown_ && r == shownRect_) return;
  space->SetFeedbackRect3D(r);
  shownRect_ = r;
  rectShown_ = true;
}

void TPropertiesFloatView::RespondToKeyDown(const tb::EventRecord& event) {
  TMyDialView::RespondToKeyDown(event);
  // Enter applies the typed values; the main keyboard's Return, which is
  // the Enter key on this system's keyboards, does the same, as it does
  // for a dialog's default button.
  constexpr std::uint8_t kEnterKey = 3, kReturnKey = 13;
  // The low byte of a key event's message is the character code.
  const auto ch = static_cast<std::uint8_t>(event.message & 0xFF);
  if (ch == kEnterKey || ch == kReturnKey) {
    ApplyEdits();
    // The values are read back from the element, so the fields show what it actually holds and not
    // what was typed.
    ShowValues();
  }
}

void TPropertiesFloatView::Close() {
  // Closing a page applies its pending edits; the page is released by its
  // window, not closed by the framework.
  if (CurrentPropertiesDocument()) ApplyEdits();
}

// Replaces the kind's own view inside the utility frame. The old view is taken out before it is
// freed, and the new one gets the root identifier so that ShowValues, ApplyEdits and the next
// exchange can find it. With no kind the frame is left empty.
void TPropertiesFloatView::ExchangeParameterView(TTool* newKind) {
  fw::TView* util = FindSubviewById(kUtilId);
  if (!util) return;
  if (fw::TView* root = util->FindSubviewById(kRootId)) {
    util->RemoveSubView(root);
    root->Free();
  }
  if (newKind) {
    if (fw::TView* v = newKind->CreateParamView()) {
      v->SetIdentifier(kRootId);
      util->AddSubView(v);
    }
  }
  util->ForceRedraw();
}

// ---- The parameters page --------------------------------------------------------------------

void TElementParamView::LoadSelection(bool refill, bool) {
  if (!FindSubviewById(kPopupId)) return;
  tb::Handle t;
  tb::Handle e = ElementFromPopup(&t, refill, true);
  TTool* k = e ? ToolOfElement(e) : nullptr;
  // The parameter view belongs to the kind and not to the element, so moving between two elements
  // of one kind keeps the view. The comparison must come before kind is overwritten below.
  if (k != kind) ExchangeParameterView(k);
  element = e;
  top = t;
  kind = k;
  ShowElementFeedback(element);
  ShowValues();
}

void TElementParamView::ShowValues() {
  const std::string name = element ? NameOf(element) : " ";
  SetTextById(kNameId, tb::Str255(name));
  // The flat feedback is removed when nothing is chosen and when the element lies in a group with
  // several copies.
  if (!element || IsMultiCopyElement(top))
    if (TLayerHandler* space = CurrentSpace()) space->ClearFeedback2D();
  if (kind) {
    if (fw::TView* util = FindSubviewById(kUtilId))
      if (fw::TView* root = util->FindSubviewById(kRootId))
        kind->ExchangeParamView(1, root, element);
    tb::Str32 toolName;
    kind->GetToolName(toolName);
    SetTextById(kToolId, tb::Str255(toolName.Str()));
  } else {
    SetTextById(kToolId, tb::Str255(""));
  }
}

// Writes the page's fields into the element and redraws what changed. Without an element, a kind
// or a current space it does nothing, so it may be called at any time, for instance while the page
// closes.
void TElementParamView::ApplyEdits() {
  TLayerHandler* space = CurrentSpace();
  if (!element || !space || !kind) return;
  UpdateArea area;
  UpdateAreaInitForView(area, space->layout ? space->layout->currentSpace : 1);
  // The top element is added to the area twice, here with its old extent and again after the edit
  // with its new one, so that the old picture is erased and the new one drawn.
  UpdateAreaAddElement(area, top);
  if (fw::TView* util = FindSubviewById(kUtilId))
    if (fw::TView* root = util->FindSubviewById(kRootId)) kind->ExchangeParamView(2, root, element);
  tb::Str255 name;
  GetTextById(kNameId, name);
  // The name is set only when it differs, and the pop-up follows only when the kind has accepted
  // it.
  if (name.Str() != NameOf(element) && kind->SetElementName(element, name)) RenameInPopup(name);
  // The member's bounds come first, because the element that holds it is rebuilt and measured from
  // its members afterwards.
  kind->ComputeElementBounds(element);
  // The group or memory element that holds the member rebuilds what depends
  // on it and stays in its edit.
  if (top && top != element)
    if (TTool* topKind = ToolOfElement(top)) {
      topKind->RebuildCopies(top, true);
      topKind->SetEditState(top, true);
      topKind->ComputeElementBounds(top);
    }
  UpdateAreaAddElement(area, top);
  space->InvalidateArea(area);
  // Raising the change count marks the drawing as modified.
  if (TMainDocument* d = CurrentPropertiesDocument()) d->SetChangeCount(d->GetChangeCount() + 1);
}

void TElementParamView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                       const tb::EventRecord* event) {
  TPropertiesFloatView::RespondToEvent(eventNumber, source, event);
  if (IsSkippedDialogEvent(eventNumber)) return;
  if (eventNumber == kSelectionChosenEvent) {
    // No refill here: filling the pop-up again would make its first item current and lose the
    // choice, so picking item 3 would show element 1.
    LoadSelection(false, false);
  } else if (eventNumber == 4 || eventNumber == 10 || eventNumber == 11 || eventNumber == 20 ||
             eventNumber == kFieldLeftEvent) {
    ApplyEdits();
  }
}

// ---- The appearance page --------------------------------------------------------------------

void TElementPropertiesView::DoPostCreate() {
  TPropertiesFloatView::DoPostCreate();
  const fw::IDType ids[5] = {fw::MakeID("PeCo"), fw::MakeID("FiCo"), fw::MakeID("PaVi"),
                             fw::MakeID("HaVi"), fw::MakeID("MaVi")};
  // A swatch missing from the template stays null, which ShowValues checks before using it.
  for (std::size_t i = 0; i < 5; ++i)
    swatches[i] = dynamic_cast<TDrawPropertiesView*>(FindSubviewById(ids[i]));
}

void TElementPropertiesView::LoadSelection(bool refill, bool) {
  tb::Handle t;
  element = ElementFromPopup(&t, refill, true);
  top = t;
  kind = element ? ToolOfElement(element) : nullptr;
  ShowElementFeedback(element);
  ShowValues();
}

void TElementPropertiesView::ShowValues() {
  TMainDocument* d = CurrentPropertiesDocument();
  // The swatches also get no element when the kind is unknown, so they never draw an element whose
  // values the page cannot show.
  const bool have = d && element && kind;
  for (TDrawPropertiesView* s : swatches)
    if (s) {
      s->SetElement(have ? element : tb::kNoHandle);
      s->ForceRedraw();
    }
  const fw::IDType texts[] = {kNameId,
                              fw::MakeID("Weig"),
                              fw::MakeID("Dash"),
                              fw::MakeID("Arro"),
                              fw::MakeID("Patt"),
                              fw::MakeID("Hatc"),
                              fw::MakeID("Mate"),
                              fw::MakeID("Laye")};
  const fw::IDType percents[] = {fw::MakeID("RePC"), fw::MakeID("GrPC"), fw::MakeID("BlPC"),
                                 fw::MakeID("ReFC"), fw::MakeID("GrFC"), fw::MakeID("BlFC")};
  if (!have) {
    for (fw::IDType id : texts) SetTextById(id, tb::Str255(" "));
    for (fw::IDType id : percents) SetTextById(id, tb::Str255("0"));
    return;
  }
  const ElementRecord* e = ElementHeader(element);
  SetTextById(kNameId, tb::Str255(NameOf(element)));
  // Elements of space 2 have a material in place of a fill, so their fill colour is shown as zero
  // and the pattern and hatch fields stay empty.
  const bool solid = kind->ElementSpace(element) == 2;
  const tb::RGBColor pen = e->penColour;
  const tb::RGBColor fill = solid ? tb::RGBColor{0, 0, 0} : e->fillColour;
  // The order must match that of the percents array: three pen components, then three fill
  // components.
  const std::uint16_t values[6] = {pen.red, pen.green, pen.blue, fill.red, fill.green, fill.blue};
  for (std::size_t i = 0; i < 6; ++i)
    SetTextById(percents[i], tb::Str255(std::to_string(ComponentToPercent(values[i]))));
  // Asks the element's kind for the same text that its report has in that column, so the page does
  // no formatting of its own.
  auto column = [&](std::int16_t c) {
    tb::Str255 t;
    kind->GetReportText(element, c, nullptr, t);
    return t;
  };
  SetTextById(fw::MakeID("Weig"), column(3));
  SetTextById(fw::MakeID("Dash"), column(4));
  SetTextById(fw::MakeID("Arro"), column(5));
  SetTextById(fw::MakeID("Laye"), column(10));
  if (solid) {
    SetTextById(fw::MakeID("Mate"), column(8));
    SetTextById(fw::MakeID("Patt"), tb::Str255(""));
    SetTextById(fw::MakeID("Hatc"), tb::Str255(""));
  } else {
    // The other of pattern and hatch shows its table's first entry.
    tb::Str255 first;
    // One number covers both tables: below 255 it is a pattern, from 255 on a hatch. With 300 the
    // hatch field gets the text of column 7 and the pattern field the first pattern's name; with
    // 12 it is the other way round.
    const bool hatch = e->fillPattern >= 255;
    FirstEntryName(*d, hatch ? kPatternsSlot : kHatchesSlot, first);
    SetTextById(fw::MakeID("Patt"), hatch ? first : column(7));
    SetTextById(fw::MakeID("Hatc"), hatch ? column(7) : first);
    SetTextById(fw::MakeID("Mate"), tb::Str255(""));
  }
}

void TElementPropertiesView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                            const tb::EventRecord* event) {
  if (!IsSkippedDialogEvent(eventNumber) && eventNumber == kSelectionChosenEvent)
    LoadSelection(false, false);
  TPropertiesFloatView::RespondToEvent(eventNumber, source, event);
}

void TDrawPropertiesView::Draw(const fw::VRect& area) {
  TFeedBackView::Draw(area);
  TMainDocument* d = CurrentPropertiesDocument();
  const ElementRecord* e = element ? ElementHeader(element) : nullptr;
  TTool* kind = element ? ToolOfElement(element) : nullptr;
  if (!d || !e || !kind) return;
  const bool solid = kind->ElementSpace(element) == 2;
  const fw::VRect extent = GetExtent();
  // The rectangle is both the area to fill and the clip for the drawing context.
  tb::Rect r = ViewToQDRect(extent);
  SaveDrawState saved;
  const fw::IDType id = GetIdentifier();
  // The context draws into this swatch for the time of the drawing.
  TVQuickDraw* context = d->drawingContext;
  const tb::Rect previousClip = context ? context->SetClipRect(r) : tb::Rect{};
  // Puts the previous clip back however the function is left; otherwise the context would go on
  // drawing the document clipped to this swatch.
  tb::ScopeExit restoreClip([context, previousClip] {
    if (context) context->SetClipRect(previousClip);
  });
  // The view's identifier decides which property it paints. A swatch that does not apply to the
  // element shows only what the inherited Draw painted. A flat element with fill number 0
  // therefore leaves both the pattern and the hatch swatch empty, because their ranges start at 1
  // and 255.
  if (id == fw::MakeID("PeCo") || (id == fw::MakeID("FiCo") && !solid)) {
    const tb::RGBColor colour = id == fw::MakeID("PeCo") ? e->penColour : e->fillColour;
    tb::RGBForeColor(&colour);
    tb::PaintRect(&r);
  } else if (id == fw::MakeID("PaVi") && !solid && e->fillPattern >= 1 && e->fillPattern <= 254) {
    tb::ForeColor(tb::blackColor);
    if (d->drawingContext) d->drawingContext->DrawRectPath(PixelRectOf(r), e->fillPattern);
  } else if (id == fw::MakeID("HaVi") && !solid && e->fillPattern >= 255) {
    tb::EraseRect(&r);
    tb::ForeColor(tb::blackColor);
    if (d->drawingContext) d->drawingContext->DrawRectPath(PixelRectOf(r), e->fillPattern);
  } else if (id == fw::MakeID("MaVi") && solid && e->fillPattern != 0) {
    if (tb::PicHandle pic = MaterialPreviewPicture(*d, e->fillPattern)) {
      tb::Rect frame = tb::GetPictureFrame(pic);
      // Moves the picture's frame to the swatch's top left corner and keeps its size. With r.left
      // 10 and frame.left 50 the shift is -40. A larger picture is not scaled down.
      tb::OffsetRect(&frame, static_cast<std::int16_t>(r.left - frame.left),
                     static_cast<std::int16_t>(r.top - frame.top));
      tb::DrawPicture(pic, &frame);
    }
  }
}

// ---- The element-class page -----------------------------------------------------------------

TElementClassView* TClassPropertiesView::ClassPage() const {
  // The lookup is not const, hence the cast. The result is null when the page has no such view,
  // and the callers then skip their work.
  return dynamic_cast<TElementClassView*>(
      const_cast<TClassPropertiesView*>(this)->FindSubviewById(fw::MakeID("ClsP")));
}

void TClassPropertiesView::LoadSelection(bool refill, bool) {
  tb::Handle t;
  element = ElementFromPopup(&t, refill, true);
  top = t;
  kind = element ? ToolOfElement(element) : nullptr;
  ShowElementFeedback(element);
  if (TElementClassView* page = ClassPage()) {
    // A name the page gives the element shows in the element pop-up at once.
    page->renameHook = [this](const tb::Str255& name) { RenameInPopup(name); };
    // The element is set before Attach, so that the page attaches to the new element and not to
    // the previous one.
    page->SetShownElement(element);
    page->Attach();
  }
}

void TClassPropertiesView::ApplyEdits() {
  // Without an element there is nothing to write to, even when the class page exists.
  if (TElementClassView* page = ClassPage(); page && element) page->Apply();
}

void TClassPropertiesView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                          const tb::EventRecord* event) {
  TPropertiesFloatView::RespondToEvent(eventNumber, source, event);
  if (!IsSkippedDialogEvent(eventNumber) && eventNumber == kSelectionChosenEvent)
    LoadSelection(false, false);
}

// ---- The window -----------------------------------------------------------------------------

TPropertiesFloatWindow::TPropertiesFloatWindow() {
  // The window starts with the coordinate mode of the front drawing's layout; without a drawing or
  // a layout the field keeps its default.
  if (TMainDocument* d = CurrentPropertiesDocument())
    if (d->layout) displayMode = d->layout->coordinateMode;
}

TPropertiesFloatWindow::~TPropertiesFloatWindow() {
  if (page) {
    // The page pointer is cleared first, so nothing called during the removal can reach the page
    // through it. The target moves to the window because a field of the page may still hold it.
    // Pending edits are not applied here; Close does that.
    TPropertiesFloatView* p = page;
    page = nullptr;
    SetTarget(this);
    if (p->GetSuperView()) p->GetSuperView()->RemoveSubView(p);
    p->Free();
  }
  if (gPropertiesWindow == this) gPropertiesWindow = nullptr;
}

void TPropertiesFloatWindow::DoPostCreate() {
  T3DFloatWindow::DoPostCreate();
  for (int k = 1; k <= 4; ++k)
    tabs[std::size_t(k - 1)] = dynamic_cast<fw::TControl*>(FindSubviewById(TabId(k)));
  // The tabs and the container must be known before ShowTab, which highlights the one and fills
  // the other.
  container = FindSubviewById(kContainerId);
  ShowTab(1);
}

// Switches to tab k, 1 to 4, and fits the window to its page. Calling it for the tab already shown
// keeps the page with its edits and only repeats the sizing and the selection of the first field.
void TPropertiesFloatWindow::ShowTab(std::int16_t k) {
  if (k < 1 || k > 4) return;
  if (k != currentTab) {
    if (currentTab >= 1 && tabs[std::size_t(currentTab - 1)])
      tabs[std::size_t(currentTab - 1)]->SetHilite(false, true);
    if (tabs[std::size_t(k - 1)]) tabs[std::size_t(k - 1)]->SetHilite(true, true);
    currentTab = k;
    if (container) {
      if (page) {
        TPropertiesFloatView* old = page;
        // The old page applies its pending edits as it goes.
        old->Close();
        page = nullptr;
        // A field of the old page may be the target while it is edited.
        SetTarget(this);
        container->RemoveSubView(old);
        old->Free();
      }
      // The pages in tab order; the entry for tab k is at k - 1.
      static constexpr std::int16_t kPages[4] = {kCoordinatePageViewId, kClassPageViewId,
                                                 kAppearancePageViewId, kParameterPageViewId};
      fw::TView* built = fw::CreateViewsFromTemplate(kPages[k - 1], nullptr, nullptr);
      page = dynamic_cast<TPropertiesFloatView*>(built);
      // A template that builds some other type of view is freed at once, since nothing else would
      // own it. The window then stays without a page.
      if (!page && built) built->Free();
      if (page) {
        page->SetIdentifier(kPageId);
        if (k == 2) {
          // The class page of the attributes goes into its frame.
          if (fw::TView* classPage =
                  fw::CreateViewsFromTemplate(kClassPageView, nullptr, nullptr)) {
            // Placed 30 pixels down, which leaves room above it for the page's own controls.
            classPage->SetLocation(fw::VPoint{30, 0}, false);
            page->AddSubView(classPage);
          }
        }
        container->AddSubView(page);
        page->ForceRedraw();
        // A new page has an empty pop-up, so it is filled here and the page starts on the first
        // selected element.
        page->LoadSelection(true, false);
      }
    }
  }
  if (page) {
    // The window ends 30 pixels below the page.
    const fw::VPoint size = GetSize();
    const fw::VRect pageFrame = page->GetFrame();
    const fw::VRect containerFrame = container ? container->GetFrame() : fw::VRect{};
    // For example, a container at 40 and a page ending at 200 inside it give 40 + 200 + 30 = 270.
    const std::int32_t full = containerFrame.top + pageFrame.bottom + 30;
    auto* arrow = dynamic_cast<TSizeArrowControl*>(page->FindSubviewById(kSizeArrowId));
    if (arrow) {
      // The arrow gets the full height because it depends on the page and has to be set again for
      // each one.
      arrow->fullHeight = full;
      arrow->SetState(expanded ? 1 : 0);
    }
    // A page without an arrow always gets its full height; one with an arrow only while the window
    // is expanded. The width stays as it is.
    if (!arrow || expanded) ResizeTo(fw::VPoint{static_cast<fw::VCoordinate>(full), size.h});
  }
  if (page && IsActive()) {
    // Only the first two pages have a field to start in; the others give 0 and leave the target
    // alone. A dimmed field is not selected.
    const fw::IDType first = k == 1 ? fw::MakeID("Edi1") : k == 2 ? fw::MakeID("EdT0") : 0;
    if (first)
      if (auto* field = dynamic_cast<fw::TEditText*>(page->FindSubviewById(first)))
        if (!field->IsDimmed()) field->SelectAll();
  }
}

void TPropertiesFloatWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                            const tb::EventRecord* event) {
  T3DFloatWindow::RespondToEvent(eventNumber, source, event);
  if (IsSkippedDialogEvent(eventNumber)) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  if (!view) return;
  // Both the identifier and the view itself are compared, so a view inside a page that happens to
  // use a tab's identifier does not switch pages.
  for (int k = 1; k <= 4; ++k)
    if (view->GetIdentifier() == TabId(k) && view == tabs[std::size_t(k - 1)]) {
      ShowTab(static_cast<std::int16_t>(k));
      return;
    }
  // Remembered in the window and not in the arrow, because the arrow goes away with its page;
  // ShowTab gives the state to the next one.
  if (view->GetIdentifier() == kSizeArrowId) expanded = !expanded;
}

void TPropertiesFloatWindow::PrepareMenus() {
  T3DFloatWindow::PrepareMenus();
  // Gives the keyboard back to the drawing each time the menus are prepared.
  ReturnTargetToDocument();
}

void TPropertiesFloatWindow::Close() {
  // The page applies its edits while the window is still whole. It is freed later, by the
  // destructor.
  if (page) page->Close();
  if (gPropertiesWindow == this) gPropertiesWindow = nullptr;
  T3DFloatWindow::Close();
}

TPropertiesFloatWindow* GetPropertiesWindow() { return gPropertiesWindow; }

// Brings the open window to the front, or builds it. A window of the wrong type from the template
// is freed before the failure is signalled, and the global pointer is null by then.
TPropertiesFloatWindow* ShowPropertiesWindow() {
  if (gPropertiesWindow) {
    gPropertiesWindow->Select();
    return gPropertiesWindow;
  }
  fw::TWindow* window = fw::NewWindowFromTemplate(kPropertiesWindowViewId);
  gPropertiesWindow = dynamic_cast<TPropertiesFloatWindow*>(window);
  if (!gPropertiesWindow) {
    if (window) window->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "view 2033");
  }
  gPropertiesWindow->Open();
  return gPropertiesWindow;
}

// Only sets a mark; the reload waits for RefreshPropertiesWindow, so many changes in a row cost
// one reload.
void MarkPropertiesDirty() { DocumentRefreshMarks().propertiesWindow = true; }

// Concerns only the coordinate page, and only while it shows an element. It raises the page's
// changed flag without reloading anything.
void NoteCoordinatePageChanged() {
  if (!gPropertiesWindow || gPropertiesWindow->currentTab != 1) return;
  if (auto* page = dynamic_cast<TElementXYZView*>(gPropertiesWindow->page); page && page->top)
    page->changed = true;
}

// Reloads the page when it is marked out of date or when clear is set. The pop-up is filled again,
// so the page returns to the first selected element. Without a window the function returns before
// it touches the mark.
void RefreshPropertiesWindow(bool clear) {
  if (!gPropertiesWindow) return;
  if (!DocumentRefreshMarks().propertiesWindow && !clear) return;
  if (auto* page = dynamic_cast<TPropertiesFloatView*>(gPropertiesWindow->FindSubviewById(kPageId)))
    page->LoadSelection(true, clear);
  DocumentRefreshMarks().propertiesWindow = false;
}

// Asks for each class record once so that the classes are registered with the framework before a
// template names them. It must run before the window is first built.
void PropertiesUnitInit() {
  (void)TSelectedElmtsTESPopUp::ClassRecord();
  (void)TSelectedElmtsTLView::ClassRecord();
  (void)TCountListView::ClassRecord();
  (void)TDragCellCommand::ClassRecord();
  (void)TPropertiesFloatView::ClassRecord();
  (void)TElementXYZView::ClassRecord();
  (void)TElementParamView::ClassRecord();
  (void)TElementPropertiesView::ClassRecord();
  (void)TClassPropertiesView::ClassRecord();
  (void)TDrawPropertiesView::ClassRecord();
  (void)TPropertiesFloatWindow::ClassRecord();
  InitClassPageClasses();
  // The document code reaches this window through these three functions and needs no knowledge of
  // its classes.
  SetShowPropertiesProc([](TMainDocument&) { ShowPropertiesWindow(); });
  SetRefreshPropertiesProc(RefreshPropertiesWindow);
  SetCoordinatesEditedProc(NoteCoordinatePageChanged);
}

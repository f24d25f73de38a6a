/*
 * Runs a floating window that holds a set of selection criteria and applies them to the elements
 * of the front drawing. The criteria live in plain fields such as layerChoice and penColour;
 * SetControls writes them into the controls, and RespondToEvent reads a changed control back into
 * its field. SelectMatching walks the visible elements of the current space and selects those that
 * SelectionMatches accepts. While the 'Clon' box is on, Refresh replaces the criteria with those
 * of the last selected element, so a criterion changed by hand turns that box off. Menu item
 * numbers differ from the stored values by fixed offsets, which SetControls and RespondToEvent
 * apply in opposite directions.
 */
#include "views/windows/selection_window.h"

#include <algorithm>
#include <vector>

#include "attributes/attribute_records.h"
#include "attributes/colors_handler.h"
#include "attributes/materials_handler.h"
#include "context/drawing_context.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/picture_helpers.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/update_area.h"
#include "platform/failures/failures.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/mac_roman_case.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/draw_state.h"
#include "ui/menus/pallete.h"

ORB_FW_DEFINE_CLASS(TSelectionFloatWindow, T3DFloatWindow)
ORB_FW_DEFINE_CLASS(TSelectFeedBackView, TFeedBackView)
ORB_FW_DEFINE_CLASS(TSpelMenuControl, TpelMenuControl)
ORB_FW_DEFINE_CLASS(TESToolsMC, TMenuCObj)

namespace {

// The one open window, or null. ShowSelectionWindow sets it; Close and the destructor clear it.
TSelectionFloatWindow* gSelectionWindow = nullptr;

// Indexes into the document's attributeTables. The entries are fetched with dynamic_cast, so an
// empty slot or a table of another class comes back as null and has to be tested for.
constexpr std::size_t kColoursSlot = 1;
constexpr std::size_t kMaterialsSlot = 0;

// Null both when there is no front document and when it is not a TMainDocument, so callers treat
// the two cases alike.
TMainDocument* CurrentDocument() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

fw::IDType Numbered(const char (&prefix)[5], int digit) {
  return fw::MakeID(prefix) - '0' + static_cast<fw::IDType>('0' + digit);
}

// The record keeps the name as a length byte followed by the characters. The length is capped at
// 31, the same limit ReadNameField puts on the typed name, so the two can be compared.
std::string NameOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return {};
  return std::string(reinterpret_cast<const char*>(e->name + 1),
                     std::min<std::size_t>(e->name[0], 31));
}

bool SameColour(const tb::RGBColor& a, const tb::RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TColorsHandler* Colours(TMainDocument& d) {
  return dynamic_cast<TColorsHandler*>(d.attributeTables[kColoursSlot]);
}

// The last colour entry equal to the colour; 0 when none.
std::int16_t ColourItem(TMainDocument& d, const tb::RGBColor& colour) {
  TColorsHandler* table = Colours(d);
  if (!table) return 0;
  std::int16_t found = 0;
  for (std::int16_t n = 1; n <= table->CountEntries(); ++n)
    if (SameColour(table->Colour(n), colour)) found = n;
  return found;
}

TpelMenuControl* MenuControl(fw::TView& window, int digit) {
  return dynamic_cast<TpelMenuControl*>(window.FindSubviewById(Numbered("MC01", digit)));
}

// Carried through the untyped userData pointer of ForEachMember. It lives on the stack of
// SelectMatching and is valid only during that call.
struct SelectVisit {
  const TSelectionFloatWindow* window;
  UpdateArea* area;
};

// The ForEachMember callback: tests one member, marks it selected through its own tool and adds it
// to the shared update area, which SelectMatching invalidates once at the end.
void SelectIfMatching(tb::Handle* member, void* userData) {
  auto& v = *static_cast<SelectVisit*>(userData);
  if (!member || !*member || !v.window->SelectionMatches(*member)) return;
  if (TTool* tool = ToolOfElement(*member)) tool->SetSelected(*member, 1);
  UpdateAreaAddElement(*v.area, *member);
}

}  // namespace

std::int16_t ToolCommandForItem(std::int16_t item) {
  const std::vector<PaletteCommandEntry>* list = PaletteCommandList();
  if (!list) return 0;
  TMainDocument* d = CurrentDocument();
  // With no document the palette is read as in drawing mode 1, so neither replacement below
  // applies.
  const bool drafting = !d || d->displayState.documentMode == 1;
  // The item is replaced before the range test. With a list of 24 entries, item 25 gives the 24th
  // command outside mode 1 but 0 inside it.
  if (!drafting && item == 25) item = 24;
  if (item < 1 || item > static_cast<std::int16_t>(list->size())) return 0;
  std::int16_t command = (*list)[std::size_t(item - 1)].command;
  if (d && !drafting && command == 1900) command = 1901;
  return command;
}

// ---- The window -----------------------------------------------------------------------------

TSelectionFloatWindow::~TSelectionFloatWindow() {
  if (gSelectionWindow == this) gSelectionWindow = nullptr;
}

// Finds the check boxes, then brings the controls in line with the default criteria.
// FillLayerPopup has to come before SetControls, because it rebuilds the layer items that
// SetControls chooses from. Recording the document id last keeps the first Refresh from dimming
// everything again for the same drawing.
void TSelectionFloatWindow::DoPostCreate() {
  auto box = [this](const char(&id)[5]) {
    return dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID(id)));
  };
  layerBox = box("Laye");
  nameBox = box("Name");
  kindBox = box("Tool");
  propBox = box("Prop");
  penBox = box("ChB1");
  weightBox = box("ChB2");
  headBox = box("ChB3");
  typeBox = box("ChB4");
  fillBox = box("ChB5");
  patternBox = box("ChB6");
  hatchBox = box("ChB7");
  materialBox = box("ChB8");
  T3DFloatWindow::DoPostCreate();
  FillLayerPopup(true);
  SetControls(true);
  setUpForId_ = IdOf(CurrentDocument());
}

tb::ObjectId TSelectionFloatWindow::IdOf(TMainDocument* document) {
  return document ? document->GetObjectId() : tb::kNoObject;
}

// Works as a chain of early exits: each criterion that is on can only reject, and one that is off
// is skipped. With every box off each element passes, which is why UpdateSelectButton dims 'Sele'
// in that state.
bool TSelectionFloatWindow::SelectionMatches(tb::Handle element) const {
  TMainDocument* d = CurrentDocument();
  if (!d) return false;
  const ElementRecord* e = element ? ElementHeader(element) : nullptr;
  // Without a record or a current space there is nothing to compare, and the element passes.
  // SelectMatching returns earlier when there is no space, and its callback drops null handles.
  if (!e || !d->currentSpace) return true;
  TTool* tool = ToolOfElement(element);
  const bool is3D = tool && tool->ElementSpace(element) == 2;
  if (On(layerBox) && layerChoice != -2) {
    // The current layer is resolved at the time of the test, so choice -1 follows a later change
    // of layer, while a number from 0 up stays tied to that layer.
    const std::int16_t wanted = layerChoice == -1 ? d->currentSpace->CurrentLayer() : layerChoice;
    if (e->layer != wanted) return false;
  }
  // The flags make the comparison ignore case but respect accents: "wall" matches "Wall", but
  // "cafe" does not match "café".
  if (On(nameBox) && !tb::EqualString(NameOf(element), name, false, true)) return false;
  if (On(kindBox) && (!tool || tool->kind != elementKind)) return false;
  // With 'Prop' off the eight attribute boxes are ignored, even if some of them are still checked.
  if (!On(propBox)) return true;
  if (On(penBox) && !SameColour(e->penColour, penColour)) return false;
  // An attribute of the other space fails the element: the 2D attributes
  // never select a 3D element and the material never a 2D one.
  if (!is3D) {
    if (On(weightBox) && e->pen.lineWeight != lineWeight) return false;
    // A line passes when either end has the wanted head; it is rejected only when both ends differ
    // from it.
    if (On(headBox) && e->pen.startHead != lineHead && e->pen.endHead != lineHead) return false;
    if (On(typeBox) && e->pen.lineType != lineType) return false;
    if (On(fillBox) && !SameColour(e->fillColour, fillColour)) return false;
    // Pattern and hatch are compared with the same field, so with both boxes on an element passes
    // only if the two choices hold the same number.
    if (On(patternBox) && e->fillPattern != pattern) return false;
    if (On(hatchBox) && e->fillPattern != hatch) return false;
    return !On(materialBox);
  }
  for (const fw::TControl* b : {weightBox, headBox, typeBox, fillBox, patternBox, hatchBox})
    if (On(b)) return false;
  // For a 3D element fillPattern holds the material number, the same reading TakeCriteriaFrom
  // uses.
  return !On(materialBox) || e->fillPattern == material;
}

// Clears the old selection unless 'AddS' is on, reads the name as typed now, then tests the
// visible elements of the 2D list and after it the 3D list. Does nothing without a document and a
// current space.
void TSelectionFloatWindow::SelectMatching() {
  TMainDocument* d = CurrentDocument();
  if (!d || !d->currentSpace) return;
  // 'Clon' goes off first. Otherwise the next Refresh would take the criteria from one of the
  // elements selected here and overwrite the ones just used.
  if (auto* clone = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("Clon"))))
    clone->SetValue(0, true);
  TLayerHandler& space = *d->currentSpace;
  auto* add = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("AddS")));
  if (!add || add->GetValue() == 0) space.DeselectAll(false);
  ReadNameField();
  UpdateArea area;
  UpdateAreaInitForView(area, d->layout ? d->layout->currentSpace : 1);
  SelectVisit visit{this, &area};
  for (TLayerG* list : {space.list2D, space.list3D}) {
    if (!list) continue;
    // The handles are collected before any of them is selected, so the callbacks run outside the
    // list's iteration. Saving and restoring the iteration state lets a walk already under way on
    // this list go on from its place.
    std::vector<tb::Handle> visible;
    const TLayerG::IterationState saved = list->SaveIteration();
    list->ObjectListBeginIteration();
    tb::Handle h;
    while (list->ObjectListNextVisible(&h)) visible.push_back(h);
    list->RestoreIteration(saved);
    for (tb::Handle element : visible)
      if (TTool* tool = ToolOfElement(element))
        tool->ForEachMember(&element, &SelectIfMatching, &visit);
  }
  space.InvalidateArea(area);
}

// Copies the element's values into the criteria and shows them. Check boxes are left as they are,
// so this changes what is compared, not which criteria count. Nothing changes if the document, its
// current space, the record or the tool is missing.
void TSelectionFloatWindow::TakeCriteriaFrom(tb::Handle element) {
  TMainDocument* d = CurrentDocument();
  const ElementRecord* e = element ? ElementHeader(element) : nullptr;
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  if (!d || !d->currentSpace || !e || !tool) return;
  elementKind = tool->kind;
  // This is the element's own layer number, so the choice becomes a fixed layer even when that
  // layer is the current one.
  layerChoice = e->layer;
  name = NameOf(element);
  penColour = e->penColour;
  if (tool->ElementSpace(element) != 2) {
    lineWeight = e->pen.lineWeight;
    // The end head wins over the start head.
    lineHead = 0;
    if (e->pen.startHead != 0) lineHead = e->pen.startHead;
    if (e->pen.endHead != 0) lineHead = e->pen.endHead;
    lineType = e->pen.lineType;
    fillColour = e->fillColour;
    // The one stored number goes to both choices. The feedback views tell them apart by range: 1
    // to 254 is drawn as a pattern, 255 and up as a hatch.
    pattern = e->fillPattern;
    hatch = e->fillPattern;
  } else {
    // A 3D element supplies only its material and pen colour; the 2D attribute choices keep their
    // earlier values.
    material = e->fillPattern;
  }
  SetControls(true);
}

// Moves the criteria into the controls. The reverse direction is in RespondToEvent, and the item
// offsets in the two must stay in step.
void TSelectionFloatWindow::SetControls(bool redrawFeedback) {
  TMainDocument* d = CurrentDocument();
  if (auto* layers = dynamic_cast<fw::TPopup*>(FindSubviewById(fw::MakeID("LayP")))) {
    std::int16_t item = 1;
    if (layerChoice < 0) {
      // The two fixed items come first: -2 (any layer) becomes item 1 and -1 (current layer) item
      // 2. The layer at order position 3 becomes item 5 through the branch below.
      item = static_cast<std::int16_t>(layerChoice + 3);
    } else if (d && d->currentSpace && d->currentSpace->CurrentList()) {
      item = static_cast<std::int16_t>(
          d->currentSpace->CurrentList()->LayerOrderPositionOf(layerChoice) + 2);
    }
    layers->SetCurrentItem(item, true);
  }
  if (auto* kinds = dynamic_cast<TpelMenuControl*>(FindSubviewById(fw::MakeID("ToCo")));
      kinds && d && d->toolHandler && elementKind > 0) {
    if (TTool* tool = d->toolHandler->ToolOfKind(elementKind)) {
      // There is no direct way from a kind to its cell, so each cell's command is compared with
      // the tool's command and the first match is chosen. Without a match the control keeps its
      // present cell.
      for (std::int16_t item = 1; item <= kinds->CellCount(); ++item)
        if (ToolCommandForItem(item) == tool->commandNumber) {
          kinds->SetCurrentItem(item, true);
          break;
        }
    }
  }
  if (auto* field = dynamic_cast<fw::TEditText*>(FindSubviewById(fw::MakeID("ONam"))))
    field->SetText(name, true);
  // Item numbers for the eight attribute menus, in the order of the switch in RespondToEvent. The
  // defaults give weight 1 as item 4, head 1 as 5, pattern 1 as 2, hatch 256 as 2 and material 2
  // as 6. A colour that is not in the table gives 0.
  const std::int16_t values[8] = {
      d ? ColourItem(*d, penColour) : std::int16_t(0),  static_cast<std::int16_t>(lineWeight + 3),
      static_cast<std::int16_t>(lineHead + 4),          lineType,
      d ? ColourItem(*d, fillColour) : std::int16_t(0), static_cast<std::int16_t>(pattern + 1),
      static_cast<std::int16_t>(hatch - 254),           static_cast<std::int16_t>(material + 4)};
  for (int k = 1; k <= 8; ++k)
    if (TpelMenuControl* m = MenuControl(*this, k)) m->SetCurrentItem(values[k - 1], true);
  if (redrawFeedback)
    for (int k = 1; k <= 8; ++k)
      if (fw::TView* fb = FindSubviewById(Numbered("FB01", k))) fb->ForceRedraw();
}

// 'Sele' needs a document and at least one of the four main boxes. The attribute boxes are not
// asked, since they have no effect without 'Prop'.
void TSelectionFloatWindow::UpdateSelectButton() {
  auto* select = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("Sele")));
  if (!select) return;
  const bool any = On(nameBox) || On(layerBox) || On(kindBox) || On(propBox);
  select->DimState(!CurrentDocument() || !any, true);
}

void TSelectionFloatWindow::ReadNameField() {
  if (auto* field = dynamic_cast<fw::TEditText*>(FindSubviewById(fw::MakeID("ONam"))))
    name = field->GetText().substr(0, 31);
}

// The attribute boxes stay dimmed while 'Prop' is off, even when the rest is enabled. 'Sele' and
// 'Clon' are left out because UpdateSelectButton and Refresh set them by rules of their own.
void TSelectionFloatWindow::DimAllControls(bool dim) {
  auto dimId = [this](fw::IDType id, bool state) {
    if (fw::TView* v = FindSubviewById(id)) v->DimState(state, true);
  };
  for (fw::IDType id :
       {fw::MakeID("ToCo"), fw::MakeID("LayP"), fw::MakeID("ONam"), fw::MakeID("Name"),
        fw::MakeID("Laye"), fw::MakeID("Tool"), fw::MakeID("Prop")})
    dimId(id, dim);
  for (int k = 1; k <= 8; ++k) dimId(Numbered("MC01", k), dim);
  const bool attributesDimmed = dim || !On(propBox);
  for (fw::TControl* b :
       {penBox, weightBox, headBox, typeBox, fillBox, patternBox, hatchBox, materialBox})
    if (b) b->DimState(attributesDimmed, true);
  dimId(fw::MakeID("AddS"), dim);
}

// Rebuilds the layer items and resets the choice to any layer. Without force this happens only
// when a document is present and its layerMenu mark is set; the mark is read here but not cleared.
void TSelectionFloatWindow::FillLayerPopup(bool force) {
  auto* layers = dynamic_cast<fw::TPopup*>(FindSubviewById(fw::MakeID("LayP")));
  if (!layers) return;
  TMainDocument* d = CurrentDocument();
  if (!force && !(d && DocumentRefreshMarks().layerMenu)) return;
  std::vector<std::string> items;
  // The first two items are the fixed choices and are carried over. Layers follow in their order,
  // so order position p lands on item p + 2.
  for (std::int16_t i = 1; i <= std::min<std::int16_t>(2, layers->CountItems()); ++i)
    items.push_back(layers->GetItemText(i));
  TLayerG* list = d && d->currentSpace ? d->currentSpace->CurrentList() : nullptr;
  if (list) {
    for (std::int32_t p = 1; p <= list->LayerOrderCount(); ++p) {
      tb::Str31 layerName;
      bool visible = false, locked = false;
      list->LayerGetNameAndFlags(static_cast<std::int16_t>(list->LayerOrderAt(std::int16_t(p))),
                                 layerName, &visible, &locked);
      // An unnamed layer still gets an item; leaving it out would shift the later items away from
      // their order positions.
      items.push_back(layerName.Str().empty() ? " " : layerName.Str());
    }
  }
  layers->SetItems(items);
  // A layer number chosen from the previous list may mean something else in the new one, so the
  // choice falls back to any layer.
  layerChoice = -2;
  layers->SetCurrentItem(1, true);
}

// The layer popup comes first because rebuilding it resets layerChoice; TakeCriteriaFrom may then
// set the choice again from the selected element.
void TSelectionFloatWindow::Refresh() {
  FillLayerPopup(false);
  TMainDocument* d = CurrentDocument();
  tb::Handle selected =
      d && d->currentSpace ? d->currentSpace->LastSelectedElement(true) : tb::kNoHandle;
  auto* clone = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("Clon")));
  if (clone && clone->GetValue() != 0) {
    auto* field = dynamic_cast<fw::TEditText*>(FindSubviewById(fw::MakeID("ONam")));
    // SetControls leaves the field and name equal, so a difference means the text was edited
    // since. Turning 'Clon' off here keeps the typed name from being replaced by the element's
    // name.
    if (field && field->GetText() != name) clone->SetValue(0, true);
  }
  if (selected && clone && clone->GetValue() != 0) TakeCriteriaFrom(selected);
  if (clone) clone->DimState(!selected, true);
  // Dimming is redone only when the front drawing has changed, including a change to or from no
  // drawing.
  if (IdOf(d) != setUpForId_) {
    DimAllControls(d == nullptr);
    setUpForId_ = IdOf(d);
  }
}

// Lets the base class react first, then finds the control by its identifier and stores its new
// value. The button state and the name are brought up to date for every event that passes the test
// below, whatever its source.
void TSelectionFloatWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                           const tb::EventRecord* event) {
  T3DFloatWindow::RespondToEvent(eventNumber, source, event);
  TMainDocument* d = CurrentDocument();
  if (!d || IsSkippedDialogEvent(eventNumber)) return;
  UpdateSelectButton();
  ReadNameField();
  auto* view = dynamic_cast<fw::TView*>(source);
  if (!view) return;
  const fw::IDType id = view->GetIdentifier();
  bool changed = false;
  if (id == fw::MakeID("Prop")) {
    for (fw::TControl* b :
         {penBox, weightBox, headBox, typeBox, fillBox, patternBox, hatchBox, materialBox})
      if (b) b->DimState(!On(propBox), true);
  } else if (id == fw::MakeID("ToCo")) {
    auto* kinds = dynamic_cast<TpelMenuControl*>(view);
    const std::int16_t value = kinds ? kinds->CurrentCell() : 0;
    if (value != 0 && d->toolHandler) {
      if (TTool* tool = d->toolHandler->FindToolById(ToolCommandForItem(value))) {
        elementKind = tool->kind;
        changed = true;
      }
    }
  } else if (id == fw::MakeID("LayP")) {
    auto* layers = dynamic_cast<fw::TPopup*>(view);
    const std::int16_t item = layers ? layers->GetCurrentItem() : 1;
    TLayerG* list = d->currentSpace ? d->currentSpace->CurrentList() : nullptr;
    if (item == 1) {
      layerChoice = -2;
    } else if (item == 2) {
      layerChoice = -1;
    } else if (list) {
      // Undoes the item numbering of FillLayerPopup: item 5 is order position 3, and the layer
      // number at that position is stored, not the position.
      layerChoice = static_cast<std::int16_t>(list->LayerOrderAt(std::int16_t(item - 2)));
    }
    changed = true;
  } else if (id == fw::MakeID("Sele")) {
    SelectMatching();
  } else if ((id >> 8) == (fw::MakeID("MC01") >> 8)) {
    const int digit = static_cast<int>(id & 0xFF) - '0';
    auto* m = dynamic_cast<TpelMenuControl*>(view);
    const std::int16_t v = m ? m->CurrentCell() : 0;
    TColorsHandler* colours = Colours(*d);
    std::int16_t* field = nullptr;
    std::int16_t value = 0;
    switch (digit) {
      case 1:
      case 5: {
        tb::RGBColor& target = digit == 1 ? penColour : fillColour;
        const tb::RGBColor before = target;
        // Without a colour table or a valid item the old colour stays. The comparison is by value,
        // so picking a second entry with the same colour does not count as a change.
        if (colours && v >= 1) target = colours->Colour(v);
        changed = !SameColour(before, target);
        break;
      }
      case 2:
        field = &lineWeight;
        // From here on each case undoes the offset used in SetControls: item 4 gives weight 1, and
        // hatch item 2 gives 256.
        value = static_cast<std::int16_t>(v - 3);
        break;
      case 3:
        field = &lineHead;
        value = static_cast<std::int16_t>(v - 4);
        break;
      case 4:
        field = &lineType;
        value = v;
        break;
      case 6:
        field = &pattern;
        value = static_cast<std::int16_t>(v - 1);
        break;
      case 7:
        field = &hatch;
        value = static_cast<std::int16_t>(v + 254);
        break;
      case 8:
        field = &material;
        value = static_cast<std::int16_t>(v - 4);
        break;
      default:
        break;
    }
    // Choosing the value already held is not a change, so it neither redraws the feedback view nor
    // turns 'Clon' off.
    if (field && *field != value) {
      *field = value;
      changed = true;
    }
    if (changed)
      if (fw::TView* fb = FindSubviewById(Numbered("FB01", digit))) fb->ForceRedraw();
  }
  // A criterion set by hand must survive the next Refresh, which would otherwise copy the selected
  // element's values over it.
  if (changed)
    if (auto* clone = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("Clon"))))
      clone->SetValue(0, true);
}

void TSelectionFloatWindow::Activate(bool entering) {
  T3DFloatWindow::Activate(entering);
  if (entering) DimAllControls(CurrentDocument() == nullptr);
}

void TSelectionFloatWindow::PrepareMenus() {
  T3DFloatWindow::PrepareMenus();
  ReturnTargetToDocument();
}

void TSelectionFloatWindow::Close() {
  // Cleared before the base class closes the window, so that no caller can get the window through
  // gSelectionWindow while it is going away.
  if (gSelectionWindow == this) gSelectionWindow = nullptr;
  T3DFloatWindow::Close();
}

TSelectionFloatWindow* GetSelectionWindow() { return gSelectionWindow; }

// Brings the open window to the front, or builds one from the template. The pointer is set before
// Open, so GetSelectionWindow already finds the window while it opens.
TSelectionFloatWindow* ShowSelectionWindow() {
  if (gSelectionWindow) {
    gSelectionWindow->Select();
    return gSelectionWindow;
  }
  fw::TWindow* window = fw::NewWindowFromTemplate(kSelectionWindowViewId);
  gSelectionWindow = dynamic_cast<TSelectionFloatWindow*>(window);
  if (!gSelectionWindow) {
    // A window of another class is freed here, since nothing else holds it. The Open call below
    // relies on Failure not returning.
    if (window) window->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "view 1028");
  }
  gSelectionWindow->Open();
  return gSelectionWindow;
}

void RefreshSelectionWindow() {
  if (gSelectionWindow) gSelectionWindow->Refresh();
}

// ---- The feedback views and menu controls --------------------------------------------------

void TSelectFeedBackView::Draw(const fw::VRect& area) {
  TFeedBackView::Draw(area);
  tb::Rect r = ViewToQDRect(GetExtent());
  TMainDocument* d = CurrentDocument();
  if (!d) {
    tb::EraseRect(&r);
    return;
  }
  auto* window = dynamic_cast<TSelectionFloatWindow*>(GetWindow());
  if (!window) return;
  SaveDrawState saved;
  // The last character of the view's identifier picks the attribute, with the same digits as the
  // menus in RespondToEvent.
  const int digit = static_cast<int>(GetIdentifier() & 0xFF) - '0';
  const PixelRect pixels{double(r.top), double(r.left), double(r.bottom), double(r.right)};
  const double middle = (r.top + r.bottom) / 2.0;
  TVQuickDraw* context = d->drawingContext;
  // The context draws into this view for the time of the drawing.
  const tb::Rect previousClip = context ? context->SetClipRect(r) : tb::Rect{};
  switch (digit) {
    case 1:
    case 5: {
      const tb::RGBColor colour = digit == 1 ? window->penColour : window->fillColour;
      tb::RGBForeColor(&colour);
      tb::PaintRect(&r);
      break;
    }
    case 2:
    case 3:
    case 4:
      if (context) {
        // Each view varies its own attribute and holds the others at plain values: weight 1, no
        // heads, type 1. The pen is reset before and after so that no setting passes between this
        // sample and other drawing.
        context->ResetPen();
        context->SetLineWeightIndex(digit == 2 ? window->lineWeight : 1);
        context->SetLineHeads(digit == 3 ? window->lineHead : 0, 0);
        context->SetLineTypeIndex(digit == 4 ? window->lineType : 1);
        context->DrawSegmentWithHeads(r.left, middle, r.right, middle);
        context->ResetPen();
      }
      break;
    case 6:
      // Numbers outside 1 to 254 belong to the hatch view or to no pattern, and leave the base
      // drawing as it is.
      if (context && window->pattern > 0 && window->pattern < 255)
        context->DrawRectPath(pixels, window->pattern);
      break;
    case 7:
      if (context && window->hatch >= 255) {
        tb::EraseRect(&r);
        context->DrawRectPath(pixels, window->hatch);
      }
      break;
    case 8:
      if (window->material != 0)
        if (auto* table = dynamic_cast<TMaterialsHandler*>(d->attributeTables[kMaterialsSlot]))
          if (tb::PicHandle pic = table->Preview(window->material)) tb::DrawPicture(pic, &r);
      break;
    default:
      break;
  }
  if (context) context->SetClipRect(previousClip);
}

void TSpelMenuControl::DoPostCreate() {
  TpelMenuControl::DoPostCreate();
  InstallIconAdorner();
  if (auto* menu = dynamic_cast<TTearOffClusterObj*>(MenuObject())) {
    menu->showCurrentMark = true;
    menu->tearOffAllowed = false;
    // Starts on the menu's first value, whose cell number depends on the menu and is not always 1.
    menu->SetCurrentCell(menu->firstValueOffset);
  }
  runsCommands = false;
}

void TSpelMenuControl::PaintContent(const tb::Rect& extent) {
  TMenuCObj* menu = MenuObject();
  if (!showCurrentCell || !menu || menu->FirstItem() <= 0) return;
  SaveDrawState state;
  DrawPictureInRect(menu->FirstItem(), extent, IsDimmed(), IsHilited(), false, true, true);
}

// Takes the picture from the same list that ToolCommandForItem reads, with the same numbering from
// 1, so a cell's picture and its command stay together. An index out of range gives 0.
std::int16_t TESToolsMC::CellItem(std::int16_t index) const {
  const std::vector<PaletteCommandEntry>* list = PaletteCommandList();
  if (!list || index < 1 || index > static_cast<std::int16_t>(list->size())) return 0;
  return (*list)[std::size_t(index - 1)].picture;
}

std::int16_t TESToolsMC::CellCount() const {
  const std::vector<PaletteCommandEntry>* list = PaletteCommandList();
  return list ? static_cast<std::int16_t>(list->size()) : 0;
}

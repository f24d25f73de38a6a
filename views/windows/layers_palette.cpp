/*
 * Runs the floating layers palette: four parallel grids show one row per layer of the bound
 * drawing, and clicks, drags, a name field and two pop-ups edit those layers. A row is a place in
 * the list's layer order, so the views turn it into a layer number with the window's LayerOfRow
 * before they touch layer data. Bind attaches the window to a document and one of its layer lists
 * by pointer plus object id, and List and Document check both again at each use. Edits that alter
 * the drawing collect an UpdateArea, invalidate it and then mark the layers changed. One window,
 * held in gPalette, is created when first shown and rebound afterwards.
 */
#include "views/windows/layers_palette.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "attributes/colour_picker.h"
#include "core/alerts.h"
#include "core/view_helpers.h"
#include "document/document_parts.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/floating_windows.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/update_area.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/behavior.h"
#include "platform/framework/control_look.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/sound.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman_case.h"
#include "ui/draw_state.h"
#include "ui/look_colors.h"

ORB_FW_DEFINE_CLASS(TLayerListView, T3DTextListView)
ORB_FW_DEFINE_CLASS(TLayerGridView, TGridView)
ORB_FW_DEFINE_CLASS(TLayerActiveListView, TLayerGridView)
ORB_FW_DEFINE_CLASS(TLayerNumListView, T3DTextListView)
ORB_FW_DEFINE_CLASS(TLayerMDialogView, TView)
ORB_FW_DEFINE_CLASS(TLayerRowSelectCommand, TRowSelectCommand)
ORB_FW_DEFINE_CLASS(TColorButton2, TButton)
ORB_FW_DEFINE_CLASS(TTriStateBox, TCheckBox)
ORB_FW_DEFINE_CLASS(T3DFloatLayerWindow, T3DFloatWindow)
ORB_FW_DEFINE_CLASS(TLayerCommandsPopup, TPopup)

namespace {

// These identifiers are the link between the code and the window's template: DoPostCreate and the
// control code look the views up by them. A view that is not found, or has another class, comes
// back null from the cast and is skipped.
constexpr fw::IDType kLayerListId = fw::MakeID("LaLi");
constexpr fw::IDType kAttributeGridId = fw::MakeID("AtLi");
constexpr fw::IDType kActiveColumnId = fw::MakeID("AcLi");
constexpr fw::IDType kNumberColumnId = fw::MakeID("LnLi");
constexpr fw::IDType kNameFieldId = fw::MakeID("LNam");
constexpr fw::IDType kConfigPopupId = fw::MakeID("Set ");
constexpr fw::IDType kTrashId = fw::MakeID("Trsh");
constexpr fw::IDType kCommandsPopupId = fw::MakeID("BrPo");

// The palette's command pop-up items.
constexpr std::int16_t kAddLayersItem = 1;
// Items 3 and 6 have no constant and fall into the default case of RespondToEvent, which does
// nothing for them.
constexpr std::int16_t kOptionsItem = 2;
constexpr std::int16_t kSaveConfigItem = 4;
constexpr std::int16_t kDeleteConfigItem = 5;
constexpr std::int16_t kSelectElementsItem = 7;

// The items of the drawing's Copy to Layer and Move to Layer menus are these
// numbers plus the layer's order position.
constexpr std::int16_t kCopyToLayerBase = 16000;
// Position 3 gives 16003 for a copy and 16263 for a move. The bases lie 260 apart, so the two
// ranges stay separate for positions up to 260.
constexpr std::int16_t kMoveToLayerBase = 16260;

// 'STR#' 162 items.
constexpr std::int16_t kNotDeletedStart = 1;
// DeleteSelectedLayers puts item usage + 1 between these two texts, so a usage code of 1 picks
// item 2.
constexpr std::int16_t kNotDeletedEnd = 5;
constexpr std::int16_t kConfigNotActivated = 9;
constexpr std::int16_t kEmptyNameAlert = 12;
constexpr std::int16_t kNoFreeLayerAlert = 14;
constexpr std::int16_t kDeleteConfigQuestion = 15;
constexpr std::int16_t kMoveQuestionEnd = 16;
constexpr std::int16_t kLockedTargetAlert = 17;
constexpr std::int16_t kNothingSelectedAlert = 18;

// The edit text reports the end of editing with this event.
constexpr fw::EventNumber kEditEndedEvent = 777;

// Null until ShowLayersPalette builds the window, and null again once Close has run, so the next
// show builds a new one.
T3DFloatLayerWindow* gPalette = nullptr;

tb::Str255 Message(std::int16_t n) {
  tb::Str255 s;
  tb::GetIndString(s, kMessageListId, n);
  return s;
}

// A Str255 keeps its length in one byte. A text of 300 bytes is cut to its first 255 before it is
// converted.
std::string Cut255(const std::string& s) { return s.size() > 255 ? s.substr(0, 255) : s; }

// The two-button alert whose default is the second button.
std::int16_t AskSecondDefault(const std::string& text) {
  // Callers go ahead only when the result is 2, the default button; with any other answer they
  // change nothing.
  tb::Str255 message(Cut255(text));
  tb::Str255 t2, t3;
  tb::GetIndString(t2, kButtonTitleListId, 2);
  tb::GetIndString(t3, kButtonTitleListId, 3);
  return ShowMessageAlert(t2, t3, tb::Str255(), message, 2, 1);
}

T3DFloatLayerWindow* PaletteOf(const fw::TView* view) {
  // The search starts at the superview, so the view itself is not tested. A null view, or one
  // outside a palette, gives null, which callers must check.
  for (fw::TView* v = view ? view->GetSuperView() : nullptr; v; v = v->GetSuperView())
    if (auto* w = dynamic_cast<T3DFloatLayerWindow*>(v)) return w;
  return nullptr;
}

void DrawPictureCentred(std::int16_t id, const tb::Rect& cell, const tb::RGBColor& fore,
                        const tb::RGBColor& back) {
  // If the picture cannot be loaded, nothing is drawn and the cell keeps its background.
  tb::PicHandle pic = tb::GetPicture(id);
  if (!pic) return;
  const tb::Rect frame = tb::GetPictureFrame(pic);
  const std::int16_t w = static_cast<std::int16_t>(frame.right - frame.left);
  const std::int16_t h = static_cast<std::int16_t>(frame.bottom - frame.top);
  // The picture keeps its own size. In a cell from 0 to 20 a picture 12 wide gets left = (0 + 20 -
  // 12) / 2 = 4 and so ends at 16; one 30 wide starts at -5 and spills over both sides.
  const std::int16_t left = static_cast<std::int16_t>((cell.left + cell.right - w) / 2);
  const std::int16_t top = static_cast<std::int16_t>((cell.top + cell.bottom - h) / 2);
  const tb::Rect r{top, left, static_cast<std::int16_t>(top + h),
                   static_cast<std::int16_t>(left + w)};
  // Both colours stay set in the port after the call, so callers hold a SaveDrawState around it.
  tb::RGBForeColor(&fore);
  tb::RGBBackColor(&back);
  tb::DrawPicture(pic, &r);
}

// The configuration pop-up: item 1 chooses the first configuration (the
// drawing's own), item k + 1 configuration k from 2 on. Item 2 sits
// between them as a separator line, so that the first configuration is
// listed once; with no other configuration it is left out.
std::int16_t ConfigPopupItemCount(const TLayerG* list) {
  // This must agree with what FillConfigPopup builds, since SyncConfigurationPopup compares the
  // two to decide on a refill. Three configurations make four items: the first, the separator, the
  // second and the third. With one or none the result is 1.
  const fw::ArrayIndex count = list && list->Configs() ? list->Configs()->Count() : 0;
  return count > 1 ? static_cast<std::int16_t>(count + 1) : 1;
}

void FillConfigPopup(fw::TPopup& popup, const TLayerG* list) {
  std::vector<std::string> names;
  if (list && list->Configs())
    for (fw::ArrayIndex i = 1; i <= list->Configs()->Count(); ++i)
      names.push_back(list->Configs()->ConfigAt(i)->name.Str());
  // Without any configuration a single blank item remains, so that item 1 can still be made
  // current and the count matches ConfigPopupItemCount.
  if (names.empty()) names.push_back(std::string());
  if (names.size() > 1) names.insert(names.begin() + 1, "-");
  popup.SetItems(names);
}

bool IsWhite(const tb::RGBColor& c) {
  return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
}

}  // namespace

// ---- TLayerListView -----------------------------------------------------------------------

T3DFloatLayerWindow* TLayerListView::Palette() const { return PaletteOf(this); }

std::string TLayerListView::ItemTextAt(std::int32_t item) const {
  T3DFloatLayerWindow* palette = Palette();
  TLayerG* list = palette ? palette->List() : nullptr;
  if (!palette || !list) return {};
  // A row outside the layer order gives -1, which must not be used as an index into layers; such a
  // row shows an empty text.
  const std::int16_t layer = palette->LayerOfRow(item);
  return layer >= 0 ? list->layers[layer].name.Str() : std::string();
}

void TLayerListView::PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) {
  T3DTextListView::PaintCell(cell, rect, selected);
  T3DFloatLayerWindow* palette = Palette();
  // The test for a negative selectionLayer is needed before the comparison: -1 stands for no
  // selected element, and LayerOfRow also returns -1 for an invalid row, so the two would
  // otherwise match.
  if (!palette || selectionLayer < 0 || palette->LayerOfRow(cell.v) != selectionLayer) return;
  // The layer of the selected element is outlined in light grey.
  SaveDrawState guard;
  const fw::VPoint inset = GetCellInset();
  tb::Rect r = ViewToQDRect(rect.Inset(-inset.h / 2, -inset.v / 2));
  tb::PenSize(2, 2);
  tb::PenPat(&tb::kLtGrayPat);
  tb::FrameRect(&r);
}

// With repaint the row is erased and painted anew, which also removes a mark line. Without it only
// an inverting line is drawn along the row's lower edge, to show where a dragged row stands. Rows
// out of range, or a view that cannot be focused, are ignored.
void TLayerListView::DrawRowMark(std::int32_t row, bool repaint) {
  if (row < 1 || row > GetNumberOfRows() || !Focus()) return;
  const fw::GridCell cell{row, 1};
  const fw::VRect rect = GetCellRect(cell);
  SaveDrawState guard;
  tb::Rect r = ViewToQDRect(rect);
  if (repaint) {
    tb::EraseRect(&r);
    PaintCell(cell, rect, IsCellSelected(cell));
    return;
  }
  tb::PenMode(10);  // exclusive or: drawn twice, the line goes away
  // The QuickDraw pen hangs below and to the right of its point, so bottom - 1 and right - 1 keep
  // a one-pixel line inside the cell.
  tb::MoveTo(r.left, static_cast<std::int16_t>(r.bottom - 1));
  tb::LineTo(static_cast<std::int16_t>(r.right - 1), static_cast<std::int16_t>(r.bottom - 1));
}

fw::TTracker* TLayerListView::MakeSelectTracker(const tb::EventRecord& event) {
  // With Shift or Command the press goes to the base list's tracker for selecting. Only a press
  // without them gets the tracker that drags a row to another place in the order.
  if (event.modifiers & (tb::shiftKey | tb::cmdKey))
    return T3DTextListView::MakeSelectTracker(event);
  auto* tracker = new TLayerRowSelectCommand();
  tracker->ICellSelectCommand(this, event);
  return tracker;
}

// With Option held, a click offers to move the drawing's selection to the clicked layer, or to
// copy it when Shift is down too, and returns without passing the click to the base. Any other
// click goes to the base for selecting or dragging, after which the controls are refreshed and a
// double click opens the layer options.
bool TLayerListView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  const fw::GridCell cell = IdentifyPoint(where);
  if (!IsValidCell(cell)) return false;
  T3DFloatLayerWindow* palette = Palette();
  TLayerG* list = palette ? palette->List() : nullptr;
  TMainDocument* document = palette ? palette->Document() : nullptr;
  if (document) document->Changed(0, this);
  if (event.modifiers & tb::optionKey) {
    if (!palette || !list) return true;
    const bool copy = (event.modifiers & tb::shiftKey) != 0;
    const std::int16_t layer = palette->LayerOfRow(cell.v);
    // selectionLayer is the value SyncSelectionLayer stored last; it is negative when no selected
    // element was found, and then there is nothing to copy or move.
    if (selectionLayer < 0) {
      AlertErrorFromList(kNothingSelectedAlert);
    } else if (!list->LayerIsEditable(layer)) {
      AlertErrorFromList(kLockedTargetAlert);
    } else {
      tb::Str255 opening;
      tb::GetIndString(opening, kLayerNameListId, copy ? kCopyToLayerItem : kMoveToLayerItem);
      const std::string question = opening.Str() + " '" + list->layers[layer].name.Str() + "' " +
                                   Message(kMoveQuestionEnd).Str();
      // Runs as the Copy to Layer or Move to Layer item of that layer: one
      // undoable edit of the drawing, which marks it changed.
      TLayerHandler* store = palette->Store();
      // A position of 0 stands for no store or no place in the order, and the test below then runs
      // no command. The layer at position 2 runs 16002 with Shift and 16262 without.
      const std::int16_t position = store ? store->OrderPositionOfLayer(layer) : 0;
      if (AskSecondDefault(question) == 2 && document && position >= 1)
        document->RunMenuCommand(position + (copy ? kCopyToLayerBase : kMoveToLayerBase));
    }
    return true;
  }
  // A second click on the same row within the double-click time is a
  // double click.
  const bool plain = (event.modifiers & (tb::shiftKey | tb::cmdKey)) == 0;
  const bool doubleClick = plain && cell.v == lastClickRow_ &&
                           event.when - lastClickTime_ <= tb::GetDblTime() && lastClickTime_ != 0;
  lastClickRow_ = cell.v;
  // Zero means that no earlier click counts. After a double click it makes the next click start
  // afresh: with a limit of 30 ticks, clicks at 100, 110 and 120 on one row give single, double,
  // single.
  lastClickTime_ = doubleClick ? 0 : event.when;
  T3DTextListView::DoMouseCommand(where, event);
  // The palette is seldom in the target chain when the menus are prepared:
  // the name field and the commands follow the new selection at once.
  if (palette) palette->UpdateControls();
  if (doubleClick && palette) {
    palette->EditLayerOptions();
    palette->TakeTargetRole();
  }
  return true;
}

// ---- TLayerRowSelectCommand ---------------------------------------------------------------

TLayerListView* TLayerRowSelectCommand::List() const { return static_cast<TLayerListView*>(grid_); }

std::int32_t TLayerRowSelectCommand::RowAt(const fw::VPoint& point) const {
  fw::VPoint p = point;
  // Dragging above or to the left of the list counts as its edge, since negative coordinates
  // become 0. Callers still test for row >= 1, because the result need not be a row.
  p.h = std::max<fw::VCoordinate>(p.h, 0);
  p.v = std::max<fw::VCoordinate>(p.v, 0);
  return grid_->IdentifyPoint(p, true).v;
}

fw::TTracker* TLayerRowSelectCommand::TrackBegin(const fw::VPoint& anchor) {
  // anchorRow_ keeps the row of the press, while previousRow_ follows the drag. TrackEnd compares
  // the release row with anchorRow_ to tell a click from a drag.
  anchorRow_ = previousRow_ = RowAt(anchor);
  return TRowSelectCommand::TrackBegin(anchor);
}

fw::TTracker* TLayerRowSelectCommand::TrackContinue(const fw::VPoint&, const fw::VPoint&,
                                                    const fw::VPoint& next) {
  const std::int32_t row = RowAt(next);
  if (row != previousRow_ && row >= 1) {
    // The layer order is changed while the mouse is still down, not at release. MoveRow starts
    // from previousRow_, so that field may be advanced only after the call.
    MoveRow(row);
    previousRow_ = row;
  }
  return this;
}

void TLayerRowSelectCommand::MoveRow(std::int32_t row) {
  TLayerListView* view = List();
  T3DFloatLayerWindow* palette = view ? view->Palette() : nullptr;
  TLayerG* list = palette ? palette->List() : nullptr;
  TLayerConfig* config = list ? list->CurrentConfig() : nullptr;
  if (!config || !config->order) return;
  const bool up = row < previousRow_;
  // The layer travels by single steps, so the rows it passes each shift by one place and keep
  // their relative order. From row 2 to 5 the steps start at 2, 3 and 4 going down; from 5 to 2
  // they start at 5, 4 and 3 going up.
  for (std::int32_t r = previousRow_; r != row; r += up ? -1 : 1) {
    if (config->order->MoveUpOrDown(static_cast<fw::ArrayIndex>(r), up) && palette)
      palette->RedrawLists();
  }
  if (view) {
    // The redraw requested by RedrawLists must be carried out before the inverting line is drawn;
    // done later, it would paint over the line.
    view->UpdateNow();
    view->DrawRowMark(row, false);
  }
}

void TLayerRowSelectCommand::TrackEnd(const fw::VPoint& anchor, const fw::VPoint& previous,
                                      const fw::VPoint& next) {
  // The mouse may have moved since the last TrackContinue, so the remaining distance is covered
  // first. Everything below relies on the layer already standing at the release row.
  const std::int32_t row = RowAt(next);
  if (row != previousRow_ && row >= 1) {
    MoveRow(row);
    previousRow_ = row;
  }
  TLayerListView* view = List();
  T3DFloatLayerWindow* palette = view ? view->Palette() : nullptr;
  // A release on the row of the press counts as a click: steps away and back have cancelled each
  // other. The row is repainted to clear a mark line, and the base command finishes the tracking.
  if (row == anchorRow_ || !palette || !palette->List()) {
    view->DrawRowMark(row, true);
    TRowSelectCommand::TrackEnd(anchor, previous, next);
    if (palette) palette->UpdateControls();
    return;
  }
  // The row was dragged: its layer sits at the release row now.
  TLayerG* list = palette->List();
  const std::int16_t layer = palette->LayerOfRow(row);
  UpdateArea area;
  palette->BeginArea(area);
  // The selection belongs to row numbers, not layers, so the release row is selected to let the
  // highlight follow the dragged layer.
  view->SelectCell(fw::GridCell{row, 1}, false, false);
  palette->RedrawLists();
  // A new place in the order can change what covers what in the drawing, so the area of the
  // layer's elements is drawn again.
  list->LayerAddToUpdateArea(layer, &area);
  palette->InvalidateEverywhere(area);
  TLayerConfig* config = list->CurrentConfig();
  if (config && !config->IsFirstOfList() && list->MasterOrder()) {
    // Outside the first configuration the master order follows by one
    // place, beside the neighbour in the drag's direction.
    const std::int16_t neighbour = palette->LayerOfRow(row < anchorRow_ ? row + 1 : row - 1);
    TLayerOrderList* master = list->MasterOrder();
    const fw::ArrayIndex a = master->PositionOf(layer);
    const fw::ArrayIndex b = neighbour >= 0 ? master->PositionOf(neighbour) : 0;
    // The two layers trade places in the master order. If layer 7 stands at place 5 and its
    // neighbour, layer 4, at place 3, layer 4 goes to 5 and layer 7 to 3. A position of 0 means
    // that one of them has no place there, and nothing is traded.
    if (a != 0 && b != 0) {
      master->AtPut(a, neighbour);
      master->AtPut(b, layer);
    }
  }
  palette->MarkLayersChanged();
  palette->UpdateControls();
}

// ---- TLayerGridView -------------------------------------------------------------------------

void TLayerGridView::PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) {
  fw::TGridView::PaintCell(cell, rect, selected);
  T3DFloatLayerWindow* palette = PaletteOf(this);
  TLayerG* list = palette ? palette->List() : nullptr;
  if (!palette || !list) return;
  const std::int16_t layer = palette->LayerOfRow(cell.v);
  if (layer < 0) return;
  SaveDrawState guard;
  const tb::Rect r = ViewToQDRect(rect);
  // Column 1 shows whether the layer is visible, column 2 whether it is locked and column 3 its
  // colour. DoMouseCommand uses the same numbers, so a change of the columns has to be made in
  // both.
  switch (cell.h) {
    case 1:
      if (list->LayerIsVisible(layer)) {
        // In show mode 3 the mark of a visible layer is grey unless the layer is the current one,
        // so a change of the current layer also requires this grid to be redrawn.
        const bool grey = list->showMode == 3 && layer != list->CurrentLayer();
        DrawPictureCentred(kLayerMarkPicture, r, grey ? gGrayTextColour : gWindowTextColour,
                           gWindowColour);
      }
      break;
    case 2:
      if (list->LayerIsLocked(layer)) {
        if (list->LayerHasPassword(layer)) {
          // This picture is stretched over the cell, unlike the plain lock mark, which is centred
          // at its own size.
          if (tb::PicHandle pic = tb::GetPicture(kPasswordLockPicture)) {
            tb::RGBForeColor(&gWindowTextColour);
            tb::RGBBackColor(&gWindowColour);
            tb::DrawPicture(pic, &r);
          }
        } else {
          DrawPictureCentred(kLayerMarkPicture, r, gWindowTextColour, gWindowColour);
        }
      }
      break;
    case 3: {
      tb::Rect swatch = r;
      tb::InsetRect(&swatch, 1, 1);
      const tb::RGBColor colour = list->LayerGetColour(layer);
      tb::RGBForeColor(&colour);
      tb::PaintRect(&swatch);
      // A white swatch would not stand out from a white background, so it gets a black outline.
      if (IsWhite(colour)) {
        const tb::RGBColor black{0, 0, 0};
        tb::RGBForeColor(&black);
        tb::FrameRect(&swatch);
      }
      break;
    }
    default:
      break;
  }
}

// Each click is reported as handled, even one outside the cells or on a row without a layer. A
// click in column 1 or 2 toggles the flag shown there, and one in column 3 opens the colour
// picker.
bool TLayerGridView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord&) {
  const fw::GridCell cell = IdentifyPoint(where);
  T3DFloatLayerWindow* palette = PaletteOf(this);
  TLayerG* list = palette ? palette->List() : nullptr;
  TMainDocument* document = palette ? palette->Document() : nullptr;
  if (!IsValidCell(cell) || !list || !palette) return true;
  const std::int16_t layer = palette->LayerOfRow(cell.v);
  if (layer < 0) return true;
  if ((cell.h == 1 || cell.h == 2) && layer == list->CurrentLayer()) {
    tb::SysBeep(1);  // the current layer stays visible and unlocked
    return true;
  }
  // Both flags are read before anything changes, because the cases below set the opposite of these
  // values and use them afterwards to tell what the layer was.
  const bool visible = list->LayerIsVisible(layer);
  const bool locked = list->LayerIsLocked(layer);
  UpdateArea area;
  palette->BeginArea(area);
  if (document) document->Changed(0, this);
  // The current configuration keeps its own record of the two flags and has to follow the layer.
  // Both are written together, so the one that does not change is passed as it is: hiding an
  // unlocked layer writes false, false.
  auto setState = [&](bool v, bool l) {
    if (TLayerConfig* config = list->CurrentConfig()) config->UpdateLayerState(layer, v, l);
  };
  switch (cell.h) {
    case 1:
      list->LayerSetVisible(layer, !visible);
      list->LayerAddToUpdateArea(layer, &area);
      setState(!visible, locked);
      // Here visible is still the old value, so this runs when the layer has just been hidden: its
      // elements are deselected, lest commands act on a selection that cannot be seen.
      if (visible) list->LayerSetObjectsSelected(layer, false, &area);
      break;
    case 2: {
      // A refusal returns before the lock is touched, so the redraw and the changed mark at the
      // end are skipped too.
      if (!list->ConfirmUseOfLockedLayer(layer)) return true;
      // Elements of a layer about to be locked are deselected while the layer is still unlocked.
      if (!locked) list->LayerSetObjectsSelected(layer, false, &area);
      list->LayerSetLocked(layer, !locked);
      setState(list->LayerIsVisible(layer), !locked);
      // The lock alters the look of the drawing only if locked layers are shown grey and this one
      // is visible; otherwise nothing needs to be added to the area.
      if (list->LayerIsVisible(layer) && document && document->displayState.greyLockedLayers)
        list->LayerAddToUpdateArea(layer, &area);
      break;
    }
    case 3: {
      tb::RGBColor colour = list->LayerGetColour(layer);
      if (PickColour(&colour)) {
        list->LayerSetColour(layer, colour);
        list->LayerAddToUpdateArea(layer, &area);
      }
      break;
    }
    default:
      break;
  }
  ForceRedraw();
  palette->InvalidateEverywhere(area);
  palette->MarkLayersChanged();
  return true;
}

// ---- TLayerActiveListView ---------------------------------------------------------------

void TLayerActiveListView::PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool) {
  // The base PaintCell is not called and the selected flag is ignored, so a selected cell gets no
  // highlight here. The column shows just the picture beside the current layer.
  T3DFloatLayerWindow* palette = PaletteOf(this);
  TLayerG* list = palette ? palette->List() : nullptr;
  if (!palette || !list) return;
  if (palette->LayerOfRow(cell.v) != list->CurrentLayer()) return;
  SaveDrawState guard;
  DrawPictureCentred(kCurrentLayerPicture, ViewToQDRect(rect), gWindowTextColour, gWindowColour);
}

bool TLayerActiveListView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord&) {
  const fw::GridCell cell = IdentifyPoint(where);
  T3DFloatLayerWindow* palette = PaletteOf(this);
  if (!IsValidCell(cell) || !palette || !palette->List()) return true;
  // The palette's menu preparation makes the row's layer current; the
  // palette is not always in the target chain when the menus are prepared,
  // so the click applies the choice at once as well.
  SelectCell(cell, false, false);
  {
    // ApplyCurrentLayerChoice reads the cell selected just above and clears it again, so the
    // selection serves as a one-time request. The controls are refreshed after it, and the
    // keyboard target goes back to the document last.
    palette->ApplyCurrentLayerChoice();
    palette->UpdateControls();
    if (palette->Document()) palette->ReturnTargetToDocument();
  }
  return true;
}

// ---- TLayerNumListView ----------------------------------------------------------------------

std::string TLayerNumListView::ItemTextAt(std::int32_t item) const {
  T3DFloatLayerWindow* palette = PaletteOf(this);
  const std::int16_t layer = palette ? palette->LayerOfRow(item) : -1;
  // The text is the layer's number, not its row. If the order begins with layer 5, row 1 shows 5.
  return layer >= 0 ? std::to_string(layer) : std::string();
}

// ---- TColorButton2, TTriStateBox ----------------------------------------------------------

void TColorButton2::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                   const tb::EventRecord* event) {
  fw::TButton::RespondToEvent(eventNumber, source, event);
  // Events 24 to 27 are left to the base class; any other event that reaches the button opens the
  // colour picker.
  if (eventNumber >= 24 && eventNumber <= 27) return;
  // The picker works on a copy, so the button keeps its colour when the choice is cancelled.
  tb::RGBColor chosen = colour;
  if (PickColour(&chosen)) {
    colour = chosen;
    ForceRedraw();
  }
}

void TColorButton2::Draw(const fw::VRect&) {
  SaveDrawState guard;
  tb::Rect r = ViewToQDRect(GetExtent());
  tb::RGBForeColor(&colour);
  tb::PaintRoundRect(&r, 10, 10);
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::FrameRoundRect(&r, 10, 10);
}

// Replaces the usual face of a pop-up, which is why the control reads the same whichever command
// was chosen last.
void TLayerCommandsPopup::Draw(const fw::VRect&) {
  SaveDrawState guard;
  tb::Rect r = ViewToQDRect(GetExtent());
  tb::RGBBackColor(&gWindowColour);
  tb::EraseRect(&r);
  tb::RGBForeColor(&gWindowTextColour);
  tb::FrameRect(&r);
  // A small triangle marks the pop-up.
  const auto mid = static_cast<std::int16_t>((r.top + r.bottom) / 2);
  // Each line is two pixels shorter than the one above, which makes a triangle pointing down. With
  // right = 100 the lines run from 87 to 93, 88 to 92, 89 to 91 and 90 to 90.
  for (std::int16_t i = 0; i < 4; ++i) {
    tb::MoveTo(static_cast<std::int16_t>(r.right - 13 + i), static_cast<std::int16_t>(mid - 2 + i));
    tb::LineTo(static_cast<std::int16_t>(r.right - 7 - i), static_cast<std::int16_t>(mid - 2 + i));
  }
  tb::Rect text = r;
  text.right = static_cast<std::int16_t>(r.right - 14);
  const std::uint32_t rgb = IsDimmed() ? 0x808080u : 0u;
  fw::look::DrawLabel(text, "Layers", 1, rgb);
}

void TTriStateBox::SetValue(std::int32_t value, bool redraw) {
  // The value 1 is on, 2 is mixed and anything else is off. A mixed box is stored as off in the
  // base class, so mixed_ has to be asked separately from the base state.
  mixed_ = value == 2;
  SetState(value == 1, false);
  if (redraw) ForceRedraw();
}

void TTriStateBox::MouseReleased(const fw::VPoint& where, const tb::EventRecord& event) {
  // Clicks lead from mixed to on and then between off and on; they do not bring the mixed state
  // back, which is set through SetValue.
  if (mixed_) {
    mixed_ = false;
    SetState(false, false);  // the base turns it on
  }
  fw::TCheckBox::MouseReleased(where, event);
}

void TTriStateBox::Draw(const fw::VRect& area) {
  fw::TCheckBox::Draw(area);
  // The base has drawn an empty box, because a mixed value is stored as off; the dash is added on
  // top of it.
  if (!mixed_) return;
  SaveDrawState guard;
  const tb::Rect r = ViewToQDRect(GetExtent());
  const auto mid = static_cast<std::int16_t>((r.top + r.bottom) / 2);
  tb::PenSize(1, 2);
  tb::MoveTo(static_cast<std::int16_t>(r.left + 3), mid);
  tb::LineTo(static_cast<std::int16_t>(r.left + 9), mid);
}

// ---- T3DFloatLayerWindow ------------------------------------------------------------------

TLayerG* T3DFloatLayerWindow::List() const {
  // The stored pointer is handed out only while its object id still resolves to the same object.
  // After the list is freed this gives null instead of a dangling pointer, so callers should ask
  // again rather than keep the result.
  if (!layerList || !layerList->list) return nullptr;
  return fw::ResolveObjectId<TLayerG>(layerList->listId) == layerList->list ? layerList->list
                                                                            : nullptr;
}

TMainDocument* T3DFloatLayerWindow::Document() const {
  // Checked in the same way as List, since a document can be closed while the palette stays open.
  if (!layerList || !layerList->document) return nullptr;
  return fw::ResolveObjectId<TMainDocument>(layerList->documentId) == layerList->document
             ? layerList->document
             : nullptr;
}

std::int16_t T3DFloatLayerWindow::LayerOfRow(std::int32_t row) const {
  TLayerG* list = List();
  // Rows count from 1. With the order 4, 0, 2, row 1 gives layer 4 and row 2 gives layer 0; 0 is a
  // valid layer, so callers test for >= 0. No bound list, or a row past the order, gives -1.
  if (!list || row < 1 || row > list->LayerOrderCount()) return -1;
  return static_cast<std::int16_t>(list->LayerOrderAt(static_cast<std::int16_t>(row)));
}

std::set<std::int32_t> T3DFloatLayerWindow::SelectedRows() const {
  // A set sorts the rows and drops duplicates. Callers rely on this: begin() is the topmost
  // selected row, and a loop meets each row once.
  std::set<std::int32_t> rows;
  if (layerList)
    for (const fw::GridCell& c : layerList->GetSelection()) rows.insert(c.v);
  return rows;
}

TLayerHandler* T3DFloatLayerWindow::Store() const {
  TMainDocument* d = Document();
  return d ? d->currentSpace : nullptr;
}

void T3DFloatLayerWindow::BeginArea(UpdateArea& area) const {
  TLayerHandler* store = Store();
  // The area is set up for the view of the current space, or for view 1 when no document is bound.
  // It must be prepared this way before layers add to it.
  UpdateAreaInitForView(area, store ? store->ViewIndex() : 1);
}

void T3DFloatLayerWindow::InvalidateEverywhere(const UpdateArea& area) const {
  if (TLayerHandler* store = Store()) store->InvalidateArea(area);
}

void T3DFloatLayerWindow::MarkLayersChanged() {
  changed = true;
  DocumentRefreshMarks().layerMenu = true;
}

void T3DFloatLayerWindow::RedrawLists() {
  // The four views show the same rows side by side, so they are redrawn together; one left out
  // would show the old order beside the new.
  for (fw::TView* v :
       {static_cast<fw::TView*>(layerList), static_cast<fw::TView*>(attributeGrid),
        static_cast<fw::TView*>(activeColumn), static_cast<fw::TView*>(numberColumn)})
    if (v) v->ForceRedraw();
  if (layerList) layerList->RedrawEnclosingScroller();
}

void T3DFloatLayerWindow::SetRowCount(std::int32_t rows) {
  for (fw::TGridView* g :
       {static_cast<fw::TGridView*>(layerList), static_cast<fw::TGridView*>(attributeGrid),
        static_cast<fw::TGridView*>(activeColumn), static_cast<fw::TGridView*>(numberColumn)}) {
    if (!g) continue;
    // The count is read once, so at most one of the two adjustments runs. Going from 8 rows to 5
    // deletes 3 from row 6 on; going from 3 to 5 inserts 2 before row 4. Rows hold no layer data,
    // which is looked up through LayerOfRow at painting.
    const std::int32_t have = g->GetNumberOfRows();
    if (have > rows) g->DelRowsAt(rows + 1, have - rows);
    if (have < rows) g->InsertRowsBefore(have + 1, rows - have);
  }
}

namespace {

// The palette's keys that end the name edit, asked before the window's other
// behaviours: the dialog's tabbing would otherwise take Tab to step between
// edit fields, and the edit would never end.
class TLayerNameKeys : public fw::TBehavior {
  ORB_FW_DECLARE_CLASS(TLayerNameKeys)
 public:
  TLayerNameKeys() { IBehavior(fw::MakeID("lnmk")); }
  void RespondToKeyDown(const tb::EventRecord& event) override {
    auto* palette = dynamic_cast<T3DFloatLayerWindow*>(GetOwner());
    // A key that ended the edit stops here; any other goes on through the base call.
    if (palette && palette->EndNameEditByKey(event)) return;
    fw::TBehavior::RespondToKeyDown(event);
  }
};

}  // namespace

ORB_FW_DEFINE_CLASS(TLayerNameKeys, TBehavior)

void T3DFloatLayerWindow::DoPostCreate() {
  T3DFloatWindow::DoPostCreate();
  // First among the window's behaviours.
  fw::TBehavior* tabber = GetBehaviorWithIdentifier(fw::kViewTabberId);
  // The tabber is taken out and put back only after TLayerNameKeys is in, because their order
  // decides which of the two sees Tab first.
  if (tabber) RemoveBehavior(tabber);
  AddBehavior(new TLayerNameKeys);
  if (tabber) AddBehavior(tabber);
  layerList = dynamic_cast<TLayerListView*>(FindSubviewById(kLayerListId));
  attributeGrid = dynamic_cast<TLayerGridView*>(FindSubviewById(kAttributeGridId));
  activeColumn = dynamic_cast<TLayerActiveListView*>(FindSubviewById(kActiveColumnId));
  numberColumn = dynamic_cast<TLayerNumListView*>(FindSubviewById(kNumberColumnId));
  // The height is 12 units times the screen scale with the fraction cut off: a scale of 1.5 gives
  // 18 and 1.3 gives 15. It serves only until the list has rows of its own to measure.
  rowHeight = static_cast<std::int16_t>(std::trunc(gScreenScale * 12.0));
  if (layerList && layerList->GetNumberOfRows() > 0)
    rowHeight = static_cast<std::int16_t>(layerList->GetRowHeight());
}

void T3DFloatLayerWindow::ChangeActivation(bool entering) {
  T3DFloatWindow::ChangeActivation(entering);
  UpdateControls();
}

void T3DFloatLayerWindow::Close() {
  // Cleared before the base closes the window, so that GetLayersPaletteWindow cannot return a
  // window on its way out.
  if (gPalette == this) gPalette = nullptr;
  T3DFloatWindow::Close();
}

void T3DFloatLayerWindow::Bind(TMainDocument* document, bool force) {
  if (!layerList) return;
  // The kind is 0 without a document and otherwise the document mode plus 1. Mode 1 thus gives
  // kind 2, which takes the 2D list; other modes take the 3D list.
  const std::int16_t kind =
      document ? static_cast<std::int16_t>(document->displayState.documentMode + 1) : 0;
  TLayerHandler* store = document ? document->currentSpace : nullptr;
  TLayerG* list = store ? (kind == 2 ? store->list2D : store->list3D) : nullptr;
  // The row count is part of the comparison, so layers added or removed outside the palette lead
  // to a full rebind although document and list are the same.
  const bool same = Document() == document && layerList->listKind == kind && List() == list &&
                    (!list || layerList->GetNumberOfRows() == list->LayerOrderCount());
  if (same && !force) {
    // The current configuration can change while the list stays the same, so the pop-up is checked
    // even when nothing is rebound.
    SyncConfigurationPopup();
    return;
  }
  layerList->document = document;
  layerList->listKind = kind;
  layerList->list = list;
  // The ids are stored with the pointers because List and Document compare the two. Setting a
  // pointer without its id would make them return null.
  layerList->documentId = document ? document->GetObjectId() : tb::kNoObject;
  layerList->listId = list ? list->GetObjectId() : tb::kNoObject;
  layerList->selectionLayer = -1;
  layerList->SelectNone(false);
  // The old rows go before the new ones are made, so none carries over from the previous list.
  // With a null list the grids stay empty.
  SetRowCount(0);
  if (auto* popup = dynamic_cast<fw::TPopup*>(FindSubviewById(kConfigPopupId))) {
    FillConfigPopup(*popup, list);
    popup->SetCurrentItem(1, false);
  }
  if (list) SetRowCount(list->LayerOrderCount());
  for (TLayerGridView* g : {attributeGrid, static_cast<TLayerGridView*>(activeColumn)}) {
    if (!g) continue;
    g->document = document;
    g->list = list;
  }
  if (numberColumn) numberColumn->list = list;
  // These calls read the binding through List, so they must come after the pointers, ids and rows
  // are set.
  SyncConfigurationPopup();
  UpdateControls();
  ForceRedraw();
}

void T3DFloatLayerWindow::SyncSelectionLayer() {
  TLayerG* list = List();
  if (!layerList) return;
  std::int16_t layer = -1;
  if (list) {
    // The layer of the last selected element counts when the selection spans several. The list is
    // redrawn only if that layer differs from the one already outlined.
    tb::Handle h = list->FindLastSelectedObject(false);
    if (h) layer = ElementHeader(h)->layer;
  }
  if (layer != layerList->selectionLayer) {
    layerList->selectionLayer = layer;
    layerList->ForceRedraw();
  }
}

void T3DFloatLayerWindow::SyncConfigurationPopup() {
  auto* popup = dynamic_cast<fw::TPopup*>(FindSubviewById(kConfigPopupId));
  if (!popup) return;
  TLayerG* list = List();
  // The first configuration is item 1. A later one is its index plus 1, because the separator
  // takes item 2: configuration 3 becomes item 4.
  std::int16_t item = 1;
  if (list && list->CurrentConfig() && !list->CurrentConfig()->IsFirstOfList() && list->Configs())
    item = static_cast<std::int16_t>(list->Configs()->IndexOf(list->CurrentConfig()) + 1);
  if (popup->CountItems() != ConfigPopupItemCount(list)) {
    FillConfigPopup(*popup, list);
    popup->SetCurrentItem(item, true);
  }
  if (popup->GetCurrentItem() != item) popup->SetCurrentItem(item, true);
}

void T3DFloatLayerWindow::UpdateControls() {
  // Brings the name field, both pop-ups and the trash into line with the bound list and the
  // selected rows. It changes no layer itself, except that a name edit ended by a click elsewhere
  // is carried out first.
  const bool rows = layerList && layerList->GetNumberOfRows() > 0;
  const bool selection = rows && layerList->CountSelected() > 0;
  TLayerG* list = List();
  // An edit that a click elsewhere ended renames its layer before the field
  // shows the selected layer's name again.
  FinishNameEditEndedElsewhere();
  auto* name = dynamic_cast<fw::TEditText*>(FindSubviewById(kNameFieldId));
  // A name being typed stays until the edit ends (the drawing's menu
  // preparation updates the palette after every event).
  if (name && !EditingName()) {
    if (rows && selection && list && list->CurrentConfig()) {
      // With several rows selected, the field shows the name of the topmost one, which is also the
      // layer that a rename changes. The text is set only if it differs, to avoid needless
      // redrawing.
      const std::int16_t layer = LayerOfRow(*SelectedRows().begin());
      if (layer >= 0 && name->GetText() != list->layers[layer].name.Str())
        name->SetText(list->layers[layer].name.Str(), true);
    } else if (rows && !name->GetText().empty()) {
      name->SetText("", true);
    }
    name->ViewEnable(rows && selection, false);
  }
  if (auto* commands = dynamic_cast<fw::TPopup*>(FindSubviewById(kCommandsPopupId))) {
    commands->EnableItem(kAddLayersItem, rows);
    commands->EnableItem(kOptionsItem, selection);
    commands->EnableItem(kSaveConfigItem, rows);
    commands->EnableItem(kDeleteConfigItem,
                         list && list->CurrentConfig() && !list->CurrentConfig()->IsFirstOfList());
    commands->EnableItem(kSelectElementsItem, selection);
  }
  // IsDimmed() == rows holds exactly when the state is wrong, dimmed with rows or undimmed
  // without, so the pop-up is redrawn only on a real change.
  if (auto* configs = dynamic_cast<fw::TPopup*>(FindSubviewById(kConfigPopupId)))
    if (configs->IsDimmed() == rows) configs->DimState(!rows, true);
  if (auto* trash = dynamic_cast<fw::TControl*>(FindSubviewById(kTrashId))) {
    // The trash needs a selection and at least two rows, so the only layer of a list is not
    // offered for deletion.
    const bool dim = !(rows && layerList->GetNumberOfRows() >= 2 && selection);
    if (trash->IsDimmed() != dim) trash->DimState(dim, true);
    trash->ViewEnable(!dim, false);
  }
}

void T3DFloatLayerWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                         const tb::EventRecord* event) {
  // The base handles the event first; after that the identifier of the sending view decides what
  // is done. The cases that act on the layers set notify, and the document is told once at the
  // end.
  T3DFloatWindow::RespondToEvent(eventNumber, source, event);
  if (eventNumber >= 24 && eventNumber <= 27) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  if (!view) return;
  TMainDocument* document = Document();
  const fw::IDType id = view->GetIdentifier();
  bool notify = false;
  if (id == kNameFieldId && eventNumber == kEditEndedEvent) {
    // The keys ended the edit: nothing is left to finish later.
    nameEditLayer_ = -1;
    nameEditList_ = nullptr;
    if (List() && layerList->CountSelected() > 0) {
      RenameLayer(LayerOfRow(*SelectedRows().begin()));
      notify = true;
    }
  } else if (id == kTrashId) {
    DeleteSelectedLayers();
    TakeTargetRole();
    notify = true;
  } else if (id == kConfigPopupId) {
    const std::int16_t n = static_cast<fw::TPopup*>(view)->GetCurrentItem();
    // Items 1 and 2, the first configuration and the separator, both run 18000. Item 3, which is
    // configuration 2, runs 18001, and item 4 runs 18002.
    const fw::CommandNumber command = n <= 2 ? 18000 : 17998 + n;
    if (document && List()) document->RunMenuCommand(command);
    TakeTargetRole();
    notify = true;
  } else if (id == kCommandsPopupId) {
    switch (static_cast<fw::TPopup*>(view)->GetCurrentItem()) {
      case kAddLayersItem:
        AddLayers();
        break;
      case kOptionsItem:
        EditLayerOptions();
        break;
      case kSaveConfigItem:
        SaveConfiguration();
        break;
      case kDeleteConfigItem:
        DeleteConfiguration();
        break;
      case kSelectElementsItem:
        SelectObjectsOfLayers();
        break;
      default:
        break;
    }
    TakeTargetRole();
    notify = true;
  }
  if (notify && document) document->Changed(0, this);
}

bool T3DFloatLayerWindow::EditingName() const {
  // The field or its text-edit view (the target while the field is edited).
  fw::TView* field = const_cast<T3DFloatLayerWindow*>(this)->FindSubviewById(kNameFieldId);
  return field &&
         (fw::GetCurrentTarget() == field ||
          (dynamic_cast<fw::TEditText*>(field) && static_cast<fw::TEditText*>(field)->IsEditing()));
}

bool T3DFloatLayerWindow::EndNameEditByKey(const tb::EventRecord& event) {
  // Codes 3, 9 and 13 are Enter, Tab and Return. The result tells the caller whether the key is
  // used up: it is true for these keys during a name edit, even when no row is selected and
  // nothing is renamed.
  const auto key = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  auto* field = FindSubviewById(kNameFieldId);
  if (!((key == 3 || key == 9 || key == 13) && EditingName())) return false;
  // Ending the name edit: the rename runs as for the field's end report.
  if (List() && layerList->CountSelected() > 0) {
    RespondToEvent(kEditEndedEvent, field, &event);
    layerList->TakeTargetRole();
  }
  return true;
}

bool T3DFloatLayerWindow::HandleMouseDown(const fw::VPoint& where, const tb::EventRecord& event) {
  // A click in the name field gives the palette the keyboard (the floating
  // window's step); the end of the edit gives it back (EndNameEditByKey,
  // PrepareMenus).
  const bool handled = T3DFloatWindow::HandleMouseDown(where, event);
  // The field is examined only after the base has handled the click, since that is the step that
  // can start the edit.
  auto* field = dynamic_cast<fw::TEditText*>(FindSubviewById(kNameFieldId));
  fw::TView* editView = GetTargetView();
  // The layer the name is typed for, should the edit end by a click
  // elsewhere.
  if (field && field->IsEditing() && editView && field->IsAncestorOf(editView) &&
      fw::GetCurrentTarget() == editView && List() && layerList->CountSelected() > 0) {
    // The layer number is kept rather than the row, so the name still reaches the intended layer
    // if the click that ends the edit selects another row.
    nameEditLayer_ = LayerOfRow(*SelectedRows().begin());
    nameEditList_ = List();
  }
  return handled;
}

void T3DFloatLayerWindow::FinishNameEditEndedElsewhere() {
  if (nameEditLayer_ < 0 || EditingName()) return;
  const std::int16_t layer = nameEditLayer_;
  TLayerG* list = nameEditList_;
  // The pending edit is cleared before RenameLayer, which may show an alert. If UpdateControls
  // runs again meanwhile, for instance on a change of activation, it finds nothing left to finish.
  nameEditLayer_ = -1;
  nameEditList_ = nullptr;
  // If another list has been bound since, the typed name is dropped, because the same layer number
  // would mean a different layer there.
  if (!list || List() != list || layerList->GetNumberOfRows() == 0) return;
  RenameLayer(layer);
  if (TMainDocument* document = Document()) document->Changed(0, this);
}

void T3DFloatLayerWindow::RespondToKeyDown(const tb::EventRecord& event) {
  if (EndNameEditByKey(event)) return;
  T3DFloatWindow::RespondToKeyDown(event);
}

void T3DFloatLayerWindow::PrepareMenus() {
  // During a name edit only the base step runs; giving the target back to the document, as below,
  // would take the keyboard from the field.
  if (EditingName()) {
    T3DFloatWindow::PrepareMenus();
    return;
  }
  // The choice is applied first so that the controls already reflect the new current layer. The
  // target is returned last, after the palette's own menu work.
  ApplyCurrentLayerChoice();
  UpdateControls();
  T3DFloatWindow::PrepareMenus();
  if (Document()) ReturnTargetToDocument();
}

void T3DFloatLayerWindow::ApplyCurrentLayerChoice() {
  TLayerG* list = List();
  if (!list || !activeColumn || activeColumn->CountSelected() == 0) return;
  // The row is read before the selection is cleared. Clearing it uses the request up, so a second
  // call, such as from PrepareMenus after a click, does nothing.
  const std::int16_t layer = LayerOfRow(activeColumn->FirstSelectedCell().v);
  activeColumn->SelectNone(true);
  if (layer >= 0 && layer != list->CurrentLayer()) {
    if (TLayerHandler* store = Store()) store->SetCurrentLayer(layer);
    // The attribute grid depends on the current layer as well: in show mode 3 its visible marks
    // are grey for the other layers.
    if (attributeGrid) attributeGrid->ForceRedraw();
    activeColumn->ForceRedraw();
    MarkLayersChanged();
  }
  SyncConfigurationPopup();
}

void T3DFloatLayerWindow::RenameLayer(std::int16_t layer) {
  TLayerG* list = List();
  auto* field = dynamic_cast<fw::TEditText*>(FindSubviewById(kNameFieldId));
  if (!list || !layerList || layerList->GetNumberOfRows() < 1 || layer < 0 || !field) return;
  const std::string text = field->GetText();
  // An unchanged name returns early, so ending an edit without typing does not mark the layers
  // changed.
  if (text == list->layers[layer].name.Str()) return;
  if (text.empty()) {
    AlertErrorFromList(kEmptyNameAlert);
    field->SetText(list->layers[layer].name.Str(), true);
    return;
  }
  // A Str31 holds 31 bytes, so a name of 40 bytes keeps its first 31.
  list->LayerSetName(layer, tb::Str31(text.substr(0, 31)));
  layerList->RedrawEnclosingScroller();
  layerList->ForceRedraw();
  MarkLayersChanged();
}

void T3DFloatLayerWindow::DeleteSelectedLayers() {
  TLayerG* list = List();
  if (!list || !layerList || layerList->CountSelected() == 0) return;
  const std::set<std::int32_t> rows = SelectedRows();
  std::vector<std::int16_t> kept;
  std::vector<std::int32_t> marked;
  bool stopped = false;
  // This pass only sorts the selected rows into those to delete and those to keep; the rows are
  // removed afterwards, so LayerOfRow stays valid throughout the loop.
  for (std::int32_t row : rows) {
    const std::int16_t layer = LayerOfRow(row);
    // Once the user has stopped, the remaining rows are kept without being examined. Rows marked
    // before that are still deleted.
    if (stopped) {
      kept.push_back(layer);
      continue;
    }
    const std::int16_t usage = list->LayerUsage(layer);
    if (usage == kLayerFree) {
      marked.push_back(row);
      continue;
    }
    kept.push_back(layer);
    const std::string text = list->layers[layer].name.Str() + Message(kNotDeletedStart).Str() +
                             Message(static_cast<std::int16_t>(usage + 1)).Str() +
                             Message(kNotDeletedEnd).Str();
    tb::Str255 message(Cut255(text));
    if (AlertTwoButtons(message) == 2) stopped = true;
  }
  // From the last row up, so that the rows above keep their numbers.
  for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
    // A result other than 0 means the layer was not deleted, so its row stays in the grids as
    // well.
    if (list->DeleteLayer(LayerOfRow(*it)) != 0) continue;
    for (fw::TGridView* g :
         {static_cast<fw::TGridView*>(layerList), static_cast<fw::TGridView*>(attributeGrid),
          static_cast<fw::TGridView*>(activeColumn), static_cast<fw::TGridView*>(numberColumn)})
      if (g && g->GetNumberOfRows() >= *it) g->DelRowsAt(*it, 1);
  }
  layerList->SelectNone(false);
  // Layers that were not deleted are selected again by number, because their rows may have moved.
  // If row 2 was deleted, a layer once at row 5 is found at row 4.
  for (std::int16_t layer : kept) {
    const std::int32_t row = list->LayerOrderPositionOf(layer);
    if (row > 0) layerList->SelectCell(fw::GridCell{row, 1}, true, false);
  }
  MarkLayersChanged();
  RedrawLists();
}

void T3DFloatLayerWindow::AddLayers() {
  TLayerG* list = List();
  if (!list) return;
  const std::int16_t n = list->RunAddLayersDialog();
  std::int16_t added = 0;
  for (std::int16_t i = 0; i < n; ++i) {
    std::int16_t layer = -1;
    if (!list->CreateLayer(&layer, false)) {
      // When no number is free the loop stops, but the layers created so far remain.
      AlertErrorFromList(kNoFreeLayerAlert);
      break;
    }
    ++added;
  }
  if (n < 1) return;
  // The rows follow the real order count rather than n: if 5 layers were asked for and 3 could be
  // created, 3 rows are added.
  SetRowCount(list->LayerOrderCount());
  if (layerList) layerList->SelectNone(true);
  RedrawLists();
  MarkLayersChanged();
  (void)added;
}

bool T3DFloatLayerWindow::IsCurrentLayerSelected() {
  TLayerG* list = List();
  if (!list || !layerList || layerList->CountSelected() == 0) return false;
  for (std::int32_t row : SelectedRows())
    if (LayerOfRow(row) == list->CurrentLayer()) return true;
  return false;
}

void T3DFloatLayerWindow::DeleteConfiguration() {
  TLayerG* list = List();
  if (!list || !list->Configs()) return;
  if (AskSecondDefault(Message(kDeleteConfigQuestion).Str()) != 2) return;
  // Kept before the switch below, after which CurrentConfig returns the first configuration
  // instead of the one to delete.
  TLayerConfig* current = list->CurrentConfig();
  const fw::ArrayIndex position = current ? list->Configs()->IndexOf(current) : 0;
  if (position <= 1) return;  // the first configuration stays
  // The first configuration is activated before the other is freed, so the list does not go on
  // using a freed object. The check that follows confirms the switch; if it failed, nothing is
  // deleted.
  if (TLayerHandler* store = Store()) store->ApplyLayerConfiguration(1);
  if (list->CurrentConfig() && list->CurrentConfig()->IsFirstOfList()) {
    list->Configs()->AtFree(list->Configs()->IndexOf(current));
    // The order now comes from another configuration, so the row count is set again from it.
    SetRowCount(list->LayerOrderCount());
    SyncConfigurationPopup();
    RedrawLists();
    MarkLayersChanged();
  } else {
    AlertErrorFromList(kConfigNotActivated);
  }
}

void T3DFloatLayerWindow::SelectObjectsOfLayers() {
  TLayerG* list = List();
  if (!list || !layerList || layerList->CountSelected() == 0) return;
  UpdateArea area;
  BeginArea(area);
  for (std::int32_t row : SelectedRows()) {
    const std::int16_t layer = LayerOfRow(row);
    // Hidden layers are passed over, so no element is selected that the user cannot see. Layers
    // whose rows are not selected keep their elements as they are.
    if (layer >= 0 && list->LayerIsVisible(layer))
      list->LayerSetObjectsSelected(layer, true, &area);
  }
  InvalidateEverywhere(area);
}

// ---- The application's one palette ----------------------------------------------------

T3DFloatLayerWindow* GetLayersPaletteWindow() { return gPalette; }

T3DFloatLayerWindow* ShowLayersPalette(TMainDocument* document) {
  if (!gPalette) {
    fw::TWindow* window = fw::NewWindowFromTemplate(kLayersPaletteViewId);
    // A window of another class turns null in the cast. It is then freed and the failure raised,
    // and gPalette stays null, so a later call starts afresh.
    gPalette = dynamic_cast<T3DFloatLayerWindow*>(window);
    if (!gPalette) {
      if (window) window->Free();
      tb::Failure(fw::kTemplateBadFieldErr, 0, "view 1008");
    }
    gPalette->Open();
  } else {
    gPalette->Select();
  }
  // The bind is forced, so showing the palette refills its rows and controls even for the document
  // it already shows.
  gPalette->Bind(document, true);
  return gPalette;
}

void BindLayersPalette(TMainDocument* document, bool force) {
  // Unlike ShowLayersPalette this does not create the window; with no palette open the call does
  // nothing.
  if (gPalette) gPalette->Bind(document, force);
}

void LayerDialogsUnitInit() {
  // Installs the function that opens the palette for a document, so code that only knows the hook
  // can show it. This has to run before the hook is first used.
  SetShowLayersPaletteProc([](TMainDocument& document) { ShowLayersPalette(&document); });
  // The classes register themselves with their creators when the unit is
  // linked; naming them here keeps the linker from dropping the unit.
  (void)TLayerListView::ClassRecord();
  (void)T3DFloatLayerWindow::ClassRecord();
  (void)TLayerMDialogView::ClassRecord();
  (void)TLayerGridView::ClassRecord();
  (void)TLayerActiveListView::ClassRecord();
  (void)TLayerNumListView::ClassRecord();
  (void)TLayerOptionView::ClassRecord();
  (void)TLayerRowSelectCommand::ClassRecord();
  (void)TColorButton2::ClassRecord();
  InitColourPickerClasses();
  (void)TTriStateBox::ClassRecord();
  (void)TLayerCommandsPopup::ClassRecord();
}

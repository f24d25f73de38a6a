/*
 * Lets a dialog hold one colour that the user changes from a pop-up grid of swatches or through a
 * colour chooser. A menu choice arrives in the picker's RespondToEvent, which turns the cell into
 * a colour, stores it with SetPickedColour and then passes the news on. The swatch view keeps no
 * colour of its own: when drawn it climbs to the picker that contains it and reads the colour
 * there. Event handling and cell drawing must agree on the cell numbers, 1 to 192 for palette
 * colours and 193 for the chooser.
 */
#include "attributes/colour_picker.h"

#include <algorithm>
#include <string>

#include "attributes/colors_handler.h"
#include "attributes/entry_dialogs.h"
#include "attributes/feedback_controls.h"
#include "context/output_state.h"
#include "platform/framework/control.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_strings.h"
#include "platform/textedit/textedit.h"
#include "ui/menus/menu_control.h"

ORB_FW_DEFINE_CLASS(TVRELColorPicker, TEmptyPicture)
ORB_FW_DEFINE_CLASS(TVRELColorPickerFBView, TFeedBackView)
ORB_FW_DEFINE_CLASS(TVRELColorPickerMenuCObj, TTearOffClusterObj)

namespace {

constexpr std::int16_t kSpacesList = 160;
constexpr std::int16_t kMenuTextSize = 9;

// An empty function means that PickColour is used. Being local, the static is built on first use,
// whatever the order in which other statics start.
PickColourProc& ChooserProc() {
  static PickColourProc proc;
  return proc;
}

bool PassedOver(fw::EventNumber n) { return n >= 24 && n <= 27; }

// Palette entry `index` (from 0); false without the palette.
bool PaletteColour(std::int16_t index, tb::RGBColor* colour) {
  // The palette belongs to this call alone and is disposed of before returning. When there is
  // none, the caller's colour stays untouched.
  tb::PaletteHandle palette = tb::GetNewPalette(kSystemPaletteId);
  if (!palette) return false;
  tb::GetEntryColor(palette, index, colour);
  tb::DisposePalette(palette);
  return true;
}

TVRELColorPicker* PickerOf(const fw::TView* view) {
  for (fw::TView* v = view ? view->GetSuperView() : nullptr; v; v = v->GetSuperView())
    if (auto* picker = dynamic_cast<TVRELColorPicker*>(v)) return picker;
  return nullptr;
}

}  // namespace

void FillColourSwatch(const tb::Rect& r, const tb::RGBColor& colour, bool contrast) {
  tb::RGBForeColor(&colour);
  tb::PaintRect(&r);
  // A swatch in the background's own colour could not be told from its surroundings, hence the
  // frame.
  if (contrast && colour == DrawingBackgroundColour()) {
    const tb::RGBColor outline = ContrastedColour(colour);
    tb::RGBForeColor(&outline);
    tb::PenNormal();
    tb::FrameRect(&r);
  }
  tb::ForeColor(tb::blackColor);
}

void SetPickColourProc(PickColourProc proc) { ChooserProc() = std::move(proc); }

bool RunColourChooser(tb::RGBColor& colour) {
  return ChooserProc() ? ChooserProc()(colour) : PickColour(colour);
}

void SetPickedColour(TVRELColorPicker* picker, const tb::RGBColor& colour, bool redraw) {
  if (!picker || picker->colour == colour) return;
  picker->colour = colour;
  // With redraw off the new colour is stored, but the swatch shows the old one until something
  // else redraws it.
  if (!redraw) return;
  if (fw::TView* swatch = picker->FindSubviewById(fw::MakeID("FBVW"))) swatch->ForceRedraw();
}

tb::RGBColor ColorPickerResult(const TVRELColorPicker* picker) {
  return picker ? picker->colour : tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

void TVRELColorPicker::DoPostCreate() {
  TEmptyPicture::DoPostCreate();
  // The menu's cells choose colours here: they run no commands.
  if (auto* menu = dynamic_cast<TpelMenuControl*>(FindSubviewById(fw::MakeID("CMPC"))))
    menu->runsCommands = false;
}

void TVRELColorPicker::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                      const tb::EventRecord* event) {
  TEmptyPicture::RespondToEvent(eventNumber, source, event);
  if (PassedOver(eventNumber)) return;
  auto* control = dynamic_cast<TpelMenuControl*>(source);
  if (!control || control->GetIdentifier() != fw::MakeID("CMPC") || !control->MenuObject()) return;
  TMenuCObj* menu = control->MenuObject();
  // A cell recorded as chosen goes before the current one, and 0 means that none was recorded. The
  // record is cleared at once so that a later event does not pick the same cell again.
  const std::int16_t c = menu->chosenCell ? menu->chosenCell : menu->CurrentCell();
  menu->chosenCell = 0;
  const tb::RGBColor before = colour;
  if (c >= 1 && c <= kColourCellCount) {
    tb::RGBColor chosen;
    if (PaletteColour(static_cast<std::int16_t>(c - 1), &chosen))
      SetPickedColour(this, chosen, true);
  } else if (c == kOtherColourCell) {
    // The chooser works on a copy, so that cancelling keeps the picker's colour.
    tb::RGBColor chosen = colour;
    if (RunColourChooser(chosen)) SetPickedColour(this, chosen, true);
  }
  // The menu's event reached the dialog before the colour changed: the
  // dialog hears of the new colour from the picker itself, so that what it
  // shows beside the picker can follow.
  if (!(colour == before)) TEmptyPicture::RespondToEvent(eventNumber, this, event);
}

void TVRELColorPickerFBView::Draw(const fw::VRect&) {
  ++paintCount;
  const tb::Rect r = ViewToQDRect(GetExtent());
  const TVRELColorPicker* picker = PickerOf(this);
  FillColourSwatch(r, ColorPickerResult(picker), GetUserValue() == 1);
  tb::ForeColor(tb::blackColor);
}

void TVRELColorPickerMenuCObj::LayoutCells() {
  TTearOffClusterObj::LayoutCells();
  if (cells_.empty()) return;
  // The last cell ("Other…") takes the rest of its row and reaches down to
  // 2 pixels above the menu's bottom, so that its text fits.
  tb::Rect& last = cells_.back().rect;
  // With a menu bottom of 100, a last cell ending at 90 is stretched to 98; one ending at 99 stays
  // there and the menu grows to 101 instead.
  last.right = bounds_.right;
  last.bottom = static_cast<std::int16_t>(std::max<int>(last.bottom, bounds_.bottom - 2));
  if (bounds_.bottom < last.bottom + 2) bounds_.bottom = static_cast<std::int16_t>(last.bottom + 2);
  // Cells and bounds move left together by the display view's width, so that their positions
  // relative to each other stay the same.
  const std::int16_t shift =
      displayView_ ? static_cast<std::int16_t>(displayView_->GetSize().h) : 0;
  for (MenuCell& cell : cells_) tb::OffsetRect(&cell.rect, static_cast<std::int16_t>(-shift), 0);
  tb::OffsetRect(&bounds_, static_cast<std::int16_t>(-shift), 0);
}

// An index of -1 draws the current cell. The last cell is text on white; the others are palette
// colours, black when the palette is missing, and both kinds end in the same black frame.
void TVRELColorPickerMenuCObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  if (index == -1) index = currentCell_;
  tb::Rect r = rect;
  tb::InsetRect(&r, 1, 1);
  tb::PenNormal();
  if (index > kColourCellCount) {
    tb::Str255 text;
    tb::GetIndString(text, kSpacesList, kOtherColourText);
    tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
    tb::EraseRect(&r);
    tb::ForeColor(tb::blackColor);
    tb::TextFont(1);
    tb::TextSize(kMenuTextSize);
    tb::Rect box = r;
    tb::InsetRect(&box, 2, 1);
    // The last argument, 1, centres the text.
    tb::TETextBox(text.View().data(), static_cast<std::int32_t>(text.View().size()), &box, 1);
  } else {
    tb::RGBColor colour{0, 0, 0};
    if (!PaletteColour(static_cast<std::int16_t>(index - 1), &colour)) colour = {0, 0, 0};
    tb::RGBForeColor(&colour);
    tb::PaintRect(&r);
    if (controlKind == kReliefMenuKind) DrawBevelFrame(r, true);
  }
  tb::ForeColor(tb::blackColor);
  tb::FrameRect(&r);
}

void InitColourPickerClasses() {
  (void)TVRELColorPicker::ClassRecord();
  (void)TVRELColorPickerFBView::ClassRecord();
  (void)TVRELColorPickerMenuCObj::ClassRecord();
}

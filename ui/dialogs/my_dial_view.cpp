/*
 * Lets dialog code read and set a dialog's items by identifier without handling their view
 * classes. Each accessor looks the item up and checks its class; when it is missing or of the
 * wrong kind, setters do nothing and getters answer zero, false or empty text, which a caller
 * cannot tell from a real value of that sort. Small lengths are kept in metres by the callers and
 * shown in the unit chosen by SmallUnitFor, so reading must use the same layout and unit code as
 * writing. The view also records the last event it handled for the code that runs the dialog.
 */
#include "ui/dialogs/my_dial_view.h"

#include <algorithm>

#include "core/layout.h"
#include "core/number_text.h"
#include "platform/framework/control.h"
#include "platform/framework/control_look.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/scroller.h"
#include "platform/framework/window.h"
#include "ui/dialogs/clusters.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/draw_state.h"
#include "ui/look/controls.h"

ORB_FW_DEFINE_CLASS(TMyDialView, TDialogView)

namespace {

// Metres in one unit: dividing by the factor gives the number shown, multiplying turns it back
// into metres.
constexpr double kMillimetre = 0.001;
constexpr double kInch = 0.02540005;

std::string TextOfItem(fw::TView* view) {
  if (auto* edit = dynamic_cast<fw::TEditText*>(view)) return edit->GetText();
  if (auto* text = dynamic_cast<fw::TStaticText*>(view)) return text->GetText();
  return {};
}

// Answers false when the item is no text.
bool SetTextOfItem(fw::TView* view, const std::string& text) {
  if (auto* edit = dynamic_cast<fw::TEditText*>(view)) {
    edit->SetText(text, true);
    return true;
  }
  if (auto* stat = dynamic_cast<fw::TStaticText*>(view)) {
    stat->SetText(text, true);
    return true;
  }
  return false;
}

// The controls whose value is a native control's: check boxes, radio
// buttons, the framework's pop-up, scroll bars and the cell choosers.
bool HasNativeValue(const fw::TView* view) {
  // Callers cast an accepted view to fw::TControl without a further check, so a class added here
  // must derive from it.
  return dynamic_cast<const fw::TCheckBox*>(view) || dynamic_cast<const fw::TPopup*>(view) ||
         dynamic_cast<const fw::TScrollBar*>(view) ||
         dynamic_cast<const TDimmHeadsMenuControl*>(view);
}

// Goes by class name and includes descendants. SetValueById uses it to leave these pop-ups alone.
bool IsMenuPopup(const fw::TView* view) {
  return fw::IsClassDescendantOf(view->GetClassName(), "TpelMenuControl");
}

// For example, 0.0025 m in millimetres is 0.0025 / 0.001 = 2.5, followed by the suffix " mm".
std::string FormatSmall(double metres, const SmallUnit& unit) {
  tb::Str255 text;
  FormatRealTextTrim(metres / unit.factor, 1, unit.decimals, text);
  return text.Str() + unit.suffix.Str();
}

}  // namespace

// Every code other than the millimetre one gives inches, with four decimals instead of one.
SmallUnit SmallUnitForCode(std::int16_t unitCode) {
  if (unitCode == kMillimetreUnitCode) return SmallUnit{tb::Str255(" mm"), 1, kMillimetre};
  return SmallUnit{tb::Str255("\""), 4, kInch};
}

// A layout takes precedence and `unitCode` is then ignored; the code counts only when there is no
// layout. The layout fills in suffix and decimals through the references and returns the factor.
SmallUnit SmallUnitFor(const TLayOut* layout, std::int16_t unitCode) {
  if (!layout) return SmallUnitForCode(unitCode);
  SmallUnit unit;
  unit.factor = layout->SmallUnitForLayOut(unit.suffix, unit.decimals);
  return unit;
}

void TMyDialView::Draw(const fw::VRect& area) {
  CDrawPerDevice loop(ViewToQDRect(area));
  std::int16_t depth = 0;
  // A dialog may span screens of different depth, so each device is painted in its own way: below
  // 4 bits the framework's drawing is replaced by plain white.
  while (loop.NextDevice(depth)) {
    if (depth >= 4)
      fw::TDialogView::Draw(area);
    else
      fw::look::Fill(ViewToQDRect(area), 0xFFFFFF);
  }
}

void TMyDialView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                 const tb::EventRecord* event) {
  // The base handles the event before it is recorded, so if that raises further events in this
  // dialog, the outer one is still the last recorded. The seen flag is set here but never reset.
  fw::TDialogView::RespondToEvent(eventNumber, source, event);
  DialogEventSource = source;
  DialogEventNumber = static_cast<std::int16_t>(eventNumber);
  DialogEventSeen = true;
}

void TMyDialView::SetNumberById(fw::IDType id, std::int32_t value) {
  if (auto* field = ItemAs<fw::TNumberText>(id)) {
    // Limits the value to the field's own range: 25 in a field from 1 to 10 becomes 10. The range
    // must be set beforehand, with the minimum no greater than the maximum, as std::clamp
    // requires.
    field->SetValue(std::clamp(value, field->GetMinimum(), field->GetMaximum()), true);
  }
}

std::int32_t TMyDialView::GetNumberById(fw::IDType id) {
  auto* field = ItemAs<fw::TNumberText>(id);
  return field ? field->GetValue() : 0;
}

void TMyDialView::SelectRadioIndexById(fw::IDType id, std::int16_t n) {
  if (auto* cluster = ItemAs<TRadioCluster>(id)) cluster->SelectRadioIndex(n);
}

std::int16_t TMyDialView::GetRadioIndexById(fw::IDType id) {
  auto* cluster = ItemAs<TRadioCluster>(id);
  return cluster ? cluster->GetRadioIndex() : 0;
}

void TMyDialView::SetTextById(fw::IDType id, const tb::Str255& text) {
  SetTextOfItem(FindSubviewById(id), text.Str());
}

void TMyDialView::GetTextById(fw::IDType id, tb::Str255& text) {
  text = tb::Str255(TextOfItem(FindSubviewById(id)));
}

void TMyDialView::SetFieldTextById(fw::IDType id, const tb::Str255& text) { SetTextById(id, text); }

void TMyDialView::GetFieldTextById(fw::IDType id, tb::Str255& text) { GetTextById(id, text); }

// Serves two kinds of field. A formatted number takes the value as it is and ignores the layout; a
// length field takes the layout along with the value and ignores `redraw`.
void TMyDialView::SetRealById(fw::IDType id, double value, const TLayOut* layout, bool redraw) {
  fw::TView* item = FindSubviewById(id);
  if (auto* real = dynamic_cast<TFormatRealNumberText*>(item)) {
    real->SetReal(value, redraw);
  } else if (auto* length = dynamic_cast<TUUEditText*>(item)) {
    length->SetLength(value, layout);
  }
}

double TMyDialView::GetRealById(fw::IDType id) {
  fw::TView* item = FindSubviewById(id);
  if (auto* real = dynamic_cast<TFormatRealNumberText*>(item)) return real->GetReal();
  if (auto* length = dynamic_cast<TUUEditText*>(item)) return length->GetLength();
  return 0.0;
}

// For items that hold plain text: the number is formatted without any unit conversion and the
// suffix is appended as given.
void TMyDialView::SetRealTextById(fw::IDType id, double value, const tb::Str255& suffix,
                                  std::int16_t decimals) {
  tb::Str255 text;
  FormatRealTextTrim(value, 1, decimals, text);
  SetTextOfItem(FindSubviewById(id), text.Str() + suffix.Str());
}

double TMyDialView::GetRealTextById(fw::IDType id) {
  tb::Str255 text(TextOfItem(FindSubviewById(id)));
  // Text that fails validation, is empty or cannot be converted gives 0.0, the same answer as a
  // typed zero.
  if (ValidateNumberText(text, true, true) != 0 || text.Empty()) return 0.0;
  std::int16_t error = 0;
  const double value = NumberTextToReal(text, error);
  return error == 0 ? value : 0.0;
}

void TMyDialView::SetCheckById(fw::IDType id, bool on) {
  fw::TView* item = FindSubviewById(id);
  // Radio buttons are tried first because the check box test would accept them too.
  if (auto* radio = dynamic_cast<fw::TRadio*>(item)) {
    radio->SetState(on, true);
  } else if (auto* check = dynamic_cast<fw::TCheckBox*>(item)) {
    check->SetState(on, true);
  }
}

bool TMyDialView::GetCheckById(fw::IDType id) {
  auto* check = ItemAs<fw::TCheckBox>(id);
  return check && check->IsOn();
}

void TMyDialView::SetControlValueById(fw::IDType id, std::int32_t value) {
  fw::TView* item = FindSubviewById(id);
  if (!item || !HasNativeValue(item)) return;
  auto* control = static_cast<fw::TControl*>(item);
  // Skips the call when the value is unchanged, which saves a redraw. Unlike SetValueById, it does
  // not limit the value, so the caller must pass one the control accepts.
  if (control->GetValue() != value) control->SetValue(value, true);
}

std::int32_t TMyDialView::GetControlValueById(fw::IDType id) {
  fw::TView* item = FindSubviewById(id);
  return item && HasNativeValue(item) ? static_cast<fw::TControl*>(item)->GetValue() : 0;
}

void TMyDialView::SetDimmedById(fw::IDType id, bool dimmed) {
  if (auto* control = ItemAs<fw::TControl>(id)) control->DimState(dimmed, true);
}

void TMyDialView::SetShownById(fw::IDType id, bool shown) {
  fw::TView* item = FindSubviewById(id);
  // The lookup may answer the dialog itself when given its own identifier; the test keeps such a
  // call from hiding the whole dialog.
  if (item && item != this) item->Show(shown, true);
}

void TMyDialView::SetFormatRealById(fw::IDType id, double value, const tb::Str255& suffix,
                                    std::int16_t decimals) {
  auto* real = ItemAs<TFormatRealNumberText>(id);
  if (!real) return;
  // Format and suffix are set before the value, so that the text SetReal shows already uses them.
  // The suffix is cut to the 31 characters a Str31 can hold.
  real->SetFormat(1, decimals);
  SetFormatTextSuffix(*real, tb::Str31(suffix.View().substr(0, 31)));
  real->SetReal(value, true);
}

double TMyDialView::GetFormatRealById(fw::IDType id) { return GetRealById(id); }

void TMyDialView::SetValueById(fw::IDType id, std::int16_t value) {
  fw::TView* item = FindSubviewById(id);
  // Menu pop-ups are refused here although GetValueById can read any control.
  if (!item || !HasNativeValue(item) || IsMenuPopup(item)) return;
  auto* control = static_cast<fw::TControl*>(item);
  std::int32_t v = value;
  // The limits depend on the kind of control: 5 turns a check box on as 1, and a pop-up with four
  // items takes 4. An empty pop-up still gets 1, since the upper bound must not fall below the
  // lower one. Cell choosers that are none of these kinds get the value unchanged.
  if (dynamic_cast<fw::TCheckBox*>(item)) v = std::clamp(v, 0, 1);
  if (auto* popup = dynamic_cast<fw::TPopup*>(item))
    v = std::clamp<std::int32_t>(v, 1, std::max<std::int16_t>(popup->CountItems(), 1));
  if (auto* bar = dynamic_cast<fw::TScrollBar*>(item))
    v = std::clamp(v, bar->GetMinimum(), bar->GetMaximum());
  control->SetValue(v, true);
}

std::int32_t TMyDialView::GetValueById(fw::IDType id) {
  auto* control = ItemAs<fw::TControl>(id);
  return control ? control->GetValue() : 0;
}

namespace {

// Compares the exact class name regardless of case, so descendants do not match, unlike in
// IsMenuPopup. The casts to fw::TControl below depend on this test.
bool IsESPopupItself(const fw::TView* view) {
  return view && fw::UpperClassName(view->GetClassName()) == "TESPOPUPMDEFMCNTRL";
}

}  // namespace

void TMyDialView::SetESPopupItemById(fw::IDType id, std::int32_t item) {
  fw::TView* view = FindSubviewById(id);
  // The pop-up's value is its current item.
  if (IsESPopupItself(view)) static_cast<fw::TControl*>(view)->SetValue(item, true);
}

std::int32_t TMyDialView::GetESPopupItemById(fw::IDType id) {
  fw::TView* view = FindSubviewById(id);
  return IsESPopupItself(view) ? static_cast<fw::TControl*>(view)->GetValue() : 0;
}

void TMyDialView::SetSmallLengthTextById(fw::IDType id, double metres, const TLayOut* layout,
                                         std::int16_t unitCode) {
  fw::TView* item = FindSubviewById(id);
  if (!item) return;
  SetTextOfItem(item, FormatSmall(metres, SmallUnitFor(layout, unitCode)));
}

double TMyDialView::GetSmallLengthTextById(fw::IDType id, const TLayOut* layout,
                                           std::int16_t unitCode) {
  fw::TView* item = FindSubviewById(id);
  if (!item) return 0.0;
  // The unit comes from the arguments, not from the text: a parsed 2.5 is 0.0025 m in millimetres
  // but about 0.0635 m in inches.
  return ParseRealText(tb::Str255(TextOfItem(item))) * SmallUnitFor(layout, unitCode).factor;
}

void TMyDialView::FocusFieldById(fw::IDType id) {
  auto* field = ItemAs<fw::TEditText>(id);
  if (!field) return;
  // Editing starts through the field's floating view, which becomes the
  // window's target; everything is selected.
  if (field->StartEditing() && field->GetFloatingTextView())
    field->GetFloatingTextView()->SelectRange(0, 32767);
}

// Counterpart of SetScaledRealById: the field holds the number in the shown unit, so 12 in
// millimetres is answered as 0.012 m.
double TMyDialView::GetScaledRealById(fw::IDType id, const TLayOut* layout, std::int16_t unitCode) {
  auto* real = ItemAs<TFormatRealNumberText>(id);
  return real ? real->GetReal() * SmallUnitFor(layout, unitCode).factor : 0.0;
}

void TMyDialView::SetScaledRealById(fw::IDType id, double metres, const TLayOut* layout,
                                    std::int16_t unitCode) {
  auto* real = ItemAs<TFormatRealNumberText>(id);
  if (!real) return;
  // The unit is fetched once, so that decimals, suffix and factor belong together. GetRealById on
  // this field would give the shown number, not metres.
  const SmallUnit unit = SmallUnitFor(layout, unitCode);
  real->SetFormat(1, unit.decimals);
  SetFormatTextSuffix(*real, tb::Str31(unit.suffix.View().substr(0, 31)));
  real->SetReal(metres / unit.factor, true);
}

void TMyDialView::SetOriginalTextById(fw::IDType id, const tb::Str255& text) {
  if (auto* field = ItemAs<T3DEditText>(id)) field->SetTextAndRemember(text.Str(), true);
}

bool TMyDialView::GetTextAndChangedById(fw::IDType id, tb::Str255& text) {
  auto* field = ItemAs<T3DEditText>(id);
  // Assigned even when there is no such field, so the caller's old text never survives the call;
  // the answer is then false.
  text = tb::Str255(field ? field->GetText() : std::string());
  return field && field->TextChanged();
}

void TMyDialView::SelectPictureIndexById(fw::IDType id, std::int16_t n) {
  if (auto* cluster = ItemAs<TPictureCluster>(id)) SelectPictureIndex(*cluster, n);
}

// Answers 0 when the identifier names no picture cluster.
std::int16_t TMyDialView::GetPictureIndexById(fw::IDType id) {
  auto* cluster = ItemAs<TPictureCluster>(id);
  return cluster ? GetPictureIndex(*cluster) : 0;
}

/*
 * Runs the modal dialogs that edit one table entry, and converts between lengths in metres and the
 * text of their fields. The dialog functions make a window from a template, fill it, run it
 * through RunEntryDialogWindow and write the caller's entry only after OK and, for lengths, after
 * the text has been parsed. A false answer therefore leaves the entry as it was. Head lengths use
 * the layout's units when there is a layout, while line weights are in millimetres in any case.
 * The colour chooser is the Windows common dialog and goes through neither the templates nor the
 * hook.
 */
#include "attributes/entry_dialogs.h"

#include <algorithm>
#include <cmath>

#include "attributes/dash_editor.h"
#include "core/layout.h"
#include "core/number_text.h"
#include "platform/dialogs/colour_model.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "ui/dialogs/modal_runner.h"

namespace {

// Held in a function so that the hook is constructed before its first use, even when that comes
// from start-up code.
EntryDialogHook& DialogHook() {
  static EntryDialogHook hook;
  return hook;
}

// The dialog window of a template; raises when the template gives none.
class DialogWindow {
 public:
  explicit DialogWindow(std::int16_t viewId) { window_ = fw::MakeDialogWindow(viewId); }
  // Closing in the destructor covers the early returns of the dialog functions, on cancel as well
  // as on bad text.
  ~DialogWindow() { window_->CloseAndRelease(); }
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  template <class T>
  T* Item(const char (&id)[5]) {
    // Null when the view is of another type, so callers test the result or pass it to the helpers
    // below, which accept null.
    return dynamic_cast<T*>(window_->FindSubviewById(fw::MakeID(id)));
  }
  // Runs the dialog; true when 'ok  ' dismissed it.
  bool Run() { return RunEntryDialogWindow(window_); }
  fw::TWindow* window() const { return window_; }

 private:
  fw::TWindow* window_ = nullptr;
};

void SetFieldText(fw::TEditText* field, const std::string& text) {
  if (field) field->SetText(text, false);
}

// A missing field reads as empty text, which both length parsers reject.
std::string FieldText(fw::TEditText* field) { return field ? field->GetText() : std::string(); }

}  // namespace

std::string LayOutLengthText(const TLayOut* owner, double metres) {
  if (!owner) return LengthText(metres, AttributeLengthUnit{});
  tb::Str255 text;
  owner->FormatLength(metres, text);
  return text.Str();
}

bool ParseLayOutLength(const TLayOut* owner, const std::string& text, double* metres) {
  if (!owner) return ParseLengthText(text, AttributeLengthUnit{}, metres);
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(trimmed.begin());
  // The layout reads text without a digit as 0: such text is no length.
  if (trimmed.find_first_of("0123456789") == std::string::npos) return false;
  tb::Str255 field(trimmed);
  const double value = owner->ParseLength(field);
  if (!std::isfinite(value)) return false;
  *metres = value;
  return true;
}

void SetEntryDialogHook(EntryDialogHook hook) { DialogHook() = std::move(hook); }

bool RunEntryDialogWindow(fw::TWindow* window) {
  if (DialogHook()) DialogHook()(window);
  return RunModalDialogView(window) == fw::kOkItem;
}

// Example: 0.00025 m in the default unit is 0.00025 / 0.001 = 0.25, followed by the suffix.
std::string LengthText(double metres, const AttributeLengthUnit& unit) {
  tb::Str255 text;
  FormatRealTextTrim(metres / unit.metresPerUnit, 1, unit.decimals, text);
  return text.Str() + unit.suffix;
}

bool ParseLengthText(const std::string& text, const AttributeLengthUnit& unit, double* metres) {
  std::string number = text;
  // The unit text may stand after the number.
  const std::size_t at = unit.suffix.empty() ? std::string::npos : number.find(unit.suffix);
  // Everything from the unit text on is cut, so "0.25 mm" leaves "0.25", which comes back as
  // 0.00025 m.
  if (at != std::string::npos) number.erase(at);
  while (!number.empty() && number.back() == ' ') number.pop_back();
  while (!number.empty() && number.front() == ' ') number.erase(number.begin());
  if (number.empty()) return false;
  tb::Str255 field(number);
  if (ValidateNumberText(field, true, false) != 0) return false;
  std::int16_t error = 0;
  const double value = NumberTextToReal(field, error);
  if (error != 0 || !std::isfinite(value)) return false;
  *metres = value * unit.metresPerUnit;
  return true;
}

bool RunWeightDialog(TLayOut*, float& width) {
  DialogWindow dialog(kWeightDialogView);
  const AttributeLengthUnit mm{0.001, " mm", 2};
  fw::TView* pane = dialog.Item<fw::TView>("VW02");
  // The field is looked for inside the pane when the template has one, otherwise in the whole
  // window.
  auto* field = pane ? dynamic_cast<fw::TEditText*>(pane->FindSubviewById(fw::MakeID("Weig")))
                     : dialog.Item<fw::TEditText>("Weig");
  SetFieldText(field, LengthText(width, mm));
  if (!dialog.Run()) return false;
  double metres = 0;
  if (!ParseLengthText(FieldText(field), mm, &metres)) return false;
  width = static_cast<float>(metres);
  // Typing 12 mm gives 0.012 m and is cut to 0.01 m; the dialog still counts as confirmed.
  if (width > kLargestLineWeight) width = kLargestLineWeight;
  return true;
}

bool RunHeadDialog(TLayOut* owner, LineHeadEntry& head) {
  DialogWindow dialog(kHeadDialogView);
  auto* lengthField = dialog.Item<fw::TEditText>("EdT1");
  auto* widthField = dialog.Item<fw::TEditText>("EdT2");
  auto* kind = dialog.Item<fw::TControl>("TiMa");
  SetFieldText(lengthField, LayOutLengthText(owner, head.length));
  SetFieldText(widthField, LayOutLengthText(owner, head.width));
  if (kind) kind->SetValue(head.kind, false);
  if (!dialog.Run()) return false;
  double length = 0, width = 0;
  // Both texts are parsed into locals before the head is touched, so a bad width cannot leave a
  // new length behind.
  if (!ParseLayOutLength(owner, FieldText(lengthField), &length) ||
      !ParseLayOutLength(owner, FieldText(widthField), &width))
    return false;
  head.length = static_cast<float>(length);
  head.width = static_cast<float>(width);
  if (kind) head.kind = static_cast<std::int16_t>(kind->GetValue());
  return true;
}

bool RunLineTypeDialog(TLayOut* owner, LineTypeEntry& pattern) {
  DialogWindow dialog(kLineTypeDialogView);
  auto* editor = dialog.Item<THashInView>("VW03");
  // Without the editor view there is nothing to edit, so the dialog is not run and the pattern
  // stays.
  if (!editor) return false;
  editor->SetLayOut(owner);
  editor->ChooseRuler();
  editor->SetPattern(pattern);
  if (!dialog.Run()) return false;
  editor->GetPattern(pattern);
  return true;
}

bool RunClassDialog(ElementClassRecord& record) {
  DialogWindow dialog(kClassDialogView);
  fw::TEditText* fields[9] = {
      dialog.Item<fw::TEditText>("EdT0"), dialog.Item<fw::TEditText>("EdT1"),
      dialog.Item<fw::TEditText>("EdT2"), dialog.Item<fw::TEditText>("EdT3"),
      dialog.Item<fw::TEditText>("EdT4"), dialog.Item<fw::TEditText>("EdT5"),
      dialog.Item<fw::TEditText>("EdT6"), dialog.Item<fw::TEditText>("EdT7"),
      dialog.Item<fw::TEditText>("EdT8")};
  SetFieldText(fields[0], record.name.Str());
  // EdT0 holds the name, so the field names sit one place further on: fieldNames[0] is in EdT1 and
  // fieldNames[7] in EdT8.
  for (int k = 0; k < 8; ++k) SetFieldText(fields[k + 1], record.fieldNames[k].Str());
  if (!dialog.Run()) return false;
  record.name.Assign(FieldText(fields[0]));
  for (int k = 0; k < 8; ++k) record.fieldNames[k].Assign(FieldText(fields[k + 1]));
  return true;
}

bool PickColour(tb::RGBColor& colour) {
  // Static, so custom colours mixed in the chooser are still there the next time it opens in this
  // run.
  static w32::COLORREF custom[16] = {};
  w32::CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  const w32::COLORREF start =
      w32::RGB(tb::To8Bit(colour.red), tb::To8Bit(colour.green), tb::To8Bit(colour.blue));
  cc.rgbResult = start;
  cc.lpCustColors = custom;
  cc.Flags = w32::CC_RGBINIT | w32::CC_FULLOPEN;
  if (!w32::ChooseColorA(&cc)) return false;
  // The chooser works with 8 bits per component, so converting an unchanged colour back could
  // alter its lower bits and it would no longer match entries that are compared exactly.
  if (cc.rgbResult != start) {
    colour = tb::RGBColor{tb::To16Bit(w32::GetRValue(cc.rgbResult)),
                          tb::To16Bit(w32::GetGValue(cc.rgbResult)),
                          tb::To16Bit(w32::GetBValue(cc.rgbResult))};
  }
  return true;
}

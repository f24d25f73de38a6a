// The transform tools' dialogs, built from their view templates and read
// through the dialog view's item accessors. Angles, percentages and counts
// sit in number fields and lengths in length fields of the drawing's units:
// a text that is no number shows the field's validation message and the
// dialog stays open.
#include "tools/transform_dialogs.h"

#include <algorithm>
#include <string>

#include "core/layout.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "tools/transform_tools.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

ORB_FW_DEFINE_CLASS(TProcesCopyNWidow, T3DFloatWindow)

namespace {

constexpr std::int16_t kAngleView = 2005;
constexpr std::int16_t kRotatedCopiesView = 2006;
constexpr std::int16_t kCopiesView = 2007;
constexpr std::int16_t kPercentagesView = 2030;
// Decimals of angles and percentages without a drawing.
constexpr std::int16_t kPlainDecimals = 2;

constexpr fw::IDType kDialogView = fw::MakeID("VW01");
constexpr fw::IDType kAngleField = fw::MakeID("TEdi");
constexpr fw::IDType kHorizontalField = fw::MakeID("PorH");
constexpr fw::IDType kVerticalField = fw::MakeID("PorV");
constexpr fw::IDType kCopiesAngle = fw::MakeID("Angu");
constexpr fw::IDType kCopiesNumber = fw::MakeID("Nume");
constexpr fw::IDType kStepField = fw::MakeID("ETDW");
constexpr fw::IDType kStepText = fw::MakeID("STDW");
constexpr fw::IDType kCopyCount = fw::MakeID("NCop");
constexpr fw::IDType kIncludeItem = fw::MakeID("Incl");
constexpr fw::IDType kUnitPopup = fw::MakeID("UsCM");
constexpr fw::IDType kEditIds[3] = {fw::MakeID("ETDv"), fw::MakeID("ETDh"), fw::MakeID("ETDw")};
constexpr fw::IDType kStaticIds[3] = {fw::MakeID("STDv"), fw::MakeID("STDh"), fw::MakeID("STDw")};
constexpr std::int32_t kUnitSystems = 8;

// The dialog view of a template's window; a template without one is bad.
TMyDialView& DialogView(fw::TWindow& window, std::int16_t templateId) {
  auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(kDialogView));
  if (!view) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog " + std::to_string(templateId));
  return *view;
}

// A real field showing `value` with the drawing's decimals.
void ShowReal(TMyDialView& view, fw::IDType id, double value, const TLayOut* layout) {
  if (auto* field = dynamic_cast<TFormatRealNumberText*>(view.FindSubviewById(id))) {
    field->SetFormat(1, layout ? layout->decimals : kPlainDecimals);
    field->SetReal(value, false);
  }
}

void BeginEditing(TMyDialView& view, fw::IDType id) { view.FocusFieldById(id); }

}  // namespace

bool RunAngleDialog(double& angle, const TLayOut* layout) {
  fw::DialogScope scope{fw::MakeDialogWindow(kAngleView), fw::GetCurrentTarget()};
  TMyDialView& view = DialogView(*scope.window, kAngleView);
  ShowReal(view, kAngleField, angle, layout);
  BeginEditing(view, kAngleField);
  if (RunModalDialogView(scope.window) != fw::kOkItem) return false;
  angle = view.GetRealById(kAngleField);
  return true;
}

bool RunPercentagesDialog(double& horizontal, double& vertical, const TLayOut* layout) {
  fw::DialogScope scope{fw::MakeDialogWindow(kPercentagesView), fw::GetCurrentTarget()};
  TMyDialView& view = DialogView(*scope.window, kPercentagesView);
  ShowReal(view, kHorizontalField, horizontal, layout);
  ShowReal(view, kVerticalField, vertical, layout);
  BeginEditing(view, kHorizontalField);
  if (RunModalDialogView(scope.window) != fw::kOkItem) return false;
  horizontal = view.GetRealById(kHorizontalField);
  vertical = view.GetRealById(kVerticalField);
  return true;
}

bool RunRotatedCopiesDialog(TProcesCopyTransfN& tool, double& angle, std::int16_t& count,
                            double& zStep) {
  fw::DialogScope scope{fw::MakeDialogWindow(kRotatedCopiesView), fw::GetCurrentTarget()};
  TMyDialView& view = DialogView(*scope.window, kRotatedCopiesView);
  ShowReal(view, kCopiesAngle, angle, tool.layout);
  view.SetNumberById(kCopiesNumber, count);
  view.SetRealById(kStepField, zStep, tool.layout);
  tb::Str255 stepText;
  if (tool.layout) tool.layout->FormatLength(zStep, stepText);
  view.SetTextById(kStepText, stepText);
  BeginEditing(view, kCopiesNumber);
  if (RunModalDialogView(scope.window) != fw::kOkItem) return false;
  count = static_cast<std::int16_t>(std::max<std::int32_t>(1, view.GetNumberById(kCopiesNumber)));
  zStep = view.GetRealById(kStepField);
  angle = view.GetRealById(kCopiesAngle);
  return true;
}

// ---- The copies dialog --------------------------------------------------------------

TProcesCopyNWidow::~TProcesCopyNWidow() { fw::FreeIfObject(unitLayout); }

std::int32_t TProcesCopyNWidow::UnitSystem() const {
  auto* popup =
      dynamic_cast<fw::TPopup*>(const_cast<TProcesCopyNWidow*>(this)->FindSubviewById(kUnitPopup));
  const std::int32_t item = popup ? popup->GetCurrentItem() : 0;
  if (item >= 1 && item <= kUnitSystems) return item - 1;
  return layout ? layout->unitSystem : 1;
}

void TProcesCopyNWidow::FillFields() {
  if (!tool || !layout) return;
  // The fields read and show lengths through a copy of the drawing's unit
  // settings in the chosen system.
  if (!unitLayout) unitLayout = new TLayOut;
  static_cast<TLayOutFields&>(*unitLayout) = static_cast<const TLayOutFields&>(*layout);
  unitLayout->unitSystem = UnitSystem();
  for (int i = 0; i < 3; ++i) {
    tb::Str255 text;
    unitLayout->FormatLength(tool->offset[i], text);
    shown[i] = text.Str();
    if (auto* edit = dynamic_cast<TUUEditText*>(FindSubviewById(kEditIds[i])))
      edit->SetLength(tool->offset[i], unitLayout);
    if (auto* stat = dynamic_cast<fw::TStaticText*>(FindSubviewById(kStaticIds[i])))
      stat->SetText(shown[i], true);
  }
}

void TProcesCopyNWidow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                       const tb::EventRecord* event) {
  T3DFloatWindow::RespondToEvent(eventNumber, source, event);
  auto* popup = dynamic_cast<fw::TPopup*>(source);
  if (popup && popup->GetIdentifier() == kUnitPopup && !IsSkippedDialogEvent(eventNumber))
    FillFields();
}

bool RunCopiesDialog(TProcesCopyN& tool) {
  fw::DialogScope scope{fw::MakeDialogWindow(kCopiesView), fw::GetCurrentTarget()};
  auto* window = dynamic_cast<TProcesCopyNWidow*>(scope.window);
  if (!window) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 2007");
  TMyDialView& view = DialogView(*window, kCopiesView);
  view.SetNumberById(kCopyCount, tool.copyCount);
  window->layout = tool.layout;
  window->tool = &tool;
  if (tool.layout) view.SetControlValueById(kUnitPopup, tool.layout->unitSystem + 1);
  window->FillFields();
  BeginEditing(view, kCopyCount);
  const fw::IDType answer = RunModalDialogView(window);
  if (answer != fw::kOkItem && answer != kIncludeItem) return false;
  double read[3] = {tool.offset[0], tool.offset[1], tool.offset[2]};
  bool changed[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    tb::Str255 text;
    view.GetTextById(kEditIds[i], text);
    if (text.Str() == window->shown[i]) continue;
    read[i] = view.GetRealById(kEditIds[i]);
    changed[i] = true;
  }
  // In the unit systems 1, 2, 3 and 5 the three fields go together: a
  // change in any of them takes all three.
  const std::int32_t system = window->UnitSystem();
  const bool together = system == 1 || system == 2 || system == 3 || system == 5;
  const bool any = changed[0] || changed[1] || changed[2];
  for (int i = 0; i < 3; ++i) {
    if (changed[i] || (together && any)) tool.offset[i] = read[i];
  }
  tool.copyCount =
      static_cast<std::int16_t>(std::max<std::int32_t>(1, view.GetNumberById(kCopyCount)));
  tool.divide = answer == kIncludeItem ? 1 : 0;
  tool.accepted = 1;
  return true;
}

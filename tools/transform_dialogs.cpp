// The transform tools' dialogs, built from their view templates and read
// field by field by identifier.
#include "tools/transform_dialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/layout.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "tools/transform_tools.h"

// Runs the transform tools' modal dialogs: each Run function builds a window from a view template,
// fills its fields from the caller's values, poses it and parses the fields again after
// acceptance. The values go back only once every field has parsed, so a false answer, from
// cancelling or from unreadable text, leaves the caller's values as they were. The copies dialog
// has its own window class, which holds the tool and the texts last shown so that it can refill
// itself when the unit pop-up reports an event.
ORB_FW_DEFINE_CLASS(TProcesCopyNWidow, T3DFloatWindow)

namespace {

constexpr std::int16_t kAngleView = 2005;
constexpr std::int16_t kRotatedCopiesView = 2006;
// The failure texts in RunCopiesDialog spell this number out, so they must change with it.
constexpr std::int16_t kCopiesView = 2007;
constexpr std::int16_t kPercentagesView = 2030;

constexpr fw::IDType kIncludeItem = fw::MakeID("Incl");
constexpr fw::IDType kUnitPopup = fw::MakeID("UsCM");
// Index i means the same axis here, in kStaticIds, in the window's shown texts and in the tool's
// offset array, so the orders must stay aligned.
constexpr fw::IDType kEditIds[3] = {fw::MakeID("ETDv"), fw::MakeID("ETDh"), fw::MakeID("ETDw")};
constexpr fw::IDType kStaticIds[3] = {fw::MakeID("STDv"), fw::MakeID("STDh"), fw::MakeID("STDw")};

// A missing view and one of another class both end in the failure, because the cast gives null for
// either. The array parameter admits only four-character literals, and the final dereference
// relies on tb::Failure not returning.
template <class T>
T& Item(fw::TWindow& window, const char (&id)[5], std::int16_t templateId) {
  auto* item = dynamic_cast<T*>(window.FindSubviewById(fw::MakeID(id)));
  if (!item)
    tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog " + std::to_string(templateId) + " " + id);
  return *item;
}

// Stand-in until the drawing views' dialog helpers exist: the event numbers
// the dialog views pass over after the inherited handling.
bool IsSkippedDialogEvent(fw::EventNumber eventNumber) {
  return eventNumber >= 24 && eventNumber <= 27;
}

void BeginEditing(fw::TEditText& field) { field.SelectAll(); }

}  // namespace

// Ten significant digits are shown, so 1/3 becomes 0.3333333333 and the text can hold less than
// the value. Magnitudes under 1e-12 become plain 0, which also avoids showing "-0".
std::string FormatDialogNumber(double value) {
  if (std::abs(value) < 1e-12) value = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// Accepts one finite number with spaces around it and either decimal sign: " 2,5 " gives 2.5,
// while "1,234.5" turns into "1.234.5" and is refused. Blank text is refused too, and value is
// written only on success.
bool ParseDialogNumber(const std::string& text, double& value) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  std::string t = text.substr(start);
  for (char& c : t) {
    if (c == ',') c = '.';
  }
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  while (end && *end == ' ') ++end;
  if (!end || *end != '\0' || end == t.c_str() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool RunAngleDialog(double& angle) {
  fw::DialogScope scope{fw::MakeDialogWindow(kAngleView), fw::GetCurrentTarget()};
  fw::TWindow& window = *scope.window;
  auto& field = Item<fw::TEditText>(window, "TEdi", kAngleView);
  field.SetText(FormatDialogNumber(angle), false);
  BeginEditing(field);
  if (fw::PoseModally(&window) != fw::kOkItem) return false;
  double value = 0;
  // Text that is no number leaves the angle and applies nothing.
  if (!ParseDialogNumber(field.GetText(), value)) return false;
  angle = value;
  return true;
}

bool RunPercentagesDialog(double& horizontal, double& vertical) {
  fw::DialogScope scope{fw::MakeDialogWindow(kPercentagesView), fw::GetCurrentTarget()};
  fw::TWindow& window = *scope.window;
  auto& h = Item<fw::TEditText>(window, "PorH", kPercentagesView);
  auto& v = Item<fw::TEditText>(window, "PorV", kPercentagesView);
  h.SetText(FormatDialogNumber(horizontal), false);
  v.SetText(FormatDialogNumber(vertical), false);
  BeginEditing(h);
  if (fw::PoseModally(&window) != fw::kOkItem) return false;
  double hv = 0, vv = 0;
  // Both texts are parsed into locals first, so a bad vertical entry cannot leave a new horizontal
  // value behind.
  if (!ParseDialogNumber(h.GetText(), hv) || !ParseDialogNumber(v.GetText(), vv)) return false;
  horizontal = hv;
  vertical = vv;
  return true;
}

bool RunRotatedCopiesDialog(TProcesCopyTransfN& tool, double& angle, std::int16_t& count,
                            double& zStep) {
  fw::DialogScope scope{fw::MakeDialogWindow(kRotatedCopiesView), fw::GetCurrentTarget()};
  fw::TWindow& window = *scope.window;
  auto& angleField = Item<fw::TEditText>(window, "Angu", kRotatedCopiesView);
  auto& number = Item<fw::TNumberText>(window, "Nume", kRotatedCopiesView);
  auto& step = Item<fw::TEditText>(window, "ETDW", kRotatedCopiesView);
  auto& stepText = Item<fw::TStaticText>(window, "STDW", kRotatedCopiesView);
  // Stand-in until the layout's unit texts exist: lengths in world units,
  // angles in degrees.
  (void)tool;
  // The shown texts are kept to tell after the dialog whether a field was edited.
  const std::string angleText = FormatDialogNumber(angle);
  const std::string stepShown = FormatDialogNumber(zStep);
  angleField.SetText(angleText, false);
  number.SetValue(count, false);
  step.SetText(stepShown, false);
  stepText.SetText(stepShown, false);
  BeginEditing(number);
  if (fw::PoseModally(&window) != fw::kOkItem) return false;
  double z = zStep;
  // An untouched field is not parsed, so a step of 1/3 keeps its full precision instead of coming
  // back as 0.3333333333. The angle below is handled the same way.
  if (step.GetText() != stepShown && !ParseDialogNumber(step.GetText(), z)) return false;
  double a = angle;
  if (angleField.GetText() != angleText && !ParseDialogNumber(angleField.GetText(), a))
    return false;
  // Zero or a negative entry counts as one copy.
  count = static_cast<std::int16_t>(std::max<std::int32_t>(1, number.GetValue()));
  zStep = z;
  angle = a;
  return true;
}

// ---- The copies dialog --------------------------------------------------------------

double TProcesCopyNWidow::UnitFactor() const {
  // Stand-in until the layout's unit systems exist: the pop-up offers the
  // world unit only.
  return 1.0;
}

// Shows each world offset times the unit factor; RunCopiesDialog divides by the same factor when
// reading back. The texts are remembered in shown as the baseline for detecting edits.
void TProcesCopyNWidow::FillFields() {
  if (!tool) return;
  const double factor = UnitFactor();
  for (int i = 0; i < 3; ++i) {
    shown[i] = FormatDialogNumber(tool->offset[i] * factor);
    if (auto* edit = dynamic_cast<fw::TEditText*>(FindSubviewById(kEditIds[i])))
      edit->SetText(shown[i], true);
    if (auto* text = dynamic_cast<fw::TStaticText*>(FindSubviewById(kStaticIds[i])))
      text->SetText(shown[i], true);
  }
}

void TProcesCopyNWidow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                       const tb::EventRecord* event) {
  T3DFloatWindow::RespondToEvent(eventNumber, source, event);
  auto* popup = dynamic_cast<fw::TPopup*>(source);
  // The refill starts from the tool's stored offsets, so text typed but not yet accepted is
  // replaced.
  if (popup && popup->GetIdentifier() == kUnitPopup && !IsSkippedDialogEvent(eventNumber))
    FillFields();
}

bool RunCopiesDialog(TProcesCopyN& tool) {
  fw::DialogScope scope{fw::MakeDialogWindow(kCopiesView), fw::GetCurrentTarget()};
  auto* window = dynamic_cast<TProcesCopyNWidow*>(scope.window);
  if (!window) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 2007");
  auto& count = Item<fw::TNumberText>(*window, "NCop", kCopiesView);
  auto& units = Item<fw::TPopup>(*window, "UsCM", kCopiesView);
  units.SetItems({"World units"});
  units.SetCurrentItem(1, false);
  count.SetValue(tool.copyCount, false);
  window->layout = tool.layout;
  // The tool must be set before FillFields, which does nothing without one and would leave no
  // baseline texts.
  window->tool = &tool;
  window->FillFields();
  BeginEditing(count);
  const fw::IDType answer = fw::PoseModally(window);
  // The include item also accepts the dialog; it differs from OK only in setting divide below.
  if (answer != fw::kOkItem && answer != kIncludeItem) return false;
  // Starting from the current offsets lets unedited axes be written back unchanged: with offsets
  // 1, 2, 3 and only the second edited to 5, the array holds 1, 5, 3.
  double read[3] = {tool.offset[0], tool.offset[1], tool.offset[2]};
  bool changed[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    auto* field = dynamic_cast<fw::TEditText*>(window->FindSubviewById(kEditIds[i]));
    if (!field) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 2007");
    if (field->GetText() == window->shown[i]) continue;
    double value = 0;
    if (!ParseDialogNumber(field->GetText(), value)) return false;
    read[i] = value / window->UnitFactor();
    changed[i] = true;
  }
  // In the unit systems of kinds 1, 2, 3 and 5 the three fields go
  // together: a change in any of them takes all three.
  const std::int16_t unitKind = units.GetCurrentItem();
  const bool together = unitKind == 1 || unitKind == 2 || unitKind == 3 || unitKind == 5;
  const bool any = changed[0] || changed[1] || changed[2];
  for (int i = 0; i < 3; ++i) {
    if (changed[i] || (together && any)) tool.offset[i] = read[i];
  }
  tool.copyCount = static_cast<std::int16_t>(std::max<std::int32_t>(1, count.GetValue()));
  tool.divide = answer == kIncludeItem ? 1 : 0;
  tool.accepted = 1;
  return true;
}

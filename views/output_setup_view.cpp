/*
 * Runs the dialog that chooses a scale from one of four sources: two lists, a typed number or a
 * percentage. RunXRefScaleDialogView fills the controls from the caller's choice and poses the
 * dialog until it is cancelled or its entry holds. Only then does it write the controls back, so a
 * cancel leaves the choice as it came. ValidateEntry passes the question to ApplyScaleFromDialog
 * when a document is set, and that function works out the scale and asks ConfirmScaleChange.
 */
#include "views/output_setup_view.h"

#include <algorithm>
#include <vector>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "document/drawing_scale.h"
#include "document/main_document.h"
#include "document/text_dialogs.h"
#include "document/xref_edits.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"
#include "ui/dialogs/entry_fields.h"

ORB_FW_DEFINE_CLASS(TOutPutSetupView, TMyDialView)

namespace {

constexpr fw::IDType kMainView = fw::MakeID("VW01");
constexpr fw::IDType kScaleTexts = fw::MakeID("STCB");
constexpr fw::IDType kSource = fw::MakeID("RaCl");
constexpr fw::IDType kArchitectural = fw::MakeID("Arch");
constexpr fw::IDType kEngineering = fw::MakeID("Inge");
constexpr fw::IDType kTypedScale = fw::MakeID("EsRe");
constexpr fw::IDType kPercent = fw::MakeID("SiFa");

}  // namespace

bool TOutPutSetupView::ValidateEntry() {
  if (document) return ApplyScaleFromDialog(*this);
  std::vector<fw::TEditText*> fields;
  fw::CollectEditTexts(this, &fields);
  // Hidden and dimmed fields are passed over, so a bad text in a field the user cannot edit does
  // not block the dialog.
  for (fw::TEditText* field : fields)
    if (field->IsShown() && !field->IsDimmed() && field->Validate() != fw::kValidValue)
      return false;
  return true;
}

bool ApplyScaleFromDialog(TOutPutSetupView& view) {
  // The switch counts only if the view has it; a view without this item goes on to the check as if
  // it were on.
  if (view.FindSubviewById(kScaleTexts) && !view.GetCheckById(kScaleTexts)) return true;
  if (!view.document) return true;
  for (fw::IDType id : {kArchitectural, kEngineering, kSource, kTypedScale})
    if (!view.FindSubviewById(id)) return true;
  double scale = 0;
  // Source 4, the percentage, takes the default branch and leaves scale at 0, so it is accepted
  // here. RunXRefScaleDialogView tests the percentage itself.
  switch (view.GetRadioIndexById(kSource)) {
    case 1:
      scale = UnitFactor(static_cast<std::int16_t>(view.GetControlValueById(kArchitectural)));
      break;
    case 2:
      scale = UnitFactorAlt(static_cast<std::int16_t>(view.GetControlValueById(kEngineering)));
      break;
    case 3:
      // A typed 0 or -2 is raised to the minimum, so it still goes to the confirmation instead of
      // leaving at the test below.
      scale = std::max(view.GetRealById(kTypedScale), kMinimumDrawingScale);
      break;
    default:
      break;
  }
  // A choice that gives no scale has nothing to check (the check divides
  // by the scale).
  if (!(scale > 0)) return true;
  return ConfirmScaleChange(*view.document, scale);
}

bool RunXRefScaleDialogView(XRefScaleChoice& choice) {
  auto* document = dynamic_cast<TMainDocument*>(gFrontDocument);
  const TLayOut* layout = document ? document->layout : nullptr;
  fw::DialogScope scope{fw::MakeDialogWindow(kXRefScaleView), fw::GetCurrentTarget()};
  auto* view = dynamic_cast<TOutPutSetupView*>(scope.window->FindSubviewById(kMainView));
  if (!view) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 1044");
  view->document = document;
  // Without a front document there is no layout: four decimals are used, the two lists are left as
  // the template set them, and ValidateEntry checks the fields themselves.
  const std::int16_t decimals = layout ? layout->decimals : 4;
  view->SelectRadioIndexById(kSource, choice.source >= 1 && choice.source <= 4 ? choice.source : 3);
  if (layout) {
    view->SetControlValueById(kArchitectural, layout->architecturalScale);
    view->SetControlValueById(kEngineering, layout->engineeringScale);
  }
  // A choice without a positive scale shows its sourceScale, and the percentage then comes out as
  // 100.
  const double shown = choice.scale > 0 ? choice.scale : choice.sourceScale;
  if (auto* field = dynamic_cast<TFormatRealNumberText*>(view->FindSubviewById(kTypedScale))) {
    field->SetFormat(1, decimals);
    field->SetReal(shown, false);
  }
  if (auto* field = dynamic_cast<TFormatRealNumberText*>(view->FindSubviewById(kPercent))) {
    field->SetFormat(1, decimals);
    // A sourceScale of 50 with 200 shown gives 25 percent; a shown value of 0 gives 100 and avoids
    // the division.
    field->SetReal(shown > 0 ? choice.sourceScale / shown * 100.0 : 100.0, false);
  }
  view->SetCheckById(kScaleTexts, choice.textSwitch);

  for (;;) {
    // A refusal poses the same window again, so what the user typed is still in it.
    if (PoseDocumentDialog(*scope.window) != fw::kOkItem) return false;
    if (!view->ValidateEntry()) continue;
    // A percentage of 0 or less gives no scale: refused, the dialog stays.
    if (view->GetRadioIndexById(kSource) == 4 && !(view->GetRealById(kPercent) > 0)) {
      tb::Str255 text;
      tb::GetIndString(text, kMessageListId, kXRefPercentRefused);
      AlertOk(text);
      continue;
    }
    break;
  }
  const std::int16_t source = view->GetRadioIndexById(kSource);
  choice.source = source >= 1 && source <= 4 ? source : 3;
  // For sources 3 and 4 listScale keeps the value it came with, while the typed scale and the
  // percentage are stored whatever the source.
  if (choice.source == 1)
    choice.listScale =
        UnitFactor(static_cast<std::int16_t>(view->GetControlValueById(kArchitectural)));
  else if (choice.source == 2)
    choice.listScale =
        UnitFactorAlt(static_cast<std::int16_t>(view->GetControlValueById(kEngineering)));
  choice.typedScale = view->GetRealById(kTypedScale);
  choice.factorPercent = view->GetRealById(kPercent);
  choice.textSwitch = view->GetCheckById(kScaleTexts);
  return true;
}

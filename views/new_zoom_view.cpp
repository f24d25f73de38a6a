/*
 * Asks for a new zoom value and refuses one that is not positive or that the layout's zoom lists
 * already hold. RunNewZoomDialogView builds the window, gives the view its layout and window, and
 * poses the dialog. A button event first meets the gate, a behaviour placed ahead of the others,
 * which asks RefusesEntry and drops the event on a refusal. The check and the returned result
 * convert and round the field's value in the same way, so the number tested is the number handed
 * back.
 */
#include "views/new_zoom_view.h"

#include <cmath>
#include <vector>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/layout_records.h"
#include "core/number_text.h"
#include "document/text_dialogs.h"
#include "platform/framework/behavior.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "ui/dialogs/entry_fields.h"

ORB_FW_DEFINE_CLASS(TNewZoomView, TMyDialView)

namespace {

constexpr fw::IDType kValueField = fw::MakeID("EsRe");
constexpr std::int16_t kKnownZoomMessage = 37;
constexpr std::int16_t kBadZoomMessage = 96;
constexpr std::int16_t kNewZoomDialog = 2011;
constexpr fw::IDType kMainView = fw::MakeID("VW04");

}  // namespace

namespace {

// Sees the buttons' events before the dialog behaviour dismisses the
// dialog: an entry the view refuses goes no further.
class TNewZoomGate : public fw::TBehavior {
  ORB_FW_DECLARE_CLASS(TNewZoomGate)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override {
    auto* view = dynamic_cast<TNewZoomView*>(GetOwner());
    // Returning without the base call is what stops the event; the behaviours behind the gate,
    // among them the one that dismisses the dialog, do not get it.
    if (view && eventNumber == fw::mButtonHit && view->RefusesEntry(source)) return;
    fw::TBehavior::RespondToEvent(eventNumber, source, event);
  }
};

}  // namespace

ORB_FW_DEFINE_CLASS(TNewZoomGate, fw::TBehavior)

void TNewZoomView::DoPostCreate() {
  TMyDialView::DoPostCreate();
  if (auto* field = dynamic_cast<TFormatRealNumberText*>(FindSubviewById(kValueField)))
    field->SetFormat(1, 4);
  // The gate goes before the behaviours the view has (its dialog behaviour).
  std::vector<fw::TBehavior*> behaviours;
  // Behaviours come off from the front and go back in the same order, so A, B becomes gate, A, B.
  // The same objects are added again, so they must only be detached here, not deleted.
  while (fw::TBehavior* b = GetFirstBehavior()) {
    RemoveBehavior(b);
    behaviours.push_back(b);
  }
  AddBehavior(new TNewZoomGate());
  for (fw::TBehavior* b : behaviours) AddBehavior(b);
}

// Shows the alert itself, so a caller only has to stop when the answer is true. Without a layout
// nothing is refused.
bool TNewZoomView::RefusesEntry(fw::TEventHandler* source) {
  auto* view = dynamic_cast<fw::TView*>(source);
  // Cancelling needs no value.
  if (!layout || (view && view->GetIdentifier() == fw::kCancelItem)) return false;
  // The value is the text as typed.
  if (auto* field = dynamic_cast<TFormatRealNumberText*>(FindSubviewById(kValueField)))
    (void)field->Validate();
  const double value = RoundToDecimals(layout->ToDisplayUnits(GetRealById(kValueField)), 17);
  // A zoom must be a positive number: the views divide by it.
  if (!std::isfinite(value) || value <= 0) {
    // NaN compares false with everything, so value <= 0 alone would let it pass; the isfinite test
    // catches it, and infinity too.
    AlertErrorFromList(kBadZoomMessage);
    return true;
  }
  // IndexOfZoom gives 0 for a value it does not find. A list that is missing counts as holding
  // nothing.
  const bool inSteps = layout->zoomSteps && layout->zoomSteps->IndexOfZoom(value) != 0;
  const bool inUser = layout->zoomMemories && layout->zoomMemories->IndexOfZoom(value) != 0;
  if (inSteps || inUser) {
    AlertErrorFromList(kKnownZoomMessage);
    return true;
  }
  return false;
}

void TNewZoomView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                  const tb::EventRecord* event) {
  TMyDialView::RespondToEvent(eventNumber, source, event);
  if (eventNumber >= 24 && eventNumber <= 27) return;
  if (eventNumber != fw::mButtonHit || !layout) return;
  if (RefusesEntry(source)) {
    // The dialog stays open for another value.
    if (fw::TDialogBehavior* behavior = fw::FindDialogBehavior(GetWindow()))
      behavior->ResetDismissal();
    return;
  }
  auto* view = dynamic_cast<fw::TView*>(source);
  if (!view || !dialogWindow) return;
  if (fw::TDialogBehavior* behavior = fw::FindDialogBehavior(dialogWindow))
    behavior->DismissDialog(view->GetIdentifier(), false);
}

bool RunNewZoomDialogView(TLayOut& layout, double shown, double& value) {
  fw::DialogScope scope{fw::MakeDialogWindow(kNewZoomDialog), fw::GetCurrentTarget()};
  auto* view = dynamic_cast<TNewZoomView*>(scope.window->FindSubviewById(kMainView));
  if (!view) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 2011");
  // Both pointers must be set before the dialog is posed: without layout RefusesEntry accepts any
  // entry, and without dialogWindow the button handler dismisses nothing.
  view->layout = &layout;
  view->dialogWindow = scope.window;
  view->SetRealById(kValueField, shown, nullptr, false);
  if (PoseDocumentDialog(*scope.window) != fw::kOkItem) return false;
  // A cancel leaves value untouched, but a confirmed number is written even if the function then
  // answers false, so callers may use it only on true.
  value = RoundToDecimals(layout.ToDisplayUnits(view->GetRealById(kValueField)), 17);
  return std::isfinite(value) && value > 0;
}

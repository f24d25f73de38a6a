#include "views/new_zoom_view.h"

#include "core/alerts.h"
#include "core/layout.h"
#include "core/layout_records.h"
#include "core/number_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "ui/dialogs/entry_fields.h"

ORB_FW_DEFINE_CLASS(TNewZoomView, TMyDialView)

namespace {

constexpr fw::IDType kValueField = fw::MakeID("EsRe");
constexpr std::int16_t kKnownZoomMessage = 37;

}  // namespace

void TNewZoomView::DoPostCreate() {
  TMyDialView::DoPostCreate();
  if (auto* field = dynamic_cast<TFormatRealNumberText*>(FindSubviewById(kValueField)))
    field->SetFormat(1, 4);
}

void TNewZoomView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                  const tb::EventRecord* event) {
  TMyDialView::RespondToEvent(eventNumber, source, event);
  if (eventNumber >= 24 && eventNumber <= 27) return;
  if (eventNumber != fw::mButtonHit || !layout) return;
  const double value = RoundToDecimals(layout->ToDisplayUnits(GetRealById(kValueField)), 17);
  const bool inSteps = layout->zoomSteps && layout->zoomSteps->IndexOfZoom(value) != 0;
  const bool inUser = layout->zoomMemories && layout->zoomMemories->IndexOfZoom(value) != 0;
  if (inSteps || inUser) {
    AlertErrorFromList(kKnownZoomMessage);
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

/*
 * Runs the two modal layer dialogs and decides, inside their views, whether an OK may close them.
 * A TLayerG method builds the window, finds the view and its fields, hands the view its list
 * pointer and starts the modal loop; during the loop the view's RespondToEvent sees each event
 * before TMyDialView does. An accepted OK is passed on to the inherited method, while a refused
 * one shows an alert and returns early. The list pointer has to be set before the loop starts,
 * because the views skip their checks without one.
 */
#include "document/layer_dialogs.h"

#include <string>

#include "core/alerts.h"
#include "document/element_list.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/text/mac_roman_case.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"

ORB_FW_DEFINE_CLASS(TSetPasswordView, TMyDialView)
ORB_FW_DEFINE_CLASS(TAddNewLayersView, TMyDialView)

namespace {

constexpr fw::IDType kViewId = fw::MakeID("VW01");
constexpr fw::IDType kNameItem = fw::MakeID("name");
constexpr fw::IDType kPasswordItem = fw::MakeID("TEdi");
constexpr fw::IDType kNumberItem = fw::MakeID("LNum");
// Alert 162/19: the password is not correct.
constexpr std::int16_t kWrongPasswordAlert = 19;
// Alert 162/14: a drawing holds at most 256 layers.
constexpr std::int16_t kTooManyLayersAlert = 14;

// A null source, or one that is not a button, makes the cast give null, so the answer is false.
bool IsOkButton(fw::TEventHandler* source) {
  auto* button = dynamic_cast<fw::TButton*>(source);
  return button && button->GetIdentifier() == fw::kOkItem;
}

}  // namespace

void TSetPasswordView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                      const tb::EventRecord* event) {
  if (!IsSkippedDialogEvent(eventNumber) && IsOkButton(source) && list) {
    auto* field = dynamic_cast<fw::TEditText*>(FindSubviewById(kPasswordItem));
    tb::Str31 password;
    list->LayerGetPassword(layer, password);
    const std::string typed = field ? field->GetText() : std::string();
    if (!tb::EqualIgnoringCase(typed, password.View())) {
      AlertErrorFromList(kWrongPasswordAlert);
      if (field && !field->IsEditing()) field->StartEditing();
      return;  // the dialog stays open
    }
    if (clearOnSuccess) {
      list->LayerSetPassword(layer, tb::Str255());
      list->LayerSetLocked(layer, false);
      // The current configuration keeps its own lock flag for the layer, so it is cleared there as
      // well as in the list. A FindState result of 0 means there is no entry to change; the
      // visibility read into s is written back as it was.
      if (TLayerConfig* config = list->CurrentConfig()) {
        const fw::ArrayIndex i = config->states->FindState(layer);
        if (i != 0) {
          LayerState s;
          config->GetStateAt(i, s);
          config->UpdateLayerState(layer, s.visible, 0);
        }
      }
    }
  }
  TMyDialView::RespondToEvent(eventNumber, source, event);
}

void TAddNewLayersView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                       const tb::EventRecord* event) {
  if (!IsSkippedDialogEvent(eventNumber) && IsOkButton(source) && list) {
    auto* number = dynamic_cast<fw::TNumberText*>(FindSubviewById(kNumberItem));
    // An invalid entry goes on to the dismissal, which validates the
    // fields, shows the framework's message and keeps the dialog open.
    if (number && number->Validate() == fw::kValidValue &&
        number->GetValue() + list->LayerMasterOrderCount() > kLayerCount) {
      // The limit is on the sum: with 250 layers in the list, 6 more make 256 and pass, while 7
      // more make 257 and end up here.
      AlertErrorFromList(kTooManyLayersAlert);
      if (!number->IsEditing()) number->StartEditing();
      return;
    }
  }
  TMyDialView::RespondToEvent(eventNumber, source, event);
}

// Passing true means that a correct password does more than allow this one use: it also clears the
// password and unlocks the layer.
bool TLayerG::ConfirmUseOfLockedLayer(std::int16_t layer) { return AskLayerPassword(layer, true); }

bool TLayerG::AskLayerPassword(std::int16_t layer, bool clearOnSuccess) {
  // No dialog is needed for a layer that is out of range, has no password or is not locked, and
  // the answer is then true. Past this line the layer number is a valid index into layers.
  if (!ValidLayer(layer) || !LayerHasPassword(layer) || !LayerIsLocked(layer)) return true;
  fw::DialogScope scope{fw::MakeDialogWindow(kLayerPasswordViewId), fw::GetCurrentTarget()};
  fw::TWindow* window = scope.window;
  auto* view = dynamic_cast<TSetPasswordView*>(window->FindSubviewById(kViewId));
  auto* name = dynamic_cast<fw::TStaticText*>(window->FindSubviewById(kNameItem));
  auto* field = dynamic_cast<fw::TEditText*>(window->FindSubviewById(kPasswordItem));
  // The lines below use all three pointers unchecked, so they rely on Failure not returning.
  if (!view || !name || !field) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 1012");
  view->list = this;
  view->dialog = window;
  view->layer = layer;
  view->clearOnSuccess = clearOnSuccess;
  name->SetText(layers[layer].name.Str(), false);
  field->SetMasked(true);
  field->SetText("", false);
  if (!field->IsEditing()) field->StartEditing();
  return RunModalDialogView(window) == fw::kOkItem;
}

std::int16_t TLayerG::RunAddLayersDialog() {
  fw::DialogScope scope{fw::MakeDialogWindow(kAddLayersViewId), fw::GetCurrentTarget()};
  fw::TWindow* window = scope.window;
  auto* view = dynamic_cast<TAddNewLayersView*>(window->FindSubviewById(kViewId));
  auto* number = dynamic_cast<fw::TNumberText*>(window->FindSubviewById(kNumberItem));
  if (!view || !number) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 1009");
  view->list = this;
  view->dialog = window;
  if (!number->IsEditing()) number->StartEditing();
  if (RunModalDialogView(window) != fw::kOkItem) return 0;
  // The field belongs to the window, so its value is read while scope still holds it. The view let
  // OK through only for a valid count within kLayerCount, so the narrowing loses nothing.
  return static_cast<std::int16_t>(number->GetValue());
}

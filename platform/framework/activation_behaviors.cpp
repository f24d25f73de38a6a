/*
 * Carries a window's activation events over to the native control of a TControl source.
 * RespondToEvent switches the control off before the inherited handling and on after it; the
 * pop-up variant differs in its answer to RedrawsControlWithSubviews, which matters for radio
 * buttons alone.
 */
#include "platform/framework/activation_behaviors.h"

#include "platform/framework/control.h"
#include "platform/quickdraw/ports.h"

namespace fw {

ORB_FW_DEFINE_CLASS(ControlActivationBehavior, TBehavior)
ORB_FW_DEFINE_CLASS(PopupActivationBehavior, ControlActivationBehavior)

namespace {

constexpr std::uint32_t kRadioSignature = 0x72616462;  // 'radb'

// Makes the source's native control active or not, drawing a radio button
// again at once.
void SetSourceActive(TEventHandler* source, bool active, bool redrawWithSubviews) {
  auto* control = dynamic_cast<TControl*>(source);
  if (!control || !control->GetNativeControl()) return;
  tb::GrafPtr savedPort = tb::GetQDPort();
  tb::PenState pen;
  tb::GetPenState(&pen);
  control->Focus();
  control->SetNativeControlActive(active);
  if (control->GetSignature() == kRadioSignature) {
    if (redrawWithSubviews && !control->GetSubViews().empty()) control->ForceRedraw();
    control->DrawNow();
  }
  // The port goes back before the pen, because SetPenState acts on the current port and Focus may
  // have changed it.
  tb::SetPort(savedPort);
  tb::SetPenState(&pen);
}

}  // namespace

void ControlActivationBehavior::RespondToEvent(EventNumber eventNumber, TEventHandler* source,
                                               const tb::EventRecord* event) {
  if (eventNumber == mDeactivateControl)
    SetSourceActive(source, false, RedrawsControlWithSubviews());
  TBehavior::RespondToEvent(eventNumber, source, event);
  if (eventNumber == mActivateControl) SetSourceActive(source, true, RedrawsControlWithSubviews());
}

}  // namespace fw

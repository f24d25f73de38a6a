// The behaviours that keep a native control's active state with its
// window's: event 27 makes the control inactive and event 26 active, with the
// drawing state kept; a radio button is drawn again at once. Both carry the
// identifier 'WiNd' and are made only by the controls themselves (never read
// from templates).
#pragma once

#include "platform/framework/behavior.h"

namespace fw {

inline constexpr IDType kActivationBehaviorId = MakeID("WiNd");
inline constexpr EventNumber mActivateControl = 26;
inline constexpr EventNumber mDeactivateControl = 27;

class ControlActivationBehavior : public TBehavior {
  ORB_FW_DECLARE_CLASS(ControlActivationBehavior)
 public:
  ControlActivationBehavior() { IBehavior(kActivationBehaviorId); }
  void RespondToEvent(EventNumber eventNumber, TEventHandler* source,
                      const tb::EventRecord* event) override;

 protected:
  // The control behaviour also asks for a redraw of a control with
  // subviews; the pop-up's does not.
  virtual bool RedrawsControlWithSubviews() const { return true; }
};

class PopupActivationBehavior : public ControlActivationBehavior {
  ORB_FW_DECLARE_CLASS(PopupActivationBehavior)

 protected:
  bool RedrawsControlWithSubviews() const override { return false; }
};

}  // namespace fw

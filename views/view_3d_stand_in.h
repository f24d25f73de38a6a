// Stand-in until the 3D view exists: the 3D pane of a drawing window ('3DVi')
// is an empty element view that records its activations.
#pragma once

#include "views/active_view.h"

class T3DView : public TActiveView {
  ORB_FW_DECLARE_CLASS(T3DView)
 public:
  T3DView() = default;
  T3DView(const T3DView& other) : TActiveView(other) {}
  void Draw(const fw::VRect& area) override;
  void AfterMode(bool keepZoom) override {
    (void)keepZoom;
    ++afterModes;
  }
  void DeactivateView() override { ++deactivations; }
  void EnterMode() override { Show(true, true); }
  void LeaveMode() override { Show(false, false); }
  std::int32_t afterModes = 0;
  std::int32_t deactivations = 0;
  void* toolHandler = nullptr;
  void* display = nullptr;
};

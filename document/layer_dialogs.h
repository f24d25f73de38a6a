// The dialog that asks for the password of a locked layer (view template
// 1012) and the layer-number dialog's template id.
#pragma once

#include <cstdint>

#include "platform/framework/dialog.h"

class TLayerG;

inline constexpr std::int16_t kLayerPasswordViewId = 1012;
inline constexpr std::int16_t kLayerNumberViewId = 1009;

// 'VW01' of dialog 1012. OK is taken only with the layer's password: the
// password is then cleared and the layer unlocked in the list and in its
// current configuration. A wrong text shows alert 162/19 and the dialog
// stays open.
class TLayerPasswordView : public fw::TDialogView {
  ORB_FW_DECLARE_CLASS(TLayerPasswordView)

 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  TLayerG* list = nullptr;
  fw::TWindow* dialog = nullptr;
  std::int16_t layer = 0;
};

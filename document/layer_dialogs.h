// The layer dialogs the element list runs itself: the password of a locked
// layer (view template 1012) and how many layers to add (1009). Both dialog
// views are TMyDialViews found as 'VW01' right after the template is built.
#pragma once

#include <cstdint>

#include "ui/dialogs/my_dial_view.h"

class TLayerG;

inline constexpr std::int16_t kLayerPasswordViewId = 1012;
inline constexpr std::int16_t kLayerNumberViewId = 1009;
inline constexpr std::int16_t kAddLayersViewId = kLayerNumberViewId;

// 'VW01' of dialog 1012. OK is taken only with the layer's password (the
// platform's case-insensitive comparison); the password is then cleared
// and the layer unlocked in its current configuration, unless the caller
// only checks the password (clearOnSuccess false). A wrong text shows
// alert 162/19 and the dialog stays open.
class TSetPasswordView : public TMyDialView {
  ORB_FW_DECLARE_CLASS(TSetPasswordView)

 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  TLayerG* list = nullptr;
  fw::TWindow* dialog = nullptr;
  std::int16_t layer = 0;
  bool clearOnSuccess = true;
};

// 'VW01' of dialog 1009: OK with an invalid count lets the framework show
// its validation message; a count that would take the list past 256
// layers shows alert 162/14; both keep the dialog open.
class TAddNewLayersView : public TMyDialView {
  ORB_FW_DECLARE_CLASS(TAddNewLayersView)

 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  TLayerG* list = nullptr;
  fw::TWindow* dialog = nullptr;
};

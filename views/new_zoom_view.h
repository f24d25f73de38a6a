// The dialog in which the user enters a zoom value to remember: a value the
// layout already has as a zoom step or a remembered zoom is refused.
#pragma once

#include "ui/dialogs/my_dial_view.h"

class TLayOut;
namespace fw {
class TWindow;
}

class TNewZoomView : public TMyDialView {
  ORB_FW_DECLARE_CLASS(TNewZoomView)
 public:
  // Event 1 (the value entered): the value of 'EsRe' in display units is
  // looked up in the layout's zoom steps and remembered zooms; a value held
  // by either shows alert 162/37 and goes no further, any other dismisses
  // the dialog window with the item that sent it. Events 24 to 27 stop at
  // the dialog view.
  // The value field shows up to four decimals.
  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  TLayOut* layout = nullptr;            // borrowed, set by the opener
  fw::TWindow* dialogWindow = nullptr;  // borrowed, set by the opener
};

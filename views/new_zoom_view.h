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
  // The value field shows up to four decimals; the view sees the buttons'
  // events before its dialog behaviour does.
  void DoPostCreate() override;
  // Whether the entry a button (not Cancel) confirms is refused: the value
  // of 'EsRe' in display units is a zoom step or a remembered zoom (alert
  // 162/37) or is not positive (alert 162/96).
  bool RefusesEntry(fw::TEventHandler* source);
  // Event 1 (the value entered): a refused entry goes no further (the
  // dialog stays); any other dismisses the dialog window with the item
  // that sent it.
  // Events 24 to 27 stop at the dialog view.
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  TLayOut* layout = nullptr;            // borrowed, set by the opener
  fw::TWindow* dialogWindow = nullptr;  // borrowed, set by the opener
};

// The add-zoom command's dialog (view 2011) on the layout, showing `shown`:
// true with the value confirmed, in display units as the zoom lists keep it.
bool RunNewZoomDialogView(TLayOut& layout, double shown, double& value);

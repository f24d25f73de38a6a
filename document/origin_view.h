// The view of the origin-naming dialog: it checks the typed origin name
// when the dialog is confirmed and shows the layout's current point.
#pragma once

#include <functional>
#include <string>

#include "platform/text/pstring.h"
#include "ui/dialogs/my_dial_view.h"

class TLayOut;

class TOrigCoordView : public TMyDialView {
  ORB_FW_DECLARE_CLASS(TOrigCoordView)
 public:
  // Takes an accepted origin name.
  using OriginStorer = std::function<void(const std::string& name)>;

  // The name shown when the dialog opened, the layout whose origins are
  // edited and what stores an accepted name.
  void IOrigCoordView(const std::string& shownName, TLayOut* layout, OriginStorer storer);

  // Events 24 to 27 are passed over; 'ok  ' checks the name (a refused name
  // keeps the dialog open); 'SRCo' shows the current point.
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  // The name in 'OrNa': unchanged, it is accepted as it is; empty, alert
  // 162/12 refuses it; changed, it must pass ConfirmOriginName. An accepted
  // name goes to the storer.
  bool AcceptName();
  // The layout's current point, seen from the active user origin, in
  // 'OrCX', 'OrCY' and 'OrCZ'.
  void ShowCurrentPoint();

 private:
  tb::Str255 shownName_;
  TLayOut* layout_ = nullptr;
  OriginStorer storer_;
};

// The window of the units dialog (view 2989): it keeps the layout it edits
// and the unit family chosen, swaps the two units pop-ups when the family
// changes, keeps the items that follow the unit system in step, and stores
// the choices as the defaults of new drawings ('Defa').
#pragma once

#include <cstdint>

#include "document/units_dialog.h"
#include "ui/look/windows.h"

class TLayOut;
class TMyDialView;

class TUnitsWindow : public T3DWindow, public UnitsSettingsWindow {
  ORB_FW_DECLARE_CLASS(TUnitsWindow)
 public:
  // Set-up: the front document's layout, the items, the unit system and
  // family read from the layout; 'ok  ' is the default item.
  void DoPostCreate() override;
  void BindUnitsLayout(TLayOut* layout) override;
  // After the window's own handling (events 24 to 27 stop there): 'InGP' and
  // 'UnSy' recompute the unit system (a new family swaps the pop-ups) and
  // apply the rules of the items again; 'Defa' stores the defaults.
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  TLayOut* layout = nullptr;
  std::int16_t family = 1;  // 1 imperial, 2 metric
  std::int32_t unitSystem = 0;
  TMyDialView* items = nullptr;
};

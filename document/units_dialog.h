// The document's units dialog (view 2989) and the extrusion options dialog
// (view 1031).
//
// The units dialog edits the unit system (a family pop-up 'UnSy' and one
// units pop-up per family: 'DecP' for metric systems 0..3, 'InGP' for the
// imperial systems 4..7), the angle style and origin, the display and
// fraction precisions, the fixed-decimals, floating and show-units switches
// of the document's layout. The extrusion options dialog edits the 3D
// construction settings of the tool handler and the heights of the current
// space's two working planes.
#pragma once

#include <cstdint>

class TLayOut;
class TMainDocument;
class TMyDialView;

// The window of the units dialog (installed by the views): it keeps the
// layout and the family chosen while the dialog runs.
class UnitsSettingsWindow {
 public:
  virtual ~UnitsSettingsWindow() = default;
  // Binds the window to the layout it edits: its unit system and family.
  virtual void BindUnitsLayout(TLayOut* layout) = 0;
};

// The unit system the units pop-up of the family (1 imperial, 2 metric)
// shows: 'InGP' item + 3 or 'DecP' item - 1.
std::int32_t UnitsSystemFromPopups(TMyDialView& view, std::int16_t family);
// The pop-up of the family takes its place in the window and handles
// events; the other goes above the window's top edge, out of sight and out
// of reach. The chosen one then shows the system (when not negative).
void PlaceUnitsPopups(TMyDialView& view, std::int16_t family, std::int32_t system);
// The items that follow the unit system: the precision and fixed decimals
// for the systems written with decimals, the fraction precision for the
// others; the show-units switch is dimmed and switched on except for the
// metric family and the inch systems 6 and 7.
void ApplyUnitRules(TMyDialView& view, std::int16_t family, std::int32_t system);
// 'Defa': the choices of the dialog become the preferences' defaults for
// new drawings (the precision slot holds the fraction precision for the
// systems written as fractions). A precision outside its range, or an angle
// origin that is not an angle in the chosen style, shows its alert and
// stores nothing; false then.
bool StoreUnitsDefaults(TMyDialView& view, TLayOut& layout);

// Fills the units items of the dialog view from the layout; the pop-up of
// the layout's family is placed in the window and the other outside it.
void UnitsWindowShow(TMyDialView& view, const TLayOut& layout);
// Writes the items into the layout. A change between metric and imperial
// resets the layout's grid presets.
void UnitsWindowApply(TMyDialView& view, TLayOut& layout);

// Runs dialog 2989 on the document's layout. Confirmed with valid entries:
// the choices are applied, the change is announced and the current space
// offers to update its dimensions. A precision outside its range or an
// angle origin that is not an angle shows an alert and the dialog stays
// open. Cancelled: the layout keeps the unit system it had. True when
// confirmed.
bool UnitsDialog(TMainDocument& document);

// The 3D construction options window is extrude_options_window.h.

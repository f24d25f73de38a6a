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

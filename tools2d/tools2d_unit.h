// The start-up of the drawing-tools unit: fills the unit's constants and
// registers its classes with the framework, so that the tool list makes the
// drawing tools by name. The program calls it once at start, after the tool
// framework's unit.
#pragma once

#include "ui/dialogs/my_dial_view.h"

// The dialog view of the unit's option dialogs: a TMyDialView in every
// respect, under a class name of its own that view templates name.
class TBDialogVie : public TMyDialView {
  ORB_FW_DECLARE_CLASS(TBDialogVie)
};

void InitTools2DUnit();

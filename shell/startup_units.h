// The start-up of the program's units: the globals reset before the first
// run, the unit initialisers in their fixed order, the default text font,
// the shared offscreen image and the scratch document.
#pragma once

#include <cstdint>

#include "core/app_globals.h"

// Resets the application's globals, runs the unit initialisers in order and
// makes the shared offscreen image.
void InitializeAllUnits();
// The initialisers of the units that lie above the shell (the tools, the 3D
// look, the 3D display): the program's entry hands them over, in their
// order, before it starts; InitializeAllUnits runs them after its own.
using UnitInitialiser = void (*)();
void SetUpperUnitInitialisers(const UnitInitialiser* units, int count);
// The default text font, normalised through its name.
void ToolboxStartupSetup();
// Creates the scratch document.
void CreateScratchDocument();
void ReleaseSharedOffscreen();

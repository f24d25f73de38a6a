// The start-up of the 3D modelling unit: registers its element kinds'
// classes with the framework, so that the tool list makes them by name, and
// installs the boolean engine's result maker (results are hatch elements).
// The program calls it once at start, after the tool framework's unit and
// before any document is made.
#pragma once

void InitModel3DUnit();

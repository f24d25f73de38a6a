// The unit initialiser of the 3D-look controls.
#pragma once

// Registers the creators of the 3D-look view and adorner classes, then
// primes the screen scale and the colour table.
void ThreeDLookUnitInit();

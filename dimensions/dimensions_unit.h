// The start-up of the dimensioning unit: registers the dimension tool
// classes with the framework, so that the document's tool list makes the
// dimension kinds by name, and builds the built-in dimension styles from
// the names of menu 117. The program calls it once at start, after the
// drawing tools' unit; calling it again changes nothing.
#pragma once

void DimensionUnitInit();
// Releases the built-in styles (tests that start the unit again).
void ReleaseDimensionUnit();

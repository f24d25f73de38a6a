// Moving, centring and mirroring whole elements (a group often holds a
// whole pasted or imported drawing) through their kind's own transform, so
// that every kind moves or mirrors as it should.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"

class TLayOut;

// Moves the element by (v, h, z) with its selected flag set for the move;
// the flag is put back afterwards.
void MoveElements(tb::Handle element, const double displacement[3]);
// The same move; then the element is left unselected with its bounds
// computed again.
void OffsetElementsBy(tb::Handle element, const double displacement[3]);
// Moves the element so that its reference corner (per axis its minimum
// where the layout's sign is positive, else its maximum) lands on the
// target (v, h), and the running bounds by the same amount.
void OffsetPastedElements(tb::Handle element, const double target[2]);
// Moves the element so that the centre of its bounds lies at the centre of
// the visible part of its layout's view (nothing without a view).
void CentreElementsInView(tb::Handle element);
// Scales the element in place about the origin by a factor per axis
// (first, second), keeping its selected flag.
void ScaleElementAxes(tb::Handle element, std::int16_t firstFactor, std::int16_t secondFactor);
// The factor from a library unit code to metres: 1 metres, 2 centimetres,
// 3 millimetres, 6 inches; any other code 1.
double LibraryUnitFactor(std::int16_t unitCode);
// Scales the element (with its members) about the origin from the unit of
// the code into metres; nothing for a factor of 1.
void ScaleElementsByUnits(tb::Handle element, std::int16_t unitCode);
// Mirrors the element from orientation 1 to orientation `code` (1..6).
void ReorientElement(tb::Handle element, std::int16_t code);
// Mirrors the element from orientation 1 to the layout's current one.
void ReorientElementToLayout(tb::Handle element, const TLayOut& layout);
// Whether ReorientElementToLayout changes an element for the layout: false
// when the layout's axes already run as the standard orientation's.
bool ReorientationToLayoutMoves(const TLayOut& layout);

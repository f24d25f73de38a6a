// Boolean operations on the selected elements of a drawing space, and the
// cut of the selection along a curve element.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"

class TMainDocument;
struct UpdateArea;

// Combines the selected elements of the document's current space with
// operation 1 (union), 2 (difference) or 3 (intersection), in 2D
// (dimension 2) or 3D (dimension 3), keeping the outcome as a boolean
// element. `command` picks the variant; the changed area is added to `area`.
void BooleanOperation(TMainDocument& document, std::int16_t operation, std::int16_t dimension,
                      bool retainOperands, tb::Handle* outBoolean, std::int16_t command,
                      UpdateArea& area);

// Cuts the selected elements of the current space's 2D list along the curve
// element, keeping each side as an element of its own.
void CutSelectionAlongCurve(TMainDocument& document, tb::Handle curve);

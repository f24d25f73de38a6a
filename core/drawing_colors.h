// The colours of the drawing exchange formats' colour indices. Layers also
// take their default colour from their number through it.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

// The RGB colour of a colour index (its absolute value): the seven named
// colours 1 to 7 (7 is black), greys 8, 9 and 250 to 255, black for 0 and
// above 255, and for 10 to 249 a hue circle in steps of ten, odd last digits
// half saturated and each step of the last digit a sixteenth darker.
void DrawingIndexToColor(std::int16_t index, tb::RGBColor& colour);

// The colour index of an RGB colour: exact matches of the named colours
// (black is 7, white 255) and of the greys 250 to 254 (grey EEEE gives 255),
// else the hue circle's index from the colour's hue, value and saturation.
// Not the inverse of DrawingIndexToColor: indices 8 and 9 come back as 252
// and 253.
std::int16_t ColorToDrawingIndex(const tb::RGBColor& colour);

// The drawing context's contrast rule: a colour equal to the drawing
// background is replaced by one that shows on it.
#pragma once

#include "platform/quickdraw/qd_types.h"

// The layouts' contrast rule against the drawing background in use: on when
// the preferences' contrast switch is on. Other colours are returned
// unchanged.
void ContrastAgainstBackground(tb::RGBColor* colour);

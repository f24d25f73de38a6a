// The zoom at which paper output draws a drawing: its drawing scale, divided
// by the output percentage when the layout's reduction is on (50 % doubles
// it, so a page of paper takes in twice the drawing). The page area, the
// printed pages and the drawing view's extent in output all use it.
#pragma once

#include "core/layout.h"

inline double LayOutOutputScale(const TLayOutFields& layout) {
  const double factor =
      layout.reduceOn && layout.reducePercentage != 0 ? 100.0 / layout.reducePercentage : 1.0;
  return layout.drawingScale * factor;
}

// The geometry of the DWG entities LINE, CIRCLE and ARC, in their R13/R14
// and 2000 forms.
#pragma once

#include "platform/cadkit/dwg_bits.h"

namespace cad {

struct DwgCurve {
  double start[3] = {0, 0, 0}, end[3] = {0, 0, 0};  // LINE
  double center[3] = {0, 0, 0}, radius = 0;         // CIRCLE, ARC
  double startAngle = 0, endAngle = 0;              // ARC
  double thickness = 0;
  double extrusion[3] = {0, 0, 1};
};

DwgCurve DwgReadLine(DwgBitReader& r, bool r2000);
DwgCurve DwgReadCircle(DwgBitReader& r, bool r2000);
DwgCurve DwgReadArc(DwgBitReader& r, bool r2000);

}  // namespace cad

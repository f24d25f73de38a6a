/*
 * Decodes line, circle and arc geometry from a reader already placed at its first bit, taking
 * fields strictly in stream order. The r2000 flag must match the file's form, or every later field
 * is misread.
 */
#include "platform/cadkit/dwg_curves.h"

namespace cad {

DwgCurve DwgReadLine(DwgBitReader& r, bool r2000) {
  DwgCurve c;
  if (r2000) {
    // The end point stored against the start; z left out when both are 0.
    const bool flat = r.B();
    c.start[0] = r.RD();
    // Needs the start value just read, hence the axis-by-axis order.
    c.end[0] = r.DD(c.start[0]);
    c.start[1] = r.RD();
    c.end[1] = r.DD(c.start[1]);
    if (!flat) {
      c.start[2] = r.RD();
      c.end[2] = r.DD(c.start[2]);
    }
  } else {
    for (double& v : c.start) v = r.BD();
    for (double& v : c.end) v = r.BD();
  }
  c.thickness = r.BT(r2000);
  r.BE(r2000, c.extrusion);
  return c;
}

DwgCurve DwgReadCircle(DwgBitReader& r, bool r2000) {
  DwgCurve c;
  for (double& v : c.center) v = r.BD();
  c.radius = r.BD();
  c.thickness = r.BT(r2000);
  r.BE(r2000, c.extrusion);
  return c;
}

// An arc is a circle's fields followed by two angles.
DwgCurve DwgReadArc(DwgBitReader& r, bool r2000) {
  DwgCurve c = DwgReadCircle(r, r2000);
  c.startAngle = r.BD();
  c.endAngle = r.BD();
  return c;
}

}  // namespace cad

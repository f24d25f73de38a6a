// The start-up of the polyline unit: sets the program-wide constants every
// unit sets the same way, then registers the unit's classes (lines and
// polylines, the poly-morph, the regular polygons, the parallel polyline
// and the quadratic B-spline) with the framework, so that the tool list
// makes them by name. The program calls it once at start, after the tool
// framework's unit.
#pragma once

void InitPolylineUnit();

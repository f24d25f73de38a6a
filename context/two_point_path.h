// Stroking a two-point path, the commonest path of a redraw (a line), by the
// drawing context's own steps without a point list where they allow it.
#pragma once

#include "context/drawing_context.h"

// TVQuickDraw::DrawPolylineWithHeads of the unfilled two-point list a, b: a
// segment wholly inside the clip rectangle, under a plain pen without heads,
// is stroked without a point list; anything else takes the whole path.
void DrawTwoPointPath(TVQuickDraw& context, const PointVH& a, const PointVH& b);

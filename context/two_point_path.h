// Stroking a two-point path, the commonest path of a redraw (a line), by the
// drawing context's own steps without a point list where they allow it.
#pragma once

#include "context/drawing_context.h"

// TVQuickDraw::DrawPolylineWithHeads of the unfilled two-point path a, b,
// put into the open `list`: a segment wholly inside the clip rectangle,
// under a plain pen without heads, is stroked straight away (taking the
// polygon buffer as the clip does, so that it fails alike); anything else
// takes the whole path.
void DrawTwoPointPath(TVQuickDraw& context, ScratchPointList* list, const PointVH& a,
                      const PointVH& b);

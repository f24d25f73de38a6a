// The snapping chain of a world point: drawing points, the current tool's
// first point, the page-frame corners, the reference points, the elements
// and the grid, the first that snaps ending the search; then the layout's
// constraint, or the angle snap.
#pragma once

#include "core/layout_links.h"
#include "platform/memory/memory.h"

class TLayOut;
struct RealPair;

// Runs the chain on the point; answers the result of the last operation
// run (callers use the point).
bool SnapWorldPoint(TLayOut& layout, RealPair& point);
// Moves the point onto the piece of the element's geometry under it, asking
// the element's kind through the layout's links (with the given pick, or a
// pick of unlimited reach around the point).
bool SnapPointToElementGeometry(TLayOut& layout, tb::Handle element, RealPair& point,
                                LayOutPick* given);

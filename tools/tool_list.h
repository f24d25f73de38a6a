// The tool list of a document.
#pragma once

#include "document/element_kind.h"

// Adds the 93 tools of the list to the handler (kinds 0..92) and sets the
// handler's 3D mesh and snap tool shortcuts.
void BuildToolList(TToolHandler& handler);

// The three tool families, each added in its fixed order at the handler's
// next kinds: rectangles and circles (1860-1863, 1880-1883), arcs (1870,
// 1871) and the move, copy, rotate, scale and mirror tools (2300-2303,
// 2700-2702, 2710, 2711, 2720). BuildToolList runs them after kinds 8, 17
// and 59.
void RegisterRectangleCircleTools(TToolHandler& handler);
void RegisterArcTools(TToolHandler& handler);
void AddTransformToolsToList(TToolHandler& handler);

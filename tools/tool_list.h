// The tool list of a document.
#pragma once

#include "document/element_kind.h"

// Adds the 93 tools of the list to the handler (kinds 0..92) and sets the
// handler's 3D mesh and snap tool shortcuts.
void BuildToolList(TToolHandler& handler);

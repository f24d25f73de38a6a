// The finish shared by the extrusion, spin and sweep builders: one mesh
// element, or, when the build reached the builder's split limit, the pieces
// of a split build gathered in a 3D group (each piece no closed solid).
#pragma once

#include "platform/memory/memory.h"

class TCreateComp3DElement;
class TTool;
class TToolHandler;

// Finishes the build with progress (and merging unless asked not to). A
// split build into several pieces shows alert 162/121; with `ask` its
// second button drops them all (none is answered). A single piece is
// answered as it is.
tb::Handle FinishMeshPieces(TCreateComp3DElement& builder, TToolHandler& handler, bool ask,
                            bool merge = true);

// A new group element of type 3 holding the pieces (their bounds computed;
// a piece whose tool is `boundsBy` has them already).
tb::Handle GroupMeshPieces(TToolHandler& handler, const tb::Handle* pieces, std::int32_t count,
                           const TTool* boundsBy = nullptr);

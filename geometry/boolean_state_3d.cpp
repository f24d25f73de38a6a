#include "geometry/boolean_state_3d.h"

namespace {
Boolean3DState gState3D;
}

Boolean3DState& Boolean3D() { return gState3D; }

void ResetBoolean3DState() { gState3D = Boolean3DState{}; }

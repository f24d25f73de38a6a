// The solid booleans' share of the engine state: the face being processed
// (its plane, box, projection and the way its emitted faces turn), the tie
// flags handed to the cross-sections and the mesh builder collecting the
// result. One operation at a time, on the application's one thread;
// BooleanResetAll clears it with the rest of the engine.
#pragma once

#include <cstdint>

class TCreateComp3DElement;

struct Boolean3DState {
  std::int32_t solidCount = 0;
  // 1, 3 or 5: the coordinate plane the current face is projected to
  // (1: (x, y) with depth z; 3: (z, y) with depth x; 5: (z, x) with depth
  // y). 2, 4 and 6 behave as 1, 3 and 5.
  std::int16_t planeKind = 1;
  TCreateComp3DElement* builder = nullptr;
  // min x, min y, min z, max x, max y, max z of the current face.
  double faceBox[6] = {0, 0, 0, 0, 0, 0};
  bool sectionLeft = false;
  bool sectionRight = false;
  double faceCentroid[3] = {0, 0, 0};
  double faceNormal[3] = {0, 0, 0};
  // Positive keeps an emitted face's loop order; otherwise it is reversed.
  double facingSign = 1;
};

Boolean3DState& Boolean3D();
void ResetBoolean3DState();

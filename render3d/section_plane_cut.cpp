/*
 * Derives the section plane from the camera of the drawing's 3D display and cuts a mesh element
 * with it.
 */
#include "render3d/section_plane_cut.h"

#include "document/main_document.h"
#include "render3d/show3d.h"
#include "tools/mesh_plane_cut.h"

bool DrawingSectionPlane(const TMainDocument& document, double normal[3], double& offset) {
  const TShow3D* d = document.show3D;
  if (!d || !d->clipDepth) return false;
  // The camera's depth of a point p is direction · (p - eye).
  offset = d->nearDepth;
  // Setting that depth equal to nearDepth gives direction · p = nearDepth + direction · eye, so
  // each pass adds one term of the last product.
  for (int i = 0; i < 3; ++i) {
    normal[i] = d->viewDirection[i];
    offset += d->viewDirection[i] * d->eyePoint[i];
  }
  return normal[0] != 0 || normal[1] != 0 || normal[2] != 0;
}

tb::Handle CutElementBySectionPlane(const TMainDocument& document, tb::Handle element) {
  double normal[3], offset = 0;
  if (!element || !DrawingSectionPlane(document, normal, offset)) return tb::kNoHandle;
  return CutMeshAtPlane(element, normal, offset);
}

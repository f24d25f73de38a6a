/*
 * Makes the unit's registrations in one call; the ClassRecord results are dropped, since the calls
 * are made for their effect.
 */
#include "model3d/model3d_unit.h"

#include "model3d/extrusion.h"
#include "model3d/hatch_element.h"
#include "model3d/spin_element.h"
#include "model3d/sweep.h"
#include "tools/sweep_hooks.h"

void InitModel3DUnit() {
  (void)THashTool::ClassRecord();
  InstallHatchResultKind();
  (void)TCreateSpinElement::ClassRecord();
  SetConvertTo3DProc(ConvertElementTo3DByMode);
  SetSweptMeshBuilder(BuildSweptMesh);
}

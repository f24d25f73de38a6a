#include "model3d/model3d_unit.h"

#include "model3d/hatch_element.h"

void InitModel3DUnit() {
  (void)THashTool::ClassRecord();
  InstallHatchResultKind();
}

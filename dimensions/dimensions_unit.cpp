#include "dimensions/dimensions_unit.h"

#include "dimensions/chain_dim.h"
#include "dimensions/dimension_kinds.h"
#include "dimensions/dimension_style.h"

void DimensionUnitInit() {
  // Parents first.
  (void)TDimSettingList::ClassRecord();
  (void)TDimmTool::ClassRecord();
  (void)TArrowTool::ClassRecord();
  (void)TMultiDimTool::ClassRecord();
  (void)TBaseLineDimTool::ClassRecord();
  (void)TArrowDimTool::ClassRecord();
  (void)T2ArrowsDimTool::ClassRecord();
  (void)TAngDimTool::ClassRecord();
  (void)TArrow_and_TextTool::ClassRecord();
  // Stand-in until the dimension dialog and the head chooser exist: their
  // creators are registered with them.
  BuildBuiltInDimensionStyles();
}

void ReleaseDimensionUnit() { ReleaseBuiltInDimensionStyles(); }

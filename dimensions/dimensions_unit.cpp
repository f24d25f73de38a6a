/*
 * Asks for the class records of the style list, the tools and the dialog classes, then builds the
 * built-in styles; release frees the styles alone.
 */
#include "dimensions/dimensions_unit.h"

#include "dimensions/chain_dim.h"
#include "dimensions/dim_dialog_view.h"
#include "dimensions/dimension_kinds.h"
#include "dimensions/dimension_style.h"
#include "document/kind_defaults.h"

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
  (void)TDimDialogView::ClassRecord();
  (void)TDimmHeadsClusterObj::ClassRecord();
  // Last, since the list it fills is a TDimSettingList, recorded above.
  BuildBuiltInDimensionStyles();
}

void ReleaseDimensionUnit() { ReleaseBuiltInDimensionStyles(); }

#include "tools2d/polyline_unit.h"

#include "tools/tool_kinds.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/spline_tool.h"
#include "tools2d/unit_helpers.h"

void InitPolylineUnit() {
  FillDrawingToolsConstants();
  // In the unit's order.
  (void)TMyPolyLine::ClassRecord();
  (void)TPolyMorfa::ClassRecord();
  (void)TSipleLine::ClassRecord();
  (void)TRegPolyTool_1::ClassRecord();
  (void)TRegPolyTool_2::ClassRecord();
  // Stand-in until the side-count palette view and the parallel polyline
  // window exist: their classes join the list here when they are built.
  (void)TParallelPolyTool::ClassRecord();
  (void)TQuadraticB_splines::ClassRecord();
}

#include "tools2d/polyline_unit.h"

#include "document/vrel_command.h"
#include "tools/tool_kinds.h"
#include "tools2d/po_step_view.h"
#include "tools2d/poly_morph.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/regular_polygon.h"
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
  (void)TPoStepView::ClassRecord();
  // Stand-in until the parallel polyline window exists: its class joins the
  // list here when it is built.
  (void)TParallelPolyTool::ClassRecord();
  (void)TQuadraticB_splines::ClassRecord();
  InstallCollinearVertexRemover(&RemoveCollinearVertices);
}

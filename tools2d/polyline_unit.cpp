#include "tools2d/polyline_unit.h"

#include "document/tool_option_dialogs.h"
#include "document/vrel_command.h"
#include "tools/tool_kinds.h"
#include "tools2d/parallel_poly.h"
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
  (void)TParallelPolyWindow::ClassRecord();
  (void)TParallelPolyTool::ClassRecord();
  (void)TQuadraticB_splines::ClassRecord();
  InstallCollinearVertexRemover(&RemoveCollinearVertices);
  InstallSplitFiguresIntoGroup(&SplitFiguresIntoGroup);
  // The document's parallel-line options dialog edits the tool's band.
  SetParallelPolyAccess({[](TTool& tool) {
                           auto* p = dynamic_cast<TParallelPolyTool*>(&tool);
                           return p ? p->ParallelPolyWidthSum() : 0.0;
                         },
                         [](TTool& tool) {
                           auto* p = dynamic_cast<TParallelPolyTool*>(&tool);
                           return p ? p->ParallelPolyHalfDifference() : 0.0f;
                         },
                         [](TTool& tool, float width, float shift) {
                           if (auto* p = dynamic_cast<TParallelPolyTool*>(&tool))
                             p->ParallelPolySetWidthAndShift(width, shift);
                         }});
}

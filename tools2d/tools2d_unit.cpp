#include "tools2d/tools2d_unit.h"

#include "document/layer_handler.h"
#include "platform/framework/dialog.h"
#include "tools/tool_kinds.h"
#include "tools2d/centre_arc.h"
#include "tools2d/circle_tools.h"
#include "tools2d/free_oval_arc_tool.h"
#include "tools2d/origin_tools.h"
#include "tools2d/po_step_view.h"
#include "tools2d/poly_morph.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/rectangle_tools.h"
#include "tools2d/regular_polygon.h"
#include "tools2d/round_rect.h"
#include "tools2d/unit_helpers.h"

namespace {

// Stand-in until the text editors exist: their three view classes are
// registered under their names and parents, and view templates that name
// them get a plain dialog view.
fw::TObject* MakeStandInView() { return new fw::TDialogView(); }

void RegisterViewClass(const char* name, const char* parent) {
  fw::RegisterClass(fw::ClassDesc{name, 0, parent, &MakeStandInView});
}

}  // namespace

ORB_FW_DEFINE_CLASS(TBDialogVie, TMyDialView)

void InitTools2DUnit() {
  FillDrawingToolsConstants();
  // In the unit's order; a class may come before its parent.
  (void)TBDialogVie::ClassRecord();
  RegisterViewClass("TUneLineTEView", "TTEView");
  (void)TOneLineTextTool::ClassRecord();
  (void)TDistParalela::ClassRecord();
  RegisterViewClass("TMyTEView", "TTEView");
  (void)TTextTool::ClassRecord();
  RegisterViewClass("TFloatTEView", "TTEView");
  (void)TSetOriginTool::ClassRecord();
  (void)TSetPPageTool::ClassRecord();
  (void)TCircle3Tool::ClassRecord();
  (void)TCircle4Tool::ClassRecord();
  (void)TRectangle1Tool::ClassRecord();
  (void)TRectangle2Tool::ClassRecord();
  (void)TRRectangle1Tool::ClassRecord();
  (void)TRRectangle2Tool::ClassRecord();
  (void)TCircle1Tool::ClassRecord();
  (void)TCircle2Tool::ClassRecord();
  (void)T3PtsArcTool::ClassRecord();
  (void)TPCArcTool::ClassRecord();
  // The regular polygons and their side-count view.
  (void)TRegPolyTool_1::ClassRecord();
  (void)TRegPolyTool_2::ClassRecord();
  (void)TPoStepView::ClassRecord();
  (void)TSelectPointByArea::ClassRecord();
  (void)TSetTextureDirection::ClassRecord();
  (void)TFreeOvalTool::ClassRecord();
  (void)TFreeOvalArcTool::ClassRecord();
  // The lines and polylines belong to the polyline unit, which starts here
  // until it has a start-up of its own.
  (void)TMyPolyLine::ClassRecord();
  (void)TSipleLine::ClassRecord();
  (void)TPolyMorfa::ClassRecord();
}

#include "tools2d/tools2d_unit.h"

#include "document/layer_handler.h"
#include "platform/framework/dialog.h"
#include "tools/tool_kinds.h"
#include "tools2d/centre_arc.h"
#include "tools2d/circle_tools.h"
#include "tools2d/construction_tools.h"
#include "tools2d/float_text_editor.h"
#include "tools2d/free_oval_arc_tool.h"
#include "tools2d/one_line_text.h"
#include "tools2d/one_line_text_editor.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/origin_tools.h"
#include "tools2d/picture_element.h"
#include "tools2d/rectangle_tools.h"
#include "tools2d/round_rect.h"
#include "tools2d/text_block_tool.h"
#include "tools2d/unit_helpers.h"

ORB_FW_DEFINE_CLASS(TBDialogVie, TMyDialView)

void InitTools2DUnit() {
  FillDrawingToolsConstants();
  // The walk tool's clicks become a path through the polyline's conversion.
  WalkPathConversion() = [](TWalkThrough& tool, tb::Handle points) -> tb::Handle {
    auto* polyline = tool.toolHandler ? dynamic_cast<TMyPolyLine*>(tool.toolHandler->FindToolById(1840))
                                      : nullptr;
    return polyline ? polyline->MakeWalkPath(points) : tb::kNoHandle;
  };
  // In the unit's order; a class may come before its parent.
  (void)TBDialogVie::ClassRecord();
  (void)TUneLineTEView::ClassRecord();
  (void)TOneLineTextTool::ClassRecord();
  (void)TDistParalela::ClassRecord();
  (void)TPictureTool::ClassRecord();
  SetPictureElementMaker([](TToolHandler& handler, tb::PicHandle picture, bool atOrigin) {
    auto* tool = dynamic_cast<TPictureTool*>(handler.FindToolById(940));
    return tool ? NewPictureElement(*tool, picture, atOrigin) : tb::kNoHandle;
  });
  SetPictureElementReplacer([](TToolHandler&, tb::Handle element, tb::PicHandle picture) {
    return ReplacePictureOfElement(element, picture);
  });
  (void)TMyTEView::ClassRecord();
  (void)TTextTool::ClassRecord();
  (void)TFloatTEView::ClassRecord();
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
  (void)TSelectPointByArea::ClassRecord();
  (void)TSetTextureDirection::ClassRecord();
  (void)TFreeOvalTool::ClassRecord();
  (void)TFreeOvalArcTool::ClassRecord();
}

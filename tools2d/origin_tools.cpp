/*
 * Two one-click tools that change a reference frame and build no element. While no point is
 * clicked, DrawFeedbackSegment shows a marker at the mouse; after the click, BuildResult reads the
 * first tool point, applies it and answers kNoHandle. The origin goes through origin memory 2 and
 * SwitchOriginMemory when that memory and a document exist, otherwise straight into the layout.
 * The page tool inherits the one-point set-up and moves the layer handler's pageRect, which its
 * feedback also starts from.
 */
#include "tools2d/origin_tools.h"

#include <cstring>

#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/layout_records.h"
#include "document/document_commands.h"
#include "document/draw_lists.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"

ORB_FW_DEFINE_CLASS(TSetOriginTool, TTool)
ORB_FW_DEFINE_CLASS(TSetPPageTool, TSetOriginTool)

namespace {

// The 3D point with its plane coordinates replaced by p on the layout's
// current plane.
void MovePointOnPlane(const TLayOut& layout, double point[3], const ToolPoint& p) {
  // onPlane[2] is the point's depth relative to the plane. It is passed back in unchanged, so the
  // point slides parallel to the plane.
  Coord3 current, onPlane, moved;
  std::memcpy(current.c, point, sizeof current.c);
  Point3DToPlane(current, onPlane, layout.currentSpace);
  PlanePointTo3D(p.v, p.h, moved, layout.currentSpace, onPlane[2]);
  std::memcpy(point, moved.c, sizeof moved.c);
}

}  // namespace

// Only the offset between the two centres is added, so the size stays. A page from (0, 0) to (10,
// 20) centred on (50, 50) gets dv 45 and dh 40 and becomes (45, 40) to (55, 60).
RealRect PageCentredOn(const RealRect& page, const double point[2]) {
  const double dv = point[0] - (page.minFirst + page.maxFirst) / 2.0;
  const double dh = point[1] - (page.minSecond + page.maxSecond) / 2.0;
  return {page.minFirst + dv, page.minSecond + dh, page.maxFirst + dv, page.maxSecond + dh};
}

void DrawPointMarker(TLayerHandler* handler, const RealRect& page, bool exclusiveOr) {
  if (!handler || !handler->layout) return;
  if (handler->pageBreaksShown) {
    handler->DrawPageBreaks(page, exclusiveOr);
    return;
  }
  tb::PenPat(&tb::qd.gray);
  if (exclusiveOr) tb::PenMode(tb::srcXor);
  const tb::Rect r = handler->layout->LayOutWorldToScreenRect(page);
  tb::FrameRect(&r);
  tb::PenPat(&tb::qd.black);
  // Pen pattern and mode belong to the port, not to this call; without the reset the next drawing
  // would still be in XOR.
  tb::PenNormal();
}

// ---- TSetOriginTool -------------------------------------------------------------------

void TSetOriginTool::InitDefaults() {
  TTool::InitDefaults();
  linkable = 0;  // never chained into a linked polyline
  capacity = 1;
  minimumPoints = 1;
  completionCode = 6;
  clickedCount = 0;
}

void TSetOriginTool::DrawFeedbackSegment(tb::Point, tb::Point to, std::int16_t count, std::uint8_t&,
                                         std::uint8_t& drawn, std::int16_t) {
  if (count != 0) return;
  drawn = 1;
  DrawPickCross(layerHandler, to, true);
}

tb::Handle TSetOriginTool::BuildResult() {
  const ToolPoint* p = Points();
  if (clickedCount < 1 || !p || !layout) return tb::kNoHandle;
  double origin[3];
  std::memcpy(origin, layout->originPoint, sizeof origin);
  MovePointOnPlane(*layout, origin, p[0]);
  TMainDocument* document = toolHandler ? toolHandler->document : nullptr;
  TOriginMemoryList* origins = layout->originMemories;
  bool switched = false;
  // Memory 2 exists only when the list holds at least two records. The record is read first and
  // changed in two fields, so its other fields survive ReplaceAt.
  if (origins && origins->Count() >= kClickedOriginMemory) {
    OriginRecord record;
    InitOriginRecord(record);
    origins->GetAt(kClickedOriginMemory, record);
    std::memcpy(record.originPoint, origin, sizeof record.originPoint);
    std::memcpy(record.originShift, layout->originShift, sizeof record.originShift);
    origins->ReplaceAt(kClickedOriginMemory, record);
    // The switch takes the layout from the old origin to the new one, so
    // that it can keep the drawing where it is in the view.
    if (document) {
      SwitchOriginMemory(*document, kClickedOriginMemory, true, true);
      switched = true;
    }
  }
  // Without a document or without memory 2 nothing has moved the layout's origin yet, so it is
  // written directly.
  if (!switched) std::memcpy(layout->originPoint, origin, sizeof layout->originPoint);
  layout->originsChanged = true;
  return tb::kNoHandle;
}

// ---- TSetPPageTool --------------------------------------------------------------------

void TSetPPageTool::DrawFeedbackSegment(tb::Point, tb::Point to, std::int16_t count, std::uint8_t&,
                                        std::uint8_t& drawn, std::int16_t) {
  if (layerHandler) layerHandler->pageFeedback = true;
  if (count != 0 || !layerHandler || !layout) return;
  drawn = 1;
  const RealPair world = layout->LayOutScreenToWorldPoint(to);
  const double point[2] = {world.first, world.second};
  DrawPointMarker(layerHandler, PageCentredOn(layerHandler->pageRect, point), true);
}

tb::Handle TSetPPageTool::BuildResult() {
  const ToolPoint* p = Points();
  if (clickedCount < 1 || !p || !layout || !layerHandler) return tb::kNoHandle;
  if (toolHandler) MovePointOnPlane(*layout, toolHandler->pagePoint, p[0]);
  layerHandler->pageFeedback = true;
  const double point[2] = {p[0].v, p[0].h};
  layerHandler->pageRect = PageCentredOn(layerHandler->pageRect, point);
  if (layout->view) layout->view->InvalidateVisible();
  return tb::kNoHandle;
}

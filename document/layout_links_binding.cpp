/*
 * Connects the layout with one document: it answers questions about snapping, tool points, the
 * page, the view state and picking, and passes clicks, commands and space changes on to the
 * document. Questions about the space go through CurrentSpace and those about the running tool
 * through CurrentTool, and a missing part gives false, zero or an empty answer. Points travel as
 * pairs with the vertical value first. The document's parts hold the state, so the answers follow
 * whichever space and tool are current at the call.
 */
#include "document/layout_links_binding.h"

#include "document/pick_record.h"

#include <algorithm>

#include "context/drawing_context.h"
#include "core/layout.h"
#include "document/document_commands.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"

// The tool handler's space takes precedence over the document's own, so a change of space has to
// reach both; SetCurrentSpaceHandler does this.
TLayerHandler* TDocumentLayOutLinks::CurrentSpace() const {
  if (document_.toolHandler && document_.toolHandler->layerHandler)
    return document_.toolHandler->layerHandler;
  return document_.currentSpace;
}

TTool* TDocumentLayOutLinks::CurrentTool() const {
  return document_.toolHandler ? document_.toolHandler->CurrentTool() : nullptr;
}

// ---- Tool handler and element lists ----------------------------------------

bool TDocumentLayOutLinks::HasToolHandler() const { return document_.toolHandler != nullptr; }

// Asks the 2D list alone, unlike SnapToElementLists, which goes on to the 3D list.
bool TDocumentLayOutLinks::SnapToDrawingPoints(double point[2], double tolerance) {
  TLayerHandler* space = CurrentSpace();
  return space && space->list2D && space->list2D->ObjectListSnapPointAlt(point, tolerance);
}

bool TDocumentLayOutLinks::SnapToElementLists(double point[2], double tolerance) {
  TLayerHandler* space = CurrentSpace();
  if (!space) return false;
  // Each list starts from the full tolerance: the second is asked only when
  // the first has nothing in range.
  double t = tolerance;
  // The 2D list wins whenever it finds a point: with a tolerance of 5, its point at distance 4 is
  // taken even if the 3D list has one at distance 1. The lists get the address of a local copy, so
  // the caller's tolerance is not touched.
  if (space->list2D && space->list2D->ObjectListSnapPoint(point, &t)) return true;
  t = tolerance;
  return space->list3D && space->list3D->ObjectListSnapPoint(point, &t);
}

// Offers the first clicked point, and only for a tool that lets its own points snap.
bool TDocumentLayOutLinks::CurrentToolSnapPoint(double point[2]) {
  const TTool* tool = CurrentTool();
  if (!tool || !tool->ownPointsSnap || tool->clickedCount <= 0) return false;
  const ToolPoint* points = tool->Points();
  if (!points) return false;
  point[0] = points[0].v;
  point[1] = points[0].h;
  return true;
}

bool TDocumentLayOutLinks::NearestPointOfCurrentTool(double point[2]) {
  const TTool* tool = CurrentTool();
  if (!tool || tool->clickedCount <= 0 || !tool->Points()) return false;
  ToolPoint last;
  // The tool decides which point serves as reference; at least one click must exist before it is
  // asked.
  tool->GetReferencePoint(last, 0);
  point[0] = last.v;
  point[1] = last.h;
  return true;
}

// The slot after the clicked points holds the moving one: after 2 clicks, slots 0 and 1 are
// clicked and slot 2 is read. A count of zero is accepted here, unlike in the two methods above,
// because slot 0 then holds the moving point.
bool TDocumentLayOutLinks::CurrentToolPoint(double point[2]) {
  const TTool* tool = CurrentTool();
  if (!tool || !tool->Points() || tool->clickedCount < 0 || tool->clickedCount > tool->MaxPoints())
    return false;
  const ToolPoint moving = tool->Points()[tool->clickedCount];
  point[0] = moving.v;
  point[1] = moving.h;
  return true;
}

// Answers 0 when there is no tool handler to take the click.
std::int16_t TDocumentLayOutLinks::FeedToolClick(std::int16_t screenV, std::int16_t screenH) {
  if (!document_.toolHandler) return 0;
  return ToolProtocol().FeedClick(*document_.toolHandler, tb::Point{screenV, screenH});
}

// The page counts only while its breaks are shown; otherwise frame keeps its old contents.
bool TDocumentLayOutLinks::PageFrame(RealRect& frame) {
  const TLayerHandler* space = CurrentSpace();
  if (!space || !space->pageBreaksShown) return false;
  frame = space->pageRect;
  return true;
}

// ---- Reference-point marks ---------------------------------------------------

bool TDocumentLayOutLinks::HasCurrentSpaceHandler() const { return CurrentSpace() != nullptr; }

bool TDocumentLayOutLinks::VisibleWorldRect(RealRect& rect) const {
  // The drawing context's clip area, taken back to world coordinates.
  if (!document_.layout || !document_.drawingContext) return false;
  const tb::Rect clip = document_.drawingContext->ClipBounds();
  const RealPair a = document_.layout->LayOutScreenToWorldPoint(tb::Point{clip.top, clip.left});
  const RealPair b = document_.layout->LayOutScreenToWorldPoint(tb::Point{clip.bottom, clip.right});
  // The conversion may turn an axis round, so the corners are sorted: first values of 10 and -5
  // give a minimum of -5 and a maximum of 10.
  rect.minFirst = std::min(a.first, b.first);
  rect.maxFirst = std::max(a.first, b.first);
  rect.minSecond = std::min(a.second, b.second);
  rect.maxSecond = std::max(a.second, b.second);
  return true;
}

void TDocumentLayOutLinks::ClearFeedback2D() {
  // The arrow shown is drawn away, not only forgotten: drawn in
  // exclusive-or, nothing else would take it off the screen.
  if (TLayerHandler* space = CurrentSpace()) space->ClearFeedback2D();
}

// ---- Document ------------------------------------------------------------------

std::uint32_t TDocumentLayOutLinks::DocumentId() const {
  return static_cast<std::uint32_t>(document_.GetObjectId());
}

void TDocumentLayOutLinks::RunDocumentCommand(std::int32_t command) {
  // The document's own menu-command entry: its views take the command
  // first (the view modes switch panes), then the document's switch.
  document_.RunMenuCommand(static_cast<fw::CommandNumber>(command));
}

std::int16_t TDocumentLayOutLinks::ViewKind() const { return document_.displayState.documentMode; }

LayOutDisplayState TDocumentLayOutLinks::SpaceHandlerState() const {
  const TLayerHandler* space = CurrentSpace();
  if (!space) return {};
  const StoreViewBlock& b = space->viewBlock;
  return {b.depthLimitOn, b.depthBounds[0], b.depthBounds[1]};
}

// Writes back the three values SpaceHandlerState reads, into whichever space is current now. If
// the space changed between the two calls, the state goes to the new one.
void TDocumentLayOutLinks::SetSpaceHandlerState(const LayOutDisplayState& state) {
  TLayerHandler* space = CurrentSpace();
  if (!space) return;
  StoreViewBlock& b = space->viewBlock;
  b.depthLimitOn = state.on;
  b.depthBounds[0] = state.real1;
  b.depthBounds[1] = state.real2;
}

void TDocumentLayOutLinks::OtherListSwitches(std::uint8_t& shown, std::uint8_t& readOnly) const {
  shown = document_.displayState.otherListShown;
  readOnly = document_.displayState.otherListReadOnly;
}

void TDocumentLayOutLinks::SetOtherListSwitches(std::uint8_t shown, std::uint8_t readOnly) {
  document_.displayState.otherListShown = shown;
  document_.displayState.otherListReadOnly = readOnly;
}

bool TDocumentLayOutLinks::ActivateSpace(std::int16_t space) {
  // Has to be read before the activation, which may change the layout's current space. The result
  // tells whether the space was current already, not whether the activation worked.
  const bool wasCurrent = document_.layout && document_.layout->currentSpace == space;
  document_.ActivateSpace(space);
  return wasCurrent;
}

// Spaces are numbered from 1. An invalid number or a space without a handler leaves the current
// one in place.
void TDocumentLayOutLinks::SetCurrentSpaceHandler(std::int16_t space) {
  if (space < 1 || space > kSpaceCount) return;
  TLayerHandler* handler = document_.Space(space);
  if (!handler) return;
  document_.currentSpace = handler;
  // Without this step CurrentSpace would go on answering with the tool handler's old space.
  if (document_.toolHandler) document_.toolHandler->SetLayerHandler(handler);
}

// The zoom to fit has just been done by the layout; the document keeps no
// other fit waiting for its windows, so there is nothing to clear.
void TDocumentLayOutLinks::ClearPendingFit() {}
void TDocumentLayOutLinks::ResetDrawingMode() { CurrentDrawingModeGlobal() = 0; }

// Translates the request into a pick record, lets the element's tool test it and translates a hit
// back. On failure pick keeps its contents, since the results are written after the last test.
bool TDocumentLayOutLinks::PickElement(tb::Handle element, LayOutPick& pick) {
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  if (!tool) return false;
  PickRecord record;
  // Cleared first, so that fields not set below do not hold leftover values.
  ClearPickRecord(record);
  record.mode = pick.mode;
  record.pass = pick.pass;
  record.pickPoint[0] = pick.point[0];
  record.pickPoint[1] = pick.point[1];
  record.pickDistance = pick.pickDistance;
  record.pickRect = pick.pickRect;
  // The tool gets the address of a copy and may put another handle there, so the answer reports h
  // instead of element.
  tb::Handle h = element;
  if (!tool->PickElement(&h, record)) return false;
  // Only segments are answered by the kinds that exist: the chain's kind 1.
  if (record.hitGeometry != kHitSegment) return false;
  pick.element = h;
  pick.geometryKind = 1;
  // The six numbers are three points in a row: values 0 and 1 go to g0, 2 and 3 to g1, 4 and 5 to
  // g2.
  pick.g0[0] = record.geometry[0];
  pick.g0[1] = record.geometry[1];
  pick.g1[0] = record.geometry[2];
  pick.g1[1] = record.geometry[3];
  pick.g2[0] = record.geometry[4];
  pick.g2[1] = record.geometry[5];
  return true;
}

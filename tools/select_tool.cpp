// The arrow tool. The press hit-tests through the store's topmost pick
// (handles of selected elements first, then bodies), the release classifies
// the gesture into a select mode, and the posted command carries the mode
// out with undo.
#include "tools/select_tool.h"

#include <algorithm>
#include <cmath>

#include "core/layout.h"
#include "core/layout_links.h"
#include "document/document_parts.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/floating_windows.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/update_area.h"
#include "platform/framework/application.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "tools/tool_action_command.h"
#include "tools/tool_flags.h"
#include "tools/tool_protocol.h"

ORB_FW_DEFINE_CLASS(TSelectTool, TTool)

namespace {

constexpr double kMoveThresholdPixels = 1.1;
constexpr double kSnapMenuPixels = 2.0;

RealRect BoundsOf(tb::Handle h) {
  const ElementRecord* e = ElementHeader(h);
  return e ? RealRect{e->minV, e->minH, e->maxV, e->maxH} : RealRect{};
}

// After an edit of an element in the drawing: the properties window's
// coordinate page, when shown, rebuilds the element's dependent copies as it
// lets go of it.
void NoteCoordinatesEdited() {
  if (CoordinatesEditedProc edited = GetCoordinatesEditedProc()) edited();
}

double PixelsToWorld(const TTool& t, double pixels) {
  return t.layout ? t.layout->LayOutScreenToWorldLength(pixels) : pixels;
}

// Whether `target` is `element` or one of its members, at any depth.
bool Contains(tb::Handle element, tb::Handle target) {
  if (element == target) return true;
  TTool* tool = ToolOfElement(element);
  if (!tool || !tool->IsGroupLike(element)) return false;
  struct Search {
    tb::Handle self;
    tb::Handle target;
    bool found = false;
  } search{element, target};
  tb::Handle h = element;
  // The walk reports the element itself first, then its members.
  tool->ForEachMember(
      &h,
      [](tb::Handle* m, void* data) {
        auto* s = static_cast<Search*>(data);
        if (!s->found && m && *m && *m != s->self && Contains(*m, s->target)) s->found = true;
      },
      &search);
  return search.found;
}

// The top-level element (an entry of one of the store's lists) that holds
// the picked element, or none.
tb::Handle TopLevelOf(TLayerHandler& store, tb::Handle picked) {
  if (!picked) return tb::kNoHandle;
  for (TLayerG* list : {store.list2D, store.list3D}) {
    if (!list) continue;
    std::int32_t index = -1;
    if (list->ObjectListIndexOf(picked, &index)) return picked;
  }
  for (TLayerG* list : {store.list2D, store.list3D}) {
    if (!list) continue;
    for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
      const tb::Handle h = list->ElementAt(i);
      if (h && Contains(h, picked)) return h;
    }
  }
  return tb::kNoHandle;
}

bool InList(TLayerHandler& store, tb::Handle h, bool* in3D) {
  std::int32_t index = -1;
  if (store.list2D && store.list2D->ObjectListIndexOf(h, &index)) {
    *in3D = false;
    return true;
  }
  if (store.list3D && store.list3D->ObjectListIndexOf(h, &index)) {
    *in3D = true;
    return true;
  }
  return false;
}

void SelectAndDraw(TLayerHandler& store, tb::Handle h) {
  TTool* tool = ToolOfElement(h);
  if (!tool) return;
  tool->SetSelected(h, 1);
  bool in3D = false;
  InList(store, h, &in3D);
  DrawSpaceElements(&store, h, false, true, in3D);
}

void InvalidateElement(TLayerHandler& store, tb::Handle h) {
  UpdateArea area;
  UpdateAreaInitForView(area, store.ViewIndex());
  UpdateAreaAddElement(area, h);
  store.InvalidateArea(area);
}

// The scale factors of a corner drag: (v factor, h factor). False when the
// press lies on an axis line through the opposite corner (a zero
// denominator): the drag then scales nothing.
bool CornerScale(const TTool& tool, const double press[2], const double opposite[2],
                 const double release[2], double& sv, double& sh) {
  const double dv = press[0] - opposite[0];
  const double dh = press[1] - opposite[1];
  if (dv == 0 || dh == 0) return false;
  sv = (release[0] - opposite[0]) / dv;
  sh = (release[1] - opposite[1]) / dh;
  if (tool.handleStyle == 2) {
    const double larger = std::max(std::abs(sv), std::abs(sh));
    sv = std::copysign(larger, sv);
    sh = std::copysign(larger, sh);
  }
  return std::isfinite(sv) && std::isfinite(sh);
}

tb::Rect ViewRect(const TTool& t, const RealRect& r) {
  const tb::Point a = ToolViewPoint(t, {r.minFirst, r.minSecond});
  const tb::Point b = ToolViewPoint(t, {r.maxFirst, r.maxSecond});
  return tb::Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

void Frame(tb::Rect r) {
  // A degenerate frame still shows as a line.
  if (r.bottom == r.top) ++r.bottom;
  if (r.right == r.left) ++r.right;
  tb::FrameRect(&r);
}

// Shift as the rectangle selection and the vertex marking read it, for the
// length of one step of the selection.
struct ShiftScope {
  bool saved;
  explicit ShiftScope(bool down) : saved(gLastEventShiftDown) { gLastEventShiftDown = down; }
  ~ShiftScope() { gLastEventShiftDown = saved; }
};

}  // namespace

TSelectTool::TSelectTool() {
  ClearPickRecord(pressPick);
  elementBounds = RealRect{};
  outlineBounds = RealRect{};
}

void TSelectTool::InitDefaults() {
  TTool::InitDefaults();
  linkable = 0;  // never chained into a linked polyline
  capacity = 2;
  minimumPoints = 1;
  completionCode = 4;
  clickedCount = 0;
  currentElement = tb::kNoHandle;
  selectMode = 0;
}

void TSelectTool::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  currentElement = tb::kNoHandle;
}

void TSelectTool::ClearCoordinateDisplay() {
  TTool::ClearCoordinateDisplay();
  currentElement = tb::kNoHandle;
}

std::int16_t TSelectTool::HitAt(const double point[2], PickRecord& record) {
  ClearPickRecord(record);
  if (layout) {
    InitPickApertures(record, *layout, point);
  } else {
    record.pickPoint[0] = point[0];
    record.pickPoint[1] = point[1];
    record.pickDistance = kPickDistancePixels;
    record.pickRect = {point[0] - kPickRectPixels, point[1] - kPickRectPixels,
                       point[0] + kPickRectPixels, point[1] + kPickRectPixels};
  }
  record.mode = kPickPoint;
  record.element = 0;
  if (!layerHandler) return kPressHitNothing;
  record.pass = kHandlePass;
  if (layerHandler->PickTopmost(record))
    return record.hitIndex < 0 ? kPressHitCorner : kPressHitVertex;
  record.pass = kElementPass;
  record.hitIndex = 0;
  if (layerHandler->PickTopmost(record)) return kPressHitBody;
  return kPressHitNothing;
}

bool TSelectTool::CanStart(tb::Point viewPoint) {
  // Unlike the other tools, a press does not leave vertex mode by itself:
  // in that mode the press picks the vertex handles it drags. Only a press
  // on nothing leaves it (below).
  // The press picks under the mouse itself: a point snapped to the grid
  // would miss a line that runs between grid points.
  const std::uint8_t snapSetting = noSnapping;
  noSnapping = 1;
  const ToolPoint p = ToolWorldPoint(*this, viewPoint);
  noSnapping = snapSetting;
  if (clickedCount == 1) {
    // The release: did the mouse leave the press point?
    const double limit = PixelsToWorld(*this, kMoveThresholdPixels);
    moved =
        (std::abs(p.h - pressPoint[1]) > limit || std::abs(p.v - pressPoint[0]) > limit) ? 1 : 0;
    return true;
  }
  if (clickedCount != 0) return true;
  shift = ShiftKeyFlag ? 1 : 0;
  moved = 0;
  pressPoint[0] = p.v;
  pressPoint[1] = p.h;
  pressHit = HitAt(pressPoint, pressPick);
  currentElement = tb::kNoHandle;
  const tb::Handle picked(pressPick.element);
  if (pressHit != kPressHitNothing && picked && layerHandler) {
    const tb::Handle top = TopLevelOf(*layerHandler, picked);
    if (top && top != picked) {
      currentElement = top;
      elementBounds = BoundsOf(picked);
      outlineBounds = BoundsOf(top);
      TTool* topTool = ToolOfElement(top);
      if (topTool && topTool->HasConstructionData(top)) elementBounds = outlineBounds;
    } else {
      currentElement = picked;
      elementBounds = outlineBounds = BoundsOf(picked);
    }
  }
  if (!layerHandler) return true;
  if (pressHit == kPressHitNothing && !shift) {
    if (toolHandler && toolHandler->vertexMode) layerHandler->RecomputeAll(true);
    layerHandler->DeselectAll(true);
  } else if (pressHit != kPressHitNothing && !shift) {
    const ElementRecord* e = ElementHeader(picked);
    if (e && !e->selected && currentElement) {
      layerHandler->DeselectAll(false);
      SelectAndDraw(*layerHandler, currentElement);
    }
  }
  multiple = 0;
  RealRect common;
  if (layerHandler->BoundsOfSelection(common) >= 2) {
    multiple = 1;
    outlineBounds = common;
  }
  return true;
}

std::int16_t TSelectTool::AddClickPoint(tb::Point& viewPoint) {
  // Whether the press hit nothing is known from CanStart already.
  return TTool::AddClickPoint(viewPoint);
}

void TSelectTool::ConstrainPoint(ToolPoint& point, std::int16_t index) {
  if (index == 1 && (pressHit == kPressHitCorner || pressHit == kPressHitVertex)) {
    point = {pressPick.hitPoint[0], pressPick.hitPoint[1]};
  }
}

void TSelectTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                      std::uint8_t& shown, std::uint8_t& drawn, std::int16_t) {
  if (count == 0) return;
  drawn = 1;
  shown = 0;
  const std::int16_t hit =
      (shift && pressHit != kPressHitNothing) ? std::int16_t{kPressHitNothing} : pressHit;
  const ToolPoint a = ToolWorldPoint(*this, from);
  const ToolPoint b = ToolWorldPoint(*this, to);
  switch (hit) {
    case kPressHitNothing:
      Frame(tb::Rect{std::min(from.v, to.v), std::min(from.h, to.h), std::max(from.v, to.v),
                     std::max(from.h, to.h)});
      break;
    case kPressHitCorner: {
      const double press[2] = {pressPick.hitPoint[0], pressPick.hitPoint[1]};
      const double opposite[2] = {pressPick.thirdPoint[0], pressPick.thirdPoint[1]};
      const double release[2] = {b.v, b.h};
      double sv = 1, sh = 1;
      // The picked element's kind decides, as when the drag is carried out,
      // whether both axes scale by the larger factor.
      const TTool* picked = ToolOfElement(tb::Handle(pressPick.element));
      if (!CornerScale(picked ? *picked : *this, press, opposite, release, sv, sh)) break;
      const RealRect& r = elementBounds;
      const RealRect scaled{opposite[0] + (r.minFirst - opposite[0]) * sv,
                            opposite[1] + (r.minSecond - opposite[1]) * sh,
                            opposite[0] + (r.maxFirst - opposite[0]) * sv,
                            opposite[1] + (r.maxSecond - opposite[1]) * sh};
      Frame(ViewRect(*this, scaled));
      break;
    }
    case kPressHitBody: {
      if (from == to && count < 2) break;
      const double dv = b.v - a.v, dh = b.h - a.h;
      const RealRect& r = elementBounds;
      Frame(
          ViewRect(*this, {r.minFirst + dv, r.minSecond + dh, r.maxFirst + dv, r.maxSecond + dh}));
      if (multiple) {
        const RealRect& o = outlineBounds;
        tb::Rect outline =
            ViewRect(*this, {o.minFirst + dv, o.minSecond + dh, o.maxFirst + dv, o.maxSecond + dh});
        tb::InsetRect(&outline, -1, -1);
        Frame(outline);
      }
      break;
    }
    default:
      break;  // a vertex drag shows the vertex's own band
  }
}

std::int16_t TSelectTool::SelectModeOf(bool shiftDown, bool movedFar, std::int16_t hit) {
  if (!shiftDown && !movedFar && hit == kPressHitNothing) return 1;
  if (!shiftDown && !movedFar && hit == kPressHitBody) return 2;
  if (shiftDown && !movedFar && hit == kPressHitBody) return 3;
  if (!shiftDown && movedFar && hit == kPressHitNothing) return 4;
  if (shiftDown && movedFar) return 5;
  if (!shiftDown && movedFar && hit == kPressHitVertex) return 6;
  if (!shiftDown && movedFar && hit == kPressHitCorner) return 7;
  if (!shiftDown && movedFar && hit == kPressHitBody) return 8;
  return 0;
}

void TSelectTool::Finish() {
  selectMode = SelectModeOf(shift != 0, moved != 0, pressHit);
  tb::Handle points = pointBuffer;
  const std::int16_t count = clickedCount;
  pointBuffer = tb::kNoHandle;
  clickedCount = 0;
  if (selectMode == 0 || !points) {
    tb::DisposeHandle(points);
    return;
  }
  auto* command = new TSelectionToolActionCommand();
  tb::OnFailure freeCommand([command] { command->Free(); });
  TMainDocument* document = toolHandler ? toolHandler->document : nullptr;
  // Only a drag that moves or reshapes elements is an edit. A click or a
  // rubber band changes what is selected: the document stays unchanged and
  // the last edit stays undoable.
  const bool edits = selectMode >= 6;
  command->Configure(commandNumber, document, edits, edits, nullptr);
  command->kind = kind;
  command->pointCount = count;
  command->points = points;
  command->layerHandler = layerHandler;
  command->toolHandler = toolHandler;
  command->pressPoint[0] = pressPoint[0];
  command->pressPoint[1] = pressPoint[1];
  command->selectMode = selectMode;
  freeCommand.Disarm();
  if (fw::TApplication* app = fw::GetApplication()) {
    app->PostCommand(command);
  } else if (document) {
    document->PerformCommand(command);
  } else {
    command->Free();
  }
}

tb::Handle TSelectTool::BuildResult() {
  if (!layerHandler) return tb::kNoHandle;
  TLayerHandler& store = *layerHandler;
  PickRecord pick;
  const std::int16_t h = HitAt(pressPoint, pick);
  const tb::Handle picked(pick.element);
  const tb::Handle top = TopLevelOf(store, picked);
  const ToolPoint* p = Points();
  const bool twoPoints = p && clickedCount >= 2;
  const ToolPoint release = twoPoints ? p[1] : ToolPoint{pressPoint[0], pressPoint[1]};
  const ToolPoint press = (p && clickedCount >= 1) ? p[0] : ToolPoint{pressPoint[0], pressPoint[1]};
  switch (selectMode) {
    case 1:
      store.DeselectAll(true);
      break;
    case 2:
    case 8: {
      if (h != kPressHitBody) break;
      TTool* topTool = ToolOfElement(top);
      if (top && picked && topTool && topTool->HasConstructionData(top)) {
        const bool topWasSelected = ElementHeader(top)->selected != 0;
        if (selectMode == 2 && !topWasSelected && top == picked) store.DeselectAll(false);
        topTool->SetSelected(top, 0);
        if (TTool* pickedTool = ToolOfElement(picked)) pickedTool->SetSelected(picked, 1);
        // The group shows as selected while only the member's vertices are
        // marked.
        ElementHeader(top)->selected = 1;
        if (top == picked) {
          bool in3D = false;
          InList(store, top, &in3D);
          DrawSpaceElements(&store, top, false, true, in3D);
        } else {
          InvalidateElement(store, top);
        }
      } else if (top) {
        SelectAndDraw(store, top);
      }
      if (selectMode == 8 && !(release == press)) {
        TransformRecord record;
        TransformRecordInit(record);
        record.code = 1;
        record.v = release.v - press.v;
        record.h = release.h - press.h;
        store.ForEachSelectedWithUndo(record, true);
      }
      break;
    }
    case 3: {
      if (h != kPressHitBody) break;
      TTool* topTool = ToolOfElement(top);
      const tb::Handle target = (topTool && topTool->IsMemoryGroup()) ? picked : top;
      TTool* tool = ToolOfElement(target);
      if (!tool) break;
      if (ElementHeader(target)->selected) {
        tool->SetSelected(target, 0);
        InvalidateElement(store, target);
      } else {
        SelectAndDraw(store, target);
      }
      break;
    }
    case 4:
    case 5: {
      if (selectMode == 4) store.DeselectAll(true);
      if (!twoPoints) break;
      PickRecord rect;
      ClearPickRecord(rect);
      rect.mode = kPickRect;
      rect.pass = kElementPass;
      rect.pickRect = {std::min(p[0].v, p[1].v), std::min(p[0].h, p[1].h), std::max(p[0].v, p[1].v),
                       std::max(p[0].h, p[1].h)};
      // With Shift the enclosed elements toggle.
      ShiftScope scope(selectMode == 5);
      store.SelectInRect(rect, true);
      break;
    }
    case 6: {
      if (h != kPressHitVertex || !top || !twoPoints) break;
      TTool* tool = ToolOfElement(picked);
      if (!tool) break;
      tool->SetSelected(picked, 0);
      {
        ShiftScope scope(false);
        tool->MarkVerticesInRect(picked, pick.pickRect);
      }
      if (!(release == press)) {
        bool in3D = false;
        if (!InList(store, picked, &in3D)) break;
        TransformRecord record;
        TransformRecordInit(record);
        record.code = 1;
        record.v = release.v - press.v;
        record.h = release.h - press.h;
        record.element = picked.id;
        record.in3DList = in3D ? 1 : 0;
        EditElementWithUndo(store, record);
        NoteCoordinatesEdited();
      }
      DocumentRefreshMarks().propertiesWindow = true;
      break;
    }
    case 7: {
      if (h != kPressHitCorner || !twoPoints) break;
      TTool* tool = ToolOfElement(picked);
      bool in3D = false;
      if (!tool || !InList(store, picked, &in3D)) break;
      const double pressCorner[2] = {pick.hitPoint[0], pick.hitPoint[1]};
      const double opposite[2] = {pick.thirdPoint[0], pick.thirdPoint[1]};
      const double to[2] = {release.v, release.h};
      double sv = 1, sh = 1;
      // A press on an axis line through the opposite corner scales by an
      // undefined factor: nothing is applied or recorded.
      if (!CornerScale(*tool, pressCorner, opposite, to, sv, sh)) break;
      TransformRecord record;
      TransformRecordInit(record);
      record.code = 3;
      record.v = opposite[0];
      record.h = opposite[1];
      record.m1 = 0;
      record.m2 = sh;
      record.m3 = sv;
      record.m4 = 0;
      record.element = picked.id;
      record.in3DList = in3D ? 1 : 0;
      EditElementWithUndo(store, record);
      NoteCoordinatesEdited();
      DocumentRefreshMarks().propertiesWindow = true;
      break;
    }
    default:
      break;
  }
  return tb::kNoHandle;
}

bool TSelectTool::WantsSnapMenu() const {
  if (clickedCount <= 0 || !Points()) return false;
  const ToolPoint last = Points()[clickedCount - 1];
  const tb::Point a = ToolViewPoint(*this, last);
  const tb::Point b = currentPoint;
  const double limit = kSnapMenuPixels;
  return std::abs(a.v - b.v) > limit || std::abs(a.h - b.h) > limit;
}

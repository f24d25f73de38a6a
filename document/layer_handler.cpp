/*
 * Keeps the elements of one drawing space in its own 2D list and a shared 3D list, and turns
 * changes to them into redraws. A tool's result goes through BuildElementWithTool to AddElement,
 * which computes its bounds, checks it and puts it in the capture list or in one of the two lists.
 * Redraw requests collect rectangles and boxes in an UpdateArea, which InvalidateArea or
 * InvalidateTwoAreas hands to the document's views. InitForSpace has to run before the store is
 * used, because the constructor only counts the store and leaves its lists unset.
 */
#include "document/layer_handler.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "core/layout.h"
#include "core/limit_plane.h"
#include "core/real_rects.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "document/draw_lists.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/main_document.h"
#include "document/planes_axes_records.h"
#include "geometry/figure_orientation.h"
#include "geometry/polyline_record.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_strings.h"

ORB_FW_DEFINE_CLASS(TLayerHandler, TObject)

namespace {

// Raised by the constructor and lowered by the destructor; copying is deleted, so no store can
// come into being uncounted. It is a plain integer with no locking.
std::int32_t gLiveHandlers = 0;

// 'STR#' 160: names of the built-in plane pairs and axes.
constexpr std::int16_t kSpaceStringsId = 160;
constexpr std::int16_t kWorkingPlanesItem = 1;
constexpr std::int16_t kWorkingAxisItem = 6;
constexpr std::int16_t kFirstPlanesItem = 22;
constexpr std::int16_t kFirstAxisItem = 23;
// Ten survey feet in metres: the storey height under imperial units.
constexpr double kMetricStoreyHeight = 3.0;
constexpr double kImperialStoreyHeight = 3.048006;

std::string ListText(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, kSpaceStringsId, item);
  // Cuts the text to 31 characters, the most a Str31 can hold.
  return text.Str().substr(0, 31);
}

// The depth component of a 3D box for a plane kind: z for spaces 1 and 2,
// y for 3 and 4, x for 5 and 6 (points are stored y, x, z).
int DepthComponent(std::int16_t planeKind) {
  if (planeKind == 3 || planeKind == 4) return 0;
  if (planeKind == 5 || planeKind == 6) return 1;
  return 2;
}

// Holds only the count. The rectangle itself grows in the running bounds outside this struct, so a
// caller resets those before the walk and reads them after it.
struct CountAndBounds {
  std::int32_t count = 0;
};

void AddSelectedToRunningBounds(tb::Handle* element, void* userData) {
  const ElementRecord* e = ElementHeader(*element);
  if (!e) return;
  AddToRunningBounds(ElementBounds(*e));
  ++static_cast<CountAndBounds*>(userData)->count;
}

void AddToArea(tb::Handle* element, void* userData) {
  UpdateAreaAddElement(*static_cast<UpdateArea*>(userData), *element);
}

}  // namespace

// Gives the figures of a polyline record their winding (outer boundaries
// counter-clockwise, holes the other way, an outer boundary first). The
// header stays as it is; a record that is not a sound polyline record is
// left alone.
void OrientPolylineFigures(tb::Handle element) {
  // The size is needed twice: to limit the read, and to check that the rewritten record fits the
  // same block.
  const std::size_t size = std::size_t(tb::GetHandleSize(element));
  PolygonShape shape;
  if (!ReadPolylineRecord(std::span<const std::uint8_t>(tb::Deref(element), size), shape)) return;
  PreparePolylineElement(shape, true);
  const std::vector<std::uint8_t> oriented = WritePolylineRecord(shape);
  // The figures are copied back in place without resizing the handle, so a rewritten record of
  // another length is dropped and the element stays as it was.
  if (oriented.size() != size) return;
  std::memcpy(tb::Deref(element) + kElementRecordSize, oriented.data() + kElementRecordSize,
              size - kElementRecordSize);
}

TLayerHandler::TLayerHandler() { ++gLiveHandlers; }

TLayerHandler::~TLayerHandler() { --gLiveHandlers; }

std::int32_t TLayerHandler::LiveCount() { return gLiveHandlers; }

void TLayerHandler::InitForSpace(TLayOut* spaceLayout, TMainDocument* owner, TToolHandler* tools,
                                 TLayerG* shared3D, std::int16_t spaceNumber) {
  list2D = new TLayerG();
  list2D->Initialize(1);
  lastPicked = tb::kNoHandle;
  selectCopies = true;
  viewBlock.axisData[0] = viewBlock.axisData[1] = 0;
  pageBreaksShown = false;
  viewBlock.depthLimitOn = 0;
  viewBlock.depthBounds[0] = 0.0;
  viewBlock.depthBounds[1] = 4.0;
  feedbackBox = RealBox3D{};
  std::memset(feedbackSegment, 0, sizeof feedbackSegment);

  axes = new TAxisList();
  axes->InsertLast(new TAxis(viewBlock.axisData, viewBlock.axisKind, ListText(kFirstAxisItem)));
  axes->InsertLast(new TAxis(viewBlock.axisData, viewBlock.axisKind, ListText(kWorkingAxisItem)));
  currentAxis = 1;

  // Unit systems 0 to 3 count as metric and all other values as imperial. A value of 2 gives a
  // first pair from 0.0 to 3.0, a value of 5 one from 0.0 to 3.048006.
  const std::int32_t units = CurrentLayOutPreferences().unitSystem;
  const bool metric = units >= 0 && units <= 3;
  planes = new TPlanesList();
  planes->InsertLast(new TPlanes(0.0, metric ? kMetricStoreyHeight : kImperialStoreyHeight,
                                 ListText(kFirstPlanesItem)));
  planes->InsertLast(new TPlanes(0.0, 0.0, ListText(kWorkingPlanesItem)));
  currentPlanes = 1;
  // The plane pointers are borrowed from entry 1 and have to match currentPlanes; SelectPlanes
  // changes all three together.
  firstPlane = planes->At(1)->first;
  secondPlane = planes->At(1)->second;

  printHandler = nullptr;
  layout = spaceLayout;
  document = owner;
  toolHandler = tools;
  list3D = shared3D;
  space = spaceNumber;
  viewBlock.axisKind = spaceNumber <= 2 ? 3 : 1;
}

// ---- Lists ------------------------------------------------------------------

TLayerG* TLayerHandler::CurrentList() const {
  // A store without a document falls back to its 2D list. This choice follows the document's
  // drafting mode, whereas LastSelectedElement and BuildElementWithTool go by the tool handler's
  // drawIn3D flag.
  if (!document || document->IsDrafting2D()) return list2D;
  return list3D;
}

std::int16_t TLayerHandler::CurrentLayer() const {
  const TLayerG* list = CurrentList();
  return list ? list->CurrentLayer() : 0;
}

// Searches the list being drawn in first, and the other one only when nothing was found and the
// caller allows it. A list that is not active is passed over, so the answer can be none even
// though that list holds selected elements.
tb::Handle TLayerHandler::LastSelectedElement(bool currentListOnly) const {
  const bool in3D = toolHandler && toolHandler->drawIn3D;
  TLayerG* first = in3D ? list3D : list2D;
  TLayerG* second = in3D ? list2D : list3D;
  const bool layerOrder = document && document->displayState.layerOrder;
  tb::Handle found;
  if (first && first->active) found = first->FindLastSelectedObject(layerOrder);
  if (!found && !currentListOnly && second && second->active)
    found = second->FindLastSelectedObject(layerOrder);
  return found;
}

// Bounds are computed before the validity check, and a polyline is oriented before it is stored or
// drawn, so the lists and the capture receive finished records. An element without a tool is left
// with the caller, just like an invalid one.
void TLayerHandler::AddElement(tb::Handle element, bool select, bool into3D, bool drawNow) {
  if (!element) return;
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  // No pen is reset here: drawing the new element (drawNow) goes through
  // the drawing windows, each of which sets up its own port and pen.
  tool->ComputeElementBounds(element);
  if (!tool->IsValidElement(element)) return;  // the caller keeps it
  if (tool->IsPolyline() && preparePolylines) OrientPolylineFigures(element);
  tool->SetSelected(element, select ? 1 : 0);
  // A captured element gets its bounds, orientation and selection flag but nothing further: no
  // list entry, no drawing, no sweep update and no undo mark. The into3D and drawNow arguments
  // have no effect here.
  if (capture) {
    capture->InsertLast(&element);
    return;
  }
  TLayerG* list = into3D ? list3D : list2D;
  list->ObjectListAppend(element);
  MarkSweepSectionsDirty();
  if (drawNow) DrawSpaceElements(this, element, true, true, into3D);
  if (drawNow && select) DocumentRefreshMarks().propertiesWindow = true;
  ClearReferencePoints();
  if (undo && undo->enabled) undo->hasRecords = true;
}

fw::TDynamicArray* TLayerHandler::BeginCapture() {
  auto* list = new fw::TDynamicArray();
  list->IDynamicArray(256, sizeof(tb::Handle));
  // Captures do not nest: a second call replaces the pointer to the first list. EndCapture has to
  // come before the caller frees the list, or AddElement would insert into freed memory.
  capture = list;
  return list;
}

void TLayerHandler::Undo() {
  // An undone ungroup leaves no members to give the name back to.
  ungroupedName[0] = 0;
  // The name, list and slot describe one ungrouping and are reset together, even when there is no
  // undo object.
  ungroupedList = nullptr;
  ungroupedFrom = -1;
  if (undo) undo->Undo(this);
}

void TLayerHandler::ClearReferencePoints() {
  if (!layout || layout->referenceCount <= 0 || !layout->referencePoints) return;
  const std::int32_t available =
      tb::GetHandleSize(layout->referencePoints) / std::int32_t(2 * sizeof(double));
  // The count is limited to the pairs the handle really holds. With a count of 5 and a 64-byte
  // handle, 64 / 16 leaves 4 points to read.
  const std::int32_t n = std::min(layout->referenceCount, available);
  const auto* points = reinterpret_cast<const double*>(tb::Deref(layout->referencePoints));
  RealRect box{};
  for (std::int32_t i = 0; i < n; ++i) {
    const double first = points[2 * i];
    const double second = points[2 * i + 1];
    if (i == 0) {
      // The first point starts the box; starting from zeros would stretch it to the origin.
      box = {first, second, first, second};
    } else {
      box.minFirst = std::min(box.minFirst, first);
      box.minSecond = std::min(box.minSecond, second);
      box.maxFirst = std::max(box.maxFirst, first);
      box.maxSecond = std::max(box.maxSecond, second);
    }
  }
  // The count is cleared before the redraw, so that the points are already gone when their box is
  // drawn again.
  layout->referenceCount = 0;
  if (n > 0) RedrawWorldRect(box);
}

// ---- Update areas -----------------------------------------------------------

std::int16_t TLayerHandler::ViewIndex() const { return layout ? layout->currentSpace : space; }

std::int32_t TLayerHandler::BoundsOfSelection(RealRect& out) {
  ResetRunningBounds();
  CountAndBounds counter;
  if (list2D) list2D->ForEachSelectedObject(AddSelectedToRunningBounds, &counter);
  if (list3D) list3D->ForEachSelectedObject(AddSelectedToRunningBounds, &counter);
  // With nothing selected, out is left untouched, so callers have to look at the returned count
  // before using it.
  if (counter.count > 0) out = RunningBounds();
  return counter.count;
}

bool TLayerHandler::PassesDepthRule(tb::Handle element) const {
  if (!viewBlock.depthLimitOn) return true;
  TTool* kind = ToolOfElement(element);
  // The kind answers for the space it serves.
  if (kind && kind->layerHandler == this) return kind->DepthRangeTest(element) != 0;
  // std::min and std::max take references, and these doubles sit at offset 20 of a packed struct,
  // where they may be misaligned; hence the local copies.
  const double bound1 = viewBlock.depthBounds[0];  // copied out of the packed block
  const double bound2 = viewBlock.depthBounds[1];
  const double low = std::min(bound1, bound2);
  const double high = std::max(bound1, bound2);
  const int depth = DepthComponent(ViewIndex());
  RealBox3D box;
  TTool* tool = ToolOfElement(element);
  if (!tool || !tool->GetBounds3D(element, box)) return false;
  // The bounds may be given in either order, and touching counts as inside. With limits 0 and 4, a
  // box from 4 to 6 passes and one from 4.5 to 6 fails.
  return !(box.max[depth] < low || box.min[depth] > high);
}

void TLayerHandler::BoundsOfVisible(RealRect& out) {
  ResetRunningBounds();
  tb::Handle element;
  // The depth limit is not applied to the 2D list; only elements of the 3D list are tested against
  // it.
  if (list2D) {
    list2D->ObjectListBeginIteration();
    while (list2D->ObjectListNextVisible(&element))
      if (const ElementRecord* e = ElementHeader(element)) AddToRunningBounds(ElementBounds(*e));
  }
  if (list3D) {
    list3D->ObjectListBeginIteration();
    while (list3D->ObjectListNextVisible(&element)) {
      const ElementRecord* e = ElementHeader(element);
      // Only elements whose depth range meets the limits count.
      if (!e || !PassesDepthRule(element)) continue;
      AddToRunningBounds(ElementBounds(*e));
    }
  }
  // Unlike BoundsOfSelection, this overwrites out even when no element was visible.
  out = RunningBounds();
}

namespace {

// The 2D rectangle an area redraws in a 2D view of the document.
bool AreaRectFor2D(const UpdateArea& area, const TLayerHandler& handler, RealRect& out) {
  const TMainDocument* doc = handler.document;
  const bool sameView = area.viewIndex == handler.ViewIndex();
  // 3D content matters to a 2D view only in mode 2 or while the other list is shown. Its box is
  // projected through the layout whatever view the area was made for, whereas a 2D rectangle
  // counts only for its own view index.
  const bool show3D = doc && (doc->IsMode2() || doc->displayState.otherListShown);
  bool have = false;
  if (area.has3D && show3D && handler.layout) {
    Coord3 a{{area.box3D.min[0], area.box3D.min[1], area.box3D.min[2]}};
    Coord3 b{{area.box3D.max[0], area.box3D.max[1], area.box3D.max[2]}};
    handler.layout->LayOutBoxToPlaneRect(a, b, out);
    have = true;
  }
  if (area.has2D && sameView) {
    if (have) {
      UnionRealRects(out, area.rect2D, out);
    } else {
      out = area.rect2D;
      have = true;
    }
  }
  return have;
}

bool HasDrawingViews(const TMainDocument* doc) {
  if (!doc) return false;
  for (const DocumentDrawingView* view : doc->documentViews)
    if (view) return true;
  return false;
}

}  // namespace

void TLayerHandler::InvalidateArea(const UpdateArea& area) {
  if (UpdateAreaIsEmpty(area) || !document) return;
  for (DocumentDrawingView* view : document->documentViews) {
    if (!view) continue;
    RealRect rect;
    // The rectangle is worked out for each view, and a 2D view for which the area yields none is
    // not redrawn.
    if (view->Shows2D() && AreaRectFor2D(area, *this, rect)) view->Redraw2D(*this, rect);
    if (view->Shows3D() && area.has3D && area.redraw3DViews) view->Redraw3D(area.box3D);
  }
}

void TLayerHandler::InvalidateTwoAreas(const UpdateArea& first, const UpdateArea& second) {
  if ((UpdateAreaIsEmpty(first) && UpdateAreaIsEmpty(second)) || !document) return;
  for (DocumentDrawingView* view : document->documentViews) {
    if (!view) continue;
    if (view->Shows2D()) {
      RealRect a, b;
      const bool hasA = AreaRectFor2D(first, *this, a);
      const bool hasB = AreaRectFor2D(second, *this, b);
      // Overlapping rectangles are joined so that the shared part is drawn once: 0,0 to 2,2 and
      // 1,1 to 3,3 become 0,0 to 3,3. Separate ones are redrawn singly, which spares the space
      // between them.
      if (hasA && hasB && RealRectsOverlap(a, b)) {
        view->Redraw2D(*this, UnionRealRects(a, b, a));
      } else {
        if (hasA) view->Redraw2D(*this, a);
        if (hasB) view->Redraw2D(*this, b);
      }
    }
    const bool box1 = first.has3D && first.redraw3DViews;
    const bool box2 = second.has3D && second.redraw3DViews;
    if (view->Shows3D() && (box1 || box2)) {
      // In 3D the two boxes are joined whether or not they overlap, so a view gets a single
      // redraw.
      RealBox3D box = box1 ? first.box3D : second.box3D;
      if (box1 && box2) UnionBoxes3D(box, second.box3D, box);
      view->Redraw3D(box);
    }
  }
}

void TLayerHandler::InvalidateUndoArea(const UpdateArea& area) {
  UpdateArea copy;
  UpdateAreaInitForView(copy, ViewIndex());
  // The area held by the undo object is redrawn along with the one passed in, so that both places
  // an edit touched are refreshed. Without an undo object the copy stays as it was initialised.
  if (undo) copy = undo->area;
  if (UpdateAreaIsEmpty(area)) {
    InvalidateArea(copy);
  } else {
    InvalidateTwoAreas(copy, area);
  }
}

void TLayerHandler::InvalidateSelection() {
  // With no view to redraw, walking both lists would be wasted work.
  if (!HasDrawingViews(document)) return;
  UpdateArea area;
  UpdateAreaInitForView(area, ViewIndex());
  if (list2D) list2D->ForEachSelectedObject(AddToArea, &area);
  if (list3D) list3D->ForEachSelectedObject(AddToArea, &area);
  InvalidateArea(area);
}

void TLayerHandler::RedrawPendingAreas() {
  TLayOut* l = document ? document->layout : nullptr;
  if (!l || l->pendingUpdates.empty()) return;
  // The union starts from the first rectangle rather than an empty one, whose zeros would pull in
  // the screen origin. The check above ensures that there is a first one.
  tb::Rect all = l->pendingUpdates.front();
  for (const tb::Rect& r : l->pendingUpdates) {
    all.top = std::min(all.top, r.top);
    all.left = std::min(all.left, r.left);
    all.bottom = std::max(all.bottom, r.bottom);
    all.right = std::max(all.right, r.right);
  }
  // The list is emptied before the redraw, so rectangles added while drawing are kept for the next
  // call.
  l->pendingUpdates.clear();
  const RealPair a = l->LayOutScreenToWorldPoint(tb::Point{all.top, all.left});
  const RealPair b = l->LayOutScreenToWorldPoint(tb::Point{all.bottom, all.right});
  UpdateArea area;
  UpdateAreaInitForView(area, ViewIndex());
  // Screen top-left need not be the smaller world corner, since the axes can run opposite ways, so
  // the two converted corners are sorted for each coordinate.
  UpdateAreaAddRect(area, RealRect{std::min(a.first, b.first), std::min(a.second, b.second),
                                   std::max(a.first, b.first), std::max(a.second, b.second)});
  InvalidateArea(area);
}

// ---- Planes and axes --------------------------------------------------------

void TLayerHandler::SelectPlanes(std::int16_t index) {
  // Indices are 1-based. Choosing the current pair again, or one out of range, changes nothing and
  // does not mark the menu.
  if (index == currentPlanes || !planes || index < 1 || index > planes->GetSize()) return;
  TPlanes* entry = planes->At(index);
  currentPlanes = index;
  firstPlane = entry->first;
  secondPlane = entry->second;
  DocumentRefreshMarks().planesMenu = true;
}

void TLayerHandler::SelectAxis(std::int16_t index) {
  if (index == currentAxis || !axes || index < 1 || index > axes->GetSize()) return;
  const TAxis* entry = axes->At(index);
  currentAxis = index;
  // The axis is copied by value into the view block, which is saved with the store. Later changes
  // to the list entry therefore do not reach it, whereas the planes are borrowed by pointer.
  viewBlock.axisData[0] = entry->data[0];
  viewBlock.axisData[1] = entry->data[1];
  viewBlock.axisKind = entry->kind;
  // The axis line and what the axis projects show in every window.
  if (document) RedrawDrawingWindows(*document);
  DocumentRefreshMarks().planesMenu = true;
}

// ---- Building elements ----------------------------------------------------------

tb::Handle BuildElementWithTool(TLayerHandler& handler, TTool& tool, std::int16_t count,
                                Point2DRecord* points, bool add, bool select, bool drawNow) {
  // The given points replace the tool's own clicked points for the build
  // (none given: the tool's own are used); the tool's own come back after.
  tb::Handle element;
  if (points) {
    // One extra cleared point is allocated, and a negative count is taken as 0, so the block is
    // never empty: a count of 3 allocates 4 points, a count of 0 allocates 1.
    tb::OwnedHandle given(tb::NewHandleClear(std::int32_t(std::max<std::int16_t>(count, 0) + 1) *
                                             std::int32_t(sizeof(ToolPoint))));
    if (!given.get()) tb::Failure(tb::kMemFullErr);
    auto* p = tb::DerefAs<ToolPoint>(given.get());
    for (std::int16_t i = 0; i < count; ++i) p[i] = {points[i].first, points[i].second};
    // The loan is declared after the handle and so is destroyed first: the tool has its own points
    // back before the given ones are freed.
    ToolPointsLoan loan(tool, count, given.get());
    element = tool.BuildResult();
  } else {
    element = tool.BuildResult();
  }
  // The code is read straight after the build, before the calls below can run the tool again.
  const std::int16_t completion = tool.completionCode;
  if (element) tool.ComputeElementBounds(element);
  // AddElement would leave an invalid element with its caller, so one meant for the store is
  // disposed of here. With add false it is not checked and goes back as built.
  if (element && add && !tool.IsValidElement(element)) tool.DisposeElement(&element);
  const bool in3D = handler.toolHandler && handler.toolHandler->drawIn3D;
  bool into3D = in3D;
  if (completion == 3 && element && in3D && !tool.IsLibraryInstance()) {
    tool.ConvertElementTo3D(&element);
    // An element the conversion left 2D (no polyline form, no sweep
    // section, a refused profile) is kept as drawn, in the 2D list of its
    // space.
    // The element now belongs to the kind the conversion made it.
    TTool* made = element ? ToolOfElement(element) : nullptr;
    // Only a kind whose ElementSpace is 2 goes into the 3D list. The tool is looked up again
    // because the conversion may have replaced the element or changed its kind.
    if (element && (!made || made->ElementSpace(element) != 2)) into3D = false;
  }
  if (element && add) handler.AddElement(element, select, into3D, drawNow);
  return element;
}

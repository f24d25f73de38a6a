// Edits of several elements at once and the searches over the spaces.
#include "document/element_edits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "core/layout.h"
#include "core/layout_links.h"
#include "core/stream_stack.h"
#include "document/command_hooks.h"
#include "document/document_commands.h"
#include "document/document_windows.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "geometry/engine_tolerance.h"
#include "geometry/polyline_chainer.h"
#include "platform/failures/failures.h"
#include "platform/framework/window.h"

namespace {

constexpr double kLinkTolerance = 1e-6;

// Lets the element's own tool dispose it, and frees the bare handle when no tool is found. The
// variable is set to none, so a second call on it does nothing, but other copies of the handle are
// not cleared.
void Dispose(tb::Handle& h) {
  if (!h) return;
  if (TTool* tool = ToolOfElement(h))
    tool->DisposeElement(&h);
  else
    tb::DisposeHandle(h);
  h = tb::kNoHandle;
}

// The element's vertices, in order.
std::vector<Point2DRecord> VerticesOf(tb::Handle h) {
  std::vector<Point2DRecord> out;
  const ElementRecord* e = ElementHeader(h);
  if (!e) return out;
  // Vertices are numbered from 1. They are copied out, so the list stays usable after the element
  // is disposed.
  for (std::int32_t i = 1; i <= e->pointCount; ++i) out.push_back(*ElementVertex(h, i));
  return out;
}

// Fewer than two vertices is never an open chain, and neither is a path whose first and last
// vertices coincide.
bool IsOpenChain(const std::vector<Point2DRecord>& v) {
  return v.size() >= 2 && !SameXY(v.front(), v.back());
}

// A new element of the tool's kind through the points (its own build from
// clicked points); the tool's point buffer is left as it was.
tb::Handle BuildFromVertices(TTool& tool, const std::vector<Point2DRecord>& vertices) {
  const std::int32_t n = std::int32_t(vertices.size());
  if (n < 2 || n > kMaxElementVertices) return tb::kNoHandle;
  // The buffer is cleared and one entry longer than the path, so a zero point follows the last
  // vertex. Only the coordinates are copied in, not the vertex flags.
  tb::OwnedHandle points(tb::NewHandleClear(std::int32_t(n + 1) * std::int32_t(sizeof(ToolPoint))));
  tb::FailNIL(points.get());
  auto* p = reinterpret_cast<ToolPoint*>(tb::Deref(points.get()));
  for (std::int32_t i = 0; i < n; ++i)
    p[i] = ToolPoint{vertices[size_t(i)].first, vertices[size_t(i)].second};
  tb::Handle h;
  {
    // The loan ends with this block, before the bounds are computed and before the buffer is
    // freed, so the tool is never left pointing at freed points, even when the build fails.
    ToolPointsLoan loan(tool, static_cast<std::int16_t>(n), points.get());
    h = tool.BuildResult();
  }
  if (h) tool.ComputeElementBounds(h);
  return h;
}

// Compares a length-prefixed name with a plain one. At most 31 stored characters count, so a
// searched name of 32 or more never matches, while an empty one matches an element without a name;
// callers have to rule that out themselves.
bool SameNameIgnoringCase(const std::uint8_t* stored, std::string_view name) {
  const std::size_t length = std::min<std::size_t>(stored[0], 31);
  if (length != name.size()) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (std::tolower(stored[1 + i]) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

// Calls `visit` on every group of the second kind of the six 2D lists until
// it answers true; answers that element.
template <class Visit>
tb::Handle WalkGroupsOfSpaces(TMainDocument& document, Visit visit) {
  for (std::int16_t n = 1; n <= kSpaceCount; ++n) {
    TLayerHandler* space = document.Space(n);
    TLayerG* list = space ? space->list2D : nullptr;
    if (!list) continue;
    // The walk moves the list's own iteration state, so it is saved here and put back before the
    // next list or the return. A caller that is itself walking this list keeps its place.
    const TLayerG::IterationState saved = list->SaveIteration();
    list->ObjectListBeginIteration();
    tb::Handle h;
    tb::Handle found;
    while (list->ObjectListNextGroup2(&h)) {
      if (h && visit(h)) {
        found = h;
        break;
      }
    }
    list->RestoreIteration(saved);
    if (found) return found;
  }
  return tb::kNoHandle;
}

}  // namespace

void LinkElementsIntoPolyline(TMainDocument& document, const tb::Handle* elements,
                              std::int32_t count, std::vector<tb::Handle>& out) {
  // Step 1: the polyline forms; the open ones that can grow are the pieces.
  struct Piece {
    // The converted element is kept after its vertices are moved out, because its kind is needed
    // later to build the chain.
    tb::Handle element;
    std::vector<Point2DRecord> vertices;
  };
  std::vector<Piece> pieces;
  // Disposes the converted pieces on every way out, including the early return and a failure while
  // chaining.
  struct Cleanup {
    std::vector<Piece>& pieces;
    ~Cleanup() {
      for (Piece& p : pieces) Dispose(p.element);
    }
  } cleanup{pieces};
  for (std::int32_t i = 0; i < count; ++i) {
    tb::Handle h = elements[i];
    TTool* tool = h ? ToolOfElement(h) : nullptr;
    if (!tool) continue;
    // The conversion works on the local handle and may replace it or leave none, so the vertices
    // and the tool are both looked up again afterwards.
    tool->ConvertToPolyline(&h);
    std::vector<Point2DRecord> v = VerticesOf(h);
    for (Point2DRecord& p : v) p.flag = 0;
    TTool* converted = h ? ToolOfElement(h) : nullptr;
    // A piece must be of the polyline family, open, and below the vertex limit, since one at the
    // limit has no room to be joined to anything. The rest are disposed at once.
    if (converted && converted->IsPolylineFamily() && IsOpenChain(v) &&
        std::int32_t(v.size()) < kMaxElementVertices) {
      pieces.push_back({h, std::move(v)});
    } else {
      Dispose(h);
    }
  }
  if (pieces.empty()) return;

  // Steps 2 to 4: chain within the link tolerance, each chain cleaned and
  // oriented; the tolerance in force before comes back however the chaining
  // ends. A chain is built by the kind of the piece it began with.
  EngineToleranceScope tolerance(kLinkTolerance);
  std::vector<std::vector<Point2DRecord>> runs;
  runs.reserve(pieces.size());
  // Runs and pieces keep the same order, which is what lets an index in `firsts` pick the piece a
  // chain began with.
  for (Piece& p : pieces) runs.push_back(std::move(p.vertices));
  std::vector<std::size_t> firsts;
  const std::vector<PolygonShape> chains = LinkPiecesIntoPolylines(
      std::move(runs), ToolHandlerRef{document.toolHandler}, kLinkTolerance, &firsts);
  for (std::size_t i = 0; i < chains.size(); ++i) {
    TTool* tool = ToolOfElement(pieces[firsts[i]].element);
    if (!tool) continue;
    // A chain with fewer than 2 vertices or more than the limit gives no element and is left out
    // of the output.
    if (tb::Handle h = BuildFromVertices(*tool, chains[i].vertices)) out.push_back(h);
  }
}

namespace {
// The link element's fields (a memory group record).
constexpr std::int32_t kLinkOperandCountOffset = 136;
constexpr std::int32_t kLinkDisplayStateOffset = 158;
constexpr std::int16_t kLinkOpen = 1;
}  // namespace

// Works in two passes. The first only tests copies and notes list positions, so leaving early
// changes nothing; the second moves the marked originals into a new group within one undo batch,
// and the group is then rebuilt, measured and added.
tb::Handle GroupSelectedElements(TMainDocument& document) {
  TLayerHandler* space = document.currentSpace;
  TToolHandler* tools = document.toolHandler;
  TTool* linkTool = tools ? tools->FindLinkMemberTool() : nullptr;
  TLayerG* list = space ? space->list2D : nullptr;
  if (!list || !linkTool) return tb::kNoHandle;

  // The open paths: a copy of each selected element is turned into its
  // polyline form and asked for its ends.
  std::vector<std::int32_t> marked;
  for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
    const tb::Handle h = list->ElementAt(i);
    const ElementRecord* e = ElementHeader(h);
    TTool* tool = e && e->selected ? ToolOfElement(h) : nullptr;
    if (!tool || !tool->linkable) continue;
    tb::Handle copy = h;
    tool->DuplicateElement(&copy);
    // When no separate copy was made, the handle is still the original, which must not be
    // converted or disposed below.
    if (!copy || copy == h) continue;
    if (TTool* copyTool = ToolOfElement(copy)) copyTool->ConvertToPolyline(&copy);
    const bool open = copy && IsOpenChain(VerticesOf(copy));
    Dispose(copy);
    if (open) marked.push_back(i);
  }
  // This is the last exit before the undo record and the list are touched.
  if (marked.size() < 2) return tb::kNoHandle;

  const std::int32_t n = std::int32_t(marked.size());
  // The group is owned here until it is released below, so a failure in between frees its handle.
  tb::OwnedHandle group(tb::NewHandleClear(linkTool->ElementHandleSize(n)));
  tb::FailNIL(group.get());
  linkTool->InitElementStyle(group.get());
  // The space's undo file: the one its Undo replays.
  TUnDo* undo = space->undo ? space->undo : document.undo;
  if (undo) {
    undo->Begin(space);
    undo->BeginBatch(kStreamWrite);
  }
  // Ends the undo batch on every way out. On success this happens after the new element is added,
  // so the removals and the addition belong to the same batch.
  struct Closer {
    TUnDo* undo;
    ~Closer() {
      if (undo) undo->EndBatch();
    }
  } closer{undo};
  // The area the joined elements and their handles leave, redrawn with the
  // new element.
  UpdateArea area;
  UpdateAreaInitForView(area, space->ViewIndex());
  std::int32_t m = 0;
  for (std::int32_t i : marked) {
    tb::Handle h = list->ElementAt(i);
    UpdateAreaAddElement(area, h);
    list->forwardCursor = i + 1;
    // The element is recorded while it is still in its slot and selected, so the undo record sees
    // it as it was before the edit.
    if (undo) undo->RecordElement(h, false);
    tb::Handle none;
    // The slot is overwritten with none. The positions still waiting in `marked` are used as
    // collected, so entries must not shift during this loop.
    list->ObjectListSetAt(i, &none);
    ElementHeader(h)->selected = 0;
    SetGroupMember(group.get(), ++m, h);
    // The count is raised right after each member is stored, so the header never claims a member
    // that is not there yet.
    ElementHeader(group.get())->pointCount = static_cast<std::int16_t>(m);
  }
  tb::Handle result = group.release();
  // Operands only, open: the forced rebuild chains them into the result.
  SetGroupType(result, kGroupOf2D);
  // The display state and operand count have no named fields here and are copied to their byte
  // offsets. Both must be in place before the rebuild that follows.
  std::memcpy(tb::Deref(result) + kLinkDisplayStateOffset, &kLinkOpen, sizeof kLinkOpen);
  const std::int16_t operands = static_cast<std::int16_t>(m);
  std::memcpy(tb::Deref(result) + kLinkOperandCountOffset, &operands, sizeof operands);
  linkTool->Hook203(result, true);
  // Bounds are taken after the rebuild and before the element is added, so the list and the redraw
  // area get the finished extent.
  linkTool->ComputeElementBounds(result);
  space->AddElement(result, true, false, false);
  UpdateAreaAddElement(area, result);
  space->InvalidateArea(area);
  return result;
}

// Sets the two options from the action: 1 gives on/on, 2 on/off, 3 off/on and 4 off/off. Without
// hooks the options are still stored, but no tool is finished.
void FinishToolWithOptions(TMainDocument& document, std::int16_t action) {
  if (action < 1 || action > 4) return;
  TToolHandler* tools = document.toolHandler;
  DocumentCommandHooks* hooks = GetDocumentCommandHooks();
  if (!tools) return;
  // An open numeric entry is cancelled before the options change, so it cannot overlap with the
  // finishing of the tool.
  if (tools->numericEntryOpen && hooks) hooks->CancelTool(*tools, true);
  tools->finishOptions[0] = (action == 1 || action == 2) ? 1 : 0;
  tools->finishOptions[1] = (action == 1 || action == 3) ? 1 : 0;
  if (hooks) hooks->FinishTool(*tools);
}

tb::Handle FindElementByName(TMainDocument& document, tb::Handle excluded, std::int32_t& position,
                             std::string_view name) {
  // Every group visited is counted, the excluded and the non-matching ones too, and the count runs
  // on across the spaces. With three groups in the first space, a match on the second group of the
  // next space has position 5. The position stays 0 when nothing is found.
  std::int32_t seen = 0;
  position = 0;
  const tb::Handle found = WalkGroupsOfSpaces(document, [&](tb::Handle h) {
    ++seen;
    const ElementRecord* e = ElementHeader(h);
    return h != excluded && e && SameNameIgnoringCase(e->name, name);
  });
  if (found) position = seen;
  return found;
}

tb::Handle FindOtherElementWithName(TMainDocument& document, tb::Handle excluded,
                                    std::string_view name, bool in3D) {
  // The lists to search are gathered first so that one loop serves both cases. Missing spaces and
  // lists are left out, and an empty gathering simply finds nothing.
  std::vector<TLayerG*> lists;
  if (in3D) {
    if (document.currentSpace && document.currentSpace->list3D)
      lists.push_back(document.currentSpace->list3D);
  } else {
    for (std::int16_t n = 1; n <= kSpaceCount; ++n)
      if (TLayerHandler* space = document.Space(n); space && space->list2D)
        lists.push_back(space->list2D);
  }
  for (TLayerG* list : lists) {
    const TLayerG::IterationState saved = list->SaveIteration();
    list->ObjectListBeginIteration();
    tb::Handle h, found;
    while (list->ObjectListNextGroup1(&h)) {
      const ElementRecord* e = ElementHeader(h);
      if (h && h != excluded && e && SameNameIgnoringCase(e->name, name)) {
        found = h;
        break;
      }
    }
    list->RestoreIteration(saved);
    if (found) return found;
  }
  return tb::kNoHandle;
}

void MarkOverlapsOfFlaggedElements(TMainDocument& document) {
  TLayerHandler* space = document.currentSpace;
  if (!space || !space->list2D) return;
  // Both lists lose their old marks, though only the 2D list is marked again below.
  for (TLayerG* list : {space->list2D, space->list3D})
    if (list) list->ClearElementScratch();
  TLayerG& list = *space->list2D;
  // The flagged elements are collected first and marked only after the iteration state is
  // restored, so the marking cannot disturb this walk.
  std::vector<tb::Handle> flagged;
  const TLayerG::IterationState saved = list.SaveIteration();
  list.ObjectListBeginIteration();
  tb::Handle h;
  while (list.ObjectListNextVisible(&h)) {
    const ElementRecord* e = ElementHeader(h);
    if (e && e->attributeFlag) flagged.push_back(h);
  }
  list.RestoreIteration(saved);
  for (tb::Handle f : flagged) list.MarkOverlappingElements(f);
}

// ---- Placing elements ---------------------------------------------------------

namespace {

StandardViewRenderer gStandardViewRenderer = nullptr;

// Applies a move or map to every vertex of the element, its selection put
// back afterwards.
void TransformWhole(tb::Handle& element, TransformRecord& record) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  // The element is selected while the transform runs and its former state is kept. The transform
  // gets the handle's address and may leave none, so the state is put back only if an element
  // remains.
  const std::uint8_t was = tool->SetSelected(element, 1);
  tool->ApplyTransform(&element, record, nullptr, nullptr);
  if (element) tool->SetSelected(element, was);
}

void MoveWhole(tb::Handle& element, double dv, double dh) {
  TransformRecord move;
  TransformRecordInit(move);
  move.code = 1;
  move.v = dv;
  move.h = dh;
  TransformWhole(element, move);
}

// Moves the element so that the centre of its bounds lies on the point.
void CentreElementOn(tb::Handle& element, const RealPair& centre) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  // The move is the wanted centre minus the present one: bounds from 10 to 30 have their centre at
  // 20, so a target of 50 moves the element by 30.
  MoveWhole(element, centre.first - (e->minV + e->maxV) / 2,
            centre.second - (e->minH + e->maxH) / 2);
}

// Answers the first two coordinates of the layout's view centre, or the origin when the document
// has no layout.
RealPair ViewCentreOf(const TMainDocument& document) {
  if (!document.layout) return {0, 0};
  const Coord3 c = document.layout->ViewCentre();
  return {c[0], c[1]};
}

// The closed flag settles the question at once. Otherwise a copy is converted to a polyline and
// its ends compared, so the element itself is not changed. An element that cannot be copied counts
// as open.
bool IsClosedElement(tb::Handle h) {
  const ElementRecord* e = ElementHeader(h);
  TTool* tool = e ? ToolOfElement(h) : nullptr;
  if (!tool) return false;
  if (e->closedSolid) return true;
  tb::Handle copy = h;
  tool->DuplicateElement(&copy);
  if (!copy || copy == h) return false;
  if (TTool* copyTool = ToolOfElement(copy)) copyTool->ConvertToPolyline(&copy);
  const std::vector<Point2DRecord> v = copy ? VerticesOf(copy) : std::vector<Point2DRecord>{};
  Dispose(copy);
  // At least three vertices are required, so two coinciding points do not pass as a closed figure.
  return v.size() >= 3 && SameXY(v.front(), v.back());
}

}  // namespace

void PlaceSubscribedElement(TMainDocument& document, std::int32_t id, tb::Handle newElement,
                            tb::Handle oldElement, std::int16_t spaceNumber) {
  if (!newElement || spaceNumber < 1 || spaceNumber > kSpaceCount) return;
  TLayerHandler* space = document.Space(spaceNumber);
  TTool* tool = ToolOfElement(newElement);
  if (!space || !space->list2D || !tool) return;
  const bool current = space == document.currentSpace;
  if (current) space->DeselectAll(true);

  if (!oldElement) {
    // Centring comes first and may change the handle, so the tool is looked up again before the id
    // is set.
    CentreElementOn(newElement, ViewCentreOf(document));
    if (TTool* placed = ToolOfElement(newElement)) placed->SetSubscriptionId(newElement, id);
    space->AddElement(newElement, false, false, current);
    return;
  }

  TTool* oldTool = ToolOfElement(oldElement);
  if (!oldTool) return;
  RealPair origin, first, second;
  oldTool->GetFrameVectors(oldElement, origin, first, second);
  const double firstLength = std::hypot(first.first, first.second);
  const double secondLength = std::hypot(second.first, second.second);
  // An axis of zero length has no direction and would divide by zero. The turn is then skipped and
  // the new element is only moved to the old origin.
  if (firstLength > 0 && secondLength > 0) {
    // Local (v, h) coordinates of the new element are taken along the old
    // element's second and first axes.
    const RealPair a{first.first / firstLength, first.second / firstLength};
    const RealPair b{second.first / secondLength, second.second / secondLength};
    TransformRecord map;
    TransformRecordInit(map);
    // The axes are scaled to length 1, so the old element passes on its directions and not its
    // size. A first axis of (0, 4) and a second of (3, 0) become (0, 1) and (1, 0), giving m1 to
    // m4 the values 0, 1, 1, 0.
    map.code = 3;
    map.m1 = b.second;
    map.m2 = a.second;
    map.m3 = b.first;
    map.m4 = a.first;
    TransformWhole(newElement, map);
  }
  if (!newElement) return;
  // The new origin is read after the turn, which may have shifted it. An old origin of (100, 50)
  // and a new one of (20, 10) give a move of (80, 40).
  RealPair newOrigin, unusedFirst, unusedSecond;
  ToolOfElement(newElement)->GetFrameVectors(newElement, newOrigin, unusedFirst, unusedSecond);
  MoveWhole(newElement, origin.first - newOrigin.first, origin.second - newOrigin.second);
  if (!newElement) return;
  TTool* placed = ToolOfElement(newElement);
  placed->ComputeElementBounds(newElement);

  UpdateArea area;
  UpdateAreaInitForView(area, space->ViewIndex());
  // Both extents are gathered before the replacement, because the old element is disposed by it
  // and could no longer be measured.
  UpdateAreaAddElement(area, oldElement);
  UpdateAreaAddElement(area, newElement);
  // The id is cleared on the old element before the new one takes it, so the two never carry it
  // together.
  oldTool->SetSubscriptionId(oldElement, 0);
  placed->SetSubscriptionId(newElement, id);
  tb::Handle old = oldElement;
  if (!space->list2D->ObjectListReplaceElement(&old, newElement)) {
    // The old element is not in the space: the new one is added instead.
    space->AddElement(newElement, false, false, false);
  }
  if (current) space->InvalidateArea(area);
}

void ShowElementInItsSpace(TMainDocument& document, tb::Handle element, std::int16_t space) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || space < 1 || space > kSpaceCount) return;
  document.ActivateSpace(space);
  TLayOut* layout = document.layout;
  if (!layout) return;
  // The centre of the window's frame (inset alike on every side) is the
  // view centre: the element's centre goes there.
  Coord3 centre = layout->ViewCentre();
  // Only the first two coordinates are replaced; the third keeps the value of the view as it is
  // after the space was activated.
  centre[0] = (e->minV + e->maxV) / 2;
  centre[1] = (e->minH + e->maxH) / 2;
  layout->SetViewCentre(centre);
  if (layout->view) layout->view->InvalidateVisible();
  RedrawDrawingWindows(document);
}

// Answering the previous renderer lets a caller put it back later. Installing null makes
// `PlaceRenderedView` answer none.
StandardViewRenderer SetStandardViewRenderer(StandardViewRenderer renderer) {
  return std::exchange(gStandardViewRenderer, renderer);
}

tb::Handle PlaceRenderedView(TMainDocument& document) {
  TLayerHandler* space = document.currentSpace;
  TLayOut* layout = document.layout;
  if (!space || !layout || !document.HasActiveDrawingView()) return tb::kNoHandle;
  // Without the 3D display's renderer (a program without it) nothing is
  // placed.
  if (!gStandardViewRenderer) return tb::kNoHandle;
  // The view's world rectangle; around the view centre when the view
  // cannot say.
  RealRect world;
  if (!layout->links || !layout->links->VisibleWorldRect(world)) {
    const RealPair c = ViewCentreOf(document);
    world = {c.first, c.second, c.first, c.second};
  }
  // The renderer gets the corners as minimum first, minimum second, maximum first, maximum second.
  // In the fallback case all four describe one point, a rectangle of zero size.
  const double corners[4] = {world.minFirst, world.minSecond, world.maxFirst, world.maxSecond};
  // The undo record is begun before the renderer runs, so it is ready when the element is added.
  if (document.undo) document.undo->Begin(space);
  tb::Handle element = gStandardViewRenderer(document, space->ViewIndex(), corners);
  if (!element || !ToolOfElement(element)) return tb::kNoHandle;
  // The picture is centred on the rectangle it was rendered for, wherever the renderer put it.
  CentreElementOn(element,
                  {(world.minFirst + world.maxFirst) / 2, (world.minSecond + world.maxSecond) / 2});
  if (!element) return tb::kNoHandle;
  space->AddElement(element, true, false, true);
  return element;
}

tb::Handle BuildGroupFromElementList(TMainDocument& document,
                                     const std::vector<tb::Handle>& elements) {
  if (elements.empty()) return tb::kNoHandle;
  // A single element is handed back itself, neither copied nor wrapped, and needs no link tool.
  if (elements.size() == 1) return elements.front();
  TToolHandler* tools = document.toolHandler;
  TTool* linkTool = tools ? tools->FindLinkMemberTool() : nullptr;
  if (!linkTool) return tb::kNoHandle;
  const std::int32_t n = std::int32_t(elements.size());
  tb::OwnedHandle group(tb::NewHandleClear(linkTool->ElementHandleSize(n)));
  tb::FailNIL(group.get());
  linkTool->InitElementStyle(group.get());
  bool allClosed = true;
  std::int32_t m = 0;
  for (tb::Handle h : elements) {
    // One open member is enough to keep the group from being marked closed.
    if (!IsClosedElement(h)) allClosed = false;
    SetGroupMember(group.get(), ++m, h);
  }
  // The count must be set before the bounds are computed, since it tells how many members the
  // group has.
  ElementHeader(group.get())->pointCount = static_cast<std::int16_t>(m);
  tb::Handle result = group.release();
  linkTool->ComputeElementBounds(result);
  if (allClosed) ElementHeader(result)->closedSolid = 1;
  return result;
}

void ResetViewWindowFrames(TMainDocument& document) {
  DrawingWindowHooks* hooks = GetDrawingWindowHooks();
  for (fw::TWindow* window : document.drawingWindows) {
    if (!window || !window->IsShown()) continue;
    // The frame is reset only when hooks are installed, but every shown window is redrawn either
    // way.
    if (hooks) hooks->PlaceWindow(*window, hooks->AvailableArea(*window));
    window->ForceRedraw();
  }
}

// Tries the sources in a fixed order: the section name, the chosen element, then the document's
// view name. A section name that is set decides alone; if nothing carries it, the answer is none
// and the other two are not tried.
tb::Handle FindSweepSection(TMainDocument& document) {
  const std::string name = document.sweepSectionName.Str();
  if (!name.empty()) {
    // The first element of the 2D lists with that name, as the sweep
    // sections window counts them.
    for (TLayerHandler* space : document.spaces) {
      if (!space || !space->list2D) continue;
      // This pass tests every entry of the list, whatever its kind, while the search after it
      // visits only groups of the second kind.
      for (std::int32_t i = 0; i < space->list2D->ElementCount(); ++i) {
        tb::Handle h;
        space->list2D->ObjectListGetAt(i, &h);
        const ElementRecord* e = h ? ElementHeader(h) : nullptr;
        if (e && SameNameIgnoringCase(e->name, name)) return h;
      }
    }
    // The position is required by the call but not used here.
    std::int32_t position = 0;
    return FindElementByName(document, tb::kNoHandle, position, name);
  }
  if (const tb::Handle chosen = document.sweepSectionElement) {
    for (TLayerHandler* space : document.spaces) {
      std::int32_t index = 0;
      // The remembered handle is only looked up in the lists, and its record is not read, since
      // the element may have been removed after it was chosen.
      if (space && space->list2D && space->list2D->ObjectListIndexOf(chosen, &index)) return chosen;
    }
  }
  // Without a choice, the element that carries the document's view name.
  return FindElementByViewName(document);
}

tb::Handle FindElementByViewName(TMainDocument& document) {
  const std::string name = document.name.Str();
  // An empty name would match the first group without a name, so it is refused before the search.
  if (name.empty()) return tb::kNoHandle;
  std::int32_t position = 0;
  return FindElementByName(document, tb::kNoHandle, position, name);
}

/*
 * Cuts a gap out of a clicked element and leaves the parts outside the gap in its place. CanStart
 * hit-tests the click and chooses the simple or the compound break; both gather crossings with
 * CollectBreakPoints, narrow them with KeepBracketingBreakPoints, add trimmed copies to the layer
 * and hand the original to HoldBroken. The held originals, with their former positions and list
 * counts, form a stack that RemoveLastPoint pops. The first click of a use must open the undo
 * record, because HoldBroken writes into it. ClearCoordinateDisplay ends the use: it posts one
 * undo command, then frees the stack.
 */
#include "editing/break_tool.h"

#include <algorithm>
#include <cmath>

#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/stream_stack.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "platform/framework/application.h"
#include "platform/framework/command.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/sound.h"
#include "tools2d/polyline_tools.h"

ORB_FW_DEFINE_CLASS(TBreakTool, TTool)

namespace {

// The step Undo takes back after a use of the break tool: the breaks are
// made as the user clicks, recorded in the space's undo record; undoing
// restores every broken element and removes the pieces.
class TBreakUseCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TBreakUseCommand)
 public:
  void PerformAction() override {}
  void UndoAction() override {
    if (layerHandler) layerHandler->Undo();
    // The breaks are not made again: no redo.
    SetCanUndo(false);
  }
  void RedoAction() override {}
  // Set by PostUndoStep after construction and not owned here; while it is null, UndoAction
  // restores nothing.
  TLayerHandler* layerHandler = nullptr;
};

}  // namespace

ORB_FW_DEFINE_CLASS(TBreakUseCommand, TCommand)

void RegisterBreakTool() {
  (void)TBreakTool::ClassRecord();
  (void)TBreakUseCommand::ClassRecord();
}

namespace {

// The tolerance scales with the element's bounding box, so large figures get a proportionate one;
// an element without a header falls back to 1e-9.
double PrecisionOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return 1e-9;
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  return PrecisionScaleOfBox(box);
}

// The parameter of a point on the piece under the pick, by its class.
double PieceParameter(const PickRecord& pick, std::int16_t breakClass, const double p[2]) {
  switch (breakClass) {
    case kIntersectSegment: {
      // Projects p onto the line through the piece's two ends, giving 0 at the first end and 1 at
      // the second. For ends (0,0) and (10,0), the point (4,3) gives 40/100 = 0.4. A piece of zero
      // length yields 0 instead of dividing by zero.
      const double a[2] = {pick.geometry[0], pick.geometry[1]};
      const double d[2] = {pick.geometry[2] - a[0], pick.geometry[3] - a[1]};
      const double l2 = d[0] * d[0] + d[1] * d[1];
      return l2 > 0 ? ((p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1]) / l2 : 0;
    }
    case kIntersectEllipticArc:
    case kIntersectClosedEllipse: {
      double angle = 0;
      ArcAngleOfPoint(p, pick.geometry, &angle);
      return angle;
    }
    case kIntersectQuadratic: {
      double t = 0;
      QuadraticParameterOfPoint(p, pick.geometry, &t);
      return t;
    }
    default:
      return 0;
  }
}

double Dist(const double a[2], const double b[2]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// The two ends of an open piece.
void EndsOf(tb::Handle piece, double first[2], double last[2]) {
  // Zeroed first, so that both points are defined even when the piece has no tool to report its
  // ends.
  first[0] = first[1] = last[0] = last[1] = 0;
  if (TTool* t = ToolOfElement(piece)) t->GetEndPoints(piece, first, last);
}

// Frees through the element's own tool when there is one, else as a bare handle. The caller's
// handle is cleared, so a second call on the same variable does nothing; the loops that free whole
// arrays rely on this.
void Dispose(tb::Handle& h) {
  if (!h) return;
  if (TTool* t = ToolOfElement(h)) {
    t->DisposeElement(&h);
  } else {
    tb::DisposeHandle(h);
  }
  h = tb::kNoHandle;
}

}  // namespace

// The result is ordered by closeness to t, not by parameter, and has one entry when no point lies
// on the other side. With parameters 0.2, 0.5, 0.9 and t = 0.6, 0.5 is nearest and lies below t;
// 0.2 is on the same side and is skipped, so 0.5 and 0.9 are kept.
void KeepBracketingBreakPoints(std::vector<BreakPoint>& points, double t) {
  if (points.empty()) return;
  std::size_t first = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (std::fabs(points[i].parameter - t) < std::fabs(points[first].parameter - t)) first = i;
  }
  const std::int16_t side = SignOfReal(t - points[first].parameter);
  // An index equal to the size means that no point on the other side has been found yet.
  std::size_t second = points.size();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (SignOfReal(t - points[i].parameter) == side) continue;
    if (second == points.size() ||
        std::fabs(points[i].parameter - t) < std::fabs(points[second].parameter - t))
      second = i;
  }
  std::vector<BreakPoint> kept{points[first]};
  if (second != points.size()) kept.push_back(points[second]);
  points = kept;
}

void TBreakTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1020;
  minimumPoints = 1;
  completionCode = 3;
  noSnapping = 1;
  redoable = 0;
}

// Asks the tool of each candidate element to intersect it with the geometry held in the pick, so
// that geometry must already describe the piece. Crossings come out in list order, unsorted by
// parameter, and the result is empty when there is no list or the element has no header.
std::vector<BreakPoint> TBreakTool::CollectBreakPoints(tb::Handle element, const PickRecord& pick,
                                                       std::int16_t breakClass) const {
  std::vector<BreakPoint> out;
  TLayerG* list = layerHandler ? layerHandler->list2D : nullptr;
  const ElementRecord* own = ElementHeader(element);
  if (!list || !own) return out;
  const RealRect bounds = ElementBounds(*own);
  const double pickT = PieceParameter(pick, breakClass, pick.pickPoint);
  const ToolPoint a{pick.geometry[0], pick.geometry[1]};
  const ToolPoint b{pick.geometry[2], pick.geometry[3]};
  // Each visited element is asked once; only overlapping bounds are asked.
  for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
    if (out.size() >= std::size_t(kMaxBreakPoints)) break;
    tb::Handle h = list->ElementAt(i);
    const ElementRecord* e = ElementHeader(h);
    // In a compound break the element passed in is a loose piece, not the figure in the list. The
    // test against breaking_ is therefore what keeps the figure's own edges, which coincide with
    // the pieces, from counting as crossings.
    if (!h || h == element || h == breaking_ || !e || !e->selected || e->hidden ||
        !list->LayerIsVisible(e->layer))
      continue;
    const RealRect other = ElementBounds(*e);
    // The comparisons are strict, so boxes that merely touch still go on to the exact
    // intersection.
    if (other.maxFirst < bounds.minFirst || other.minFirst > bounds.maxFirst ||
        other.maxSecond < bounds.minSecond || other.minSecond > bounds.maxSecond)
      continue;
    TTool* tool = ToolOfElement(h);
    if (!tool) continue;
    IntersectionResult found[256];
    // Goes in as the room in found and is read back as the number of crossings.
    std::int16_t count = 256;
    // A fresh copy for each element, so that nothing an intersection call writes into the record
    // reaches the next one.
    PickRecord copy = pick;
    switch (breakClass) {
      case kIntersectSegment:
        tool->IntersectWithSegment(h, a, b, found, count);
        break;
      case kIntersectEllipticArc:
        tool->IntersectWithArc(h, copy, found, count);
        break;
      case kIntersectQuadratic:
        tool->IntersectWithQuadratic(h, copy, found, count);
        break;
      case kIntersectClosedEllipse:
        tool->IntersectWithEllipse(h, copy, found, count);
        break;
      default:
        count = 0;
        break;
    }
    for (std::int16_t k = 0; k < count && out.size() < std::size_t(kMaxBreakPoints); ++k) {
      const double p[2] = {found[k].v, found[k].h};
      BreakPoint bp{p[0], p[1], PieceParameter(pick, breakClass, p)};
      out.push_back(bp);
      if (breakClass == kIntersectClosedEllipse && out.size() < std::size_t(kMaxBreakPoints)) {
        // A crossing beyond the seam still brackets the click.
        BreakPoint wrapped = bp;
        // Angles wrap at 360, so each crossing is also entered one turn away, on the other side of
        // the click. With the click at 10 degrees and crossings at 350 and 90, the copy of 350
        // becomes -10; the bracketing pair is then -10 and 90, where the plain angles would both
        // lie above the click.
        wrapped.parameter += bp.parameter < pickT ? 360 : -360;
        if (bp.parameter != pickT) out.push_back(wrapped);
      }
    }
  }
  return out;
}

void TBreakTool::PostUndoStep() {
  TMainDocument* document = toolHandler ? toolHandler->document : nullptr;
  fw::TApplication* application = fw::GetApplication();
  if (!document || !layerHandler || !application) return;
  auto* command = new TBreakUseCommand();
  command->Configure(commandNumber, document, true, true, nullptr);
  command->layerHandler = layerHandler;
  // Queued, so that it runs after the command that ends the use (a click's
  // tracker or a tool change) and stays the document's last command.
  application->PostCommand(command);
}

// Called once the replacement pieces are in the list, with the count taken before they were added.
// An element that is not in the list is neither recorded nor held.
void TBreakTool::HoldBroken(tb::Handle element, std::int32_t countBefore) {
  TLayerG* list = layerHandler->list2D;
  std::int32_t index = -1;
  if (!list->ObjectListIndexOf(element, &index)) return;
  // Recorded before it leaves the list, so that Undo after the use puts it
  // back and removes its pieces.
  if (TUnDo* undo = layerHandler->undo) {
    undo->BeginBatch(kStreamWrite);
    tb::ScopeExit end([undo] { undo->EndBatch(); });
    // The cursor is set to the element's 1-based position before the element is recorded.
    list->forwardCursor = index + 1;
    undo->RecordElement(element, false);
  }
  // The slot is emptied rather than removed, so later elements keep their indexes and the
  // positions and counts stored for earlier breaks stay valid.
  tb::Handle none;
  list->ObjectListSetAt(index, &none);
  if (breakCount < kMaxBreaks) {
    brokenElement[breakCount] = element;
    formerPosition[breakCount] = index + 1;
    formerCount[breakCount] = countBefore;
    ++breakCount;
  } else if (TTool* t = ToolOfElement(element)) {
    // With the stack full the original is freed, so Backspace cannot bring this break back; the
    // undo record was written before this point.
    t->DisposeElement(&element);
  }
}

// Each return of false comes before anything is added to the list or taken from it, so a refused
// click leaves the layer as it was. An open element yields one trimmed copy for each kept
// crossing, hence a single piece when crossings lie on one side of the click only.
bool TBreakTool::BreakSimpleElement(tb::Point click, tb::Handle element, PickRecord& pick,
                                    std::int16_t breakClass) {
  TLayerG* list = layerHandler->list2D;
  const std::int32_t countBefore = list->ElementCount();
  std::vector<BreakPoint> points = CollectBreakPoints(element, pick, breakClass);
  if (points.empty() || !layout) return false;
  const RealPair w = layout->LayOutScreenToWorldPoint(click);
  const double clickPoint[2] = {w.first, w.second};
  // Measured from the pick point, the same origin CollectBreakPoints used for its wrapped angles,
  // so both agree on which side of the click a crossing lies.
  KeepBracketingBreakPoints(points, PieceParameter(pick, breakClass, pick.pickPoint));
  TTool* tool = ToolOfElement(element);
  if (!tool) return false;
  // A closed curve needs two crossings to bound the arc that is dropped; an open one can be cut at
  // a single crossing.
  if (breakClass == kIntersectClosedEllipse && points.size() < 2) return false;
  UpdateArea area;
  UpdateAreaInitForView(area, layerHandler->ViewIndex());
  UpdateAreaAddElement(area, element);
  gOptionKeyAtMouseDown = 0;
  if (breakClass == kIntersectClosedEllipse) {
    tb::Handle copy = element;
    tool->DuplicateElement(&copy);
    const double two[4] = {points[0].x, points[0].y, points[1].x, points[1].y};
    tool->MoveEndToPoint(&copy, 2, clickPoint, two, false);
    // Success shows as a change of kind: a closed curve that has been cut open belongs to a
    // different tool. If the tool is still the same, the copy is discarded and the click refused.
    if (copy && ToolOfElement(copy) != tool) {
      layerHandler->AddElement(copy, true, false, false);
    } else {
      Dispose(copy);
      return false;
    }
  } else {
    const bool invert = breakClass == kIntersectSegment;
    for (std::size_t k = 0; k < points.size(); ++k) {
      // Each round starts again from the untouched original, because DuplicateElement replaces the
      // handle it is given.
      tb::Handle copy = element;
      tool->DuplicateElement(&copy);
      const double p[2] = {points[k].x, points[k].y};
      tool->MoveEndToPoint(&copy, std::int16_t(k + 1), clickPoint, p, invert);
      if (copy) layerHandler->AddElement(copy, true, false, false);
    }
  }
  HoldBroken(element, countBefore);
  layerHandler->InvalidateArea(area);
  return true;
}

// Explodes a copy of the figure and walks along its pieces from the one under the click, dropping
// uncut pieces until two cuts bound the gap or the chain runs out. The pieces left over become the
// result. A closed figure without crossings is consumed entirely and refused.
bool TBreakTool::BreakCompoundElement(tb::Point click, tb::Handle element, PickRecord& pick) {
  TLayerG* list = layerHandler->list2D;
  TTool* tool = ToolOfElement(element);
  TMainDocument* document = toolHandler ? toolHandler->document : nullptr;
  if (!tool || !layout || !document) return false;
  const std::int32_t countBefore = list->ElementCount();
  const double eps = PrecisionOf(element);
  // The figure itself cuts none of its pieces.
  breaking_ = element;
  // Runs on each return path, so a refused break cannot leave the figure excluded from later
  // collections.
  tb::ScopeExit forget([this] { breaking_ = tb::kNoHandle; });
  UpdateArea area;
  UpdateAreaInitForView(area, layerHandler->ViewIndex());
  std::vector<tb::Handle> pieces;
  {
    // The duplicate is what gets exploded; the original must stay whole because HoldBroken keeps
    // it for Backspace.
    tb::Handle copy = element;
    tool->DuplicateElement(&copy);
    fw::TDynamicArray* made = tool->ExplodeCollecting(&copy);
    if (copy) Dispose(copy);
    if (!made) return false;
    // The array counts from 1. Its handles move into the vector, after which just the array itself
    // is freed.
    for (fw::ArrayIndex i = 1; i <= made->GetSize(); ++i) {
      tb::Handle piece;
      made->AtGet(i, &piece);
      pieces.push_back(piece);
    }
    made->Free();
  }
  // Owns the loose pieces until it is disarmed, so that the early returns below free them. It
  // holds a reference to the vector and must be declared after it, to be destroyed first.
  struct FreeLeft {
    std::vector<tb::Handle>& pieces;
    bool armed = true;
    ~FreeLeft() {
      if (!armed) return;
      for (tb::Handle& h : pieces) Dispose(h);
    }
  } freeLeft{pieces};
  const RealPair w = layout->LayOutScreenToWorldPoint(click);
  double walk[2] = {w.first, w.second};
  // The piece the pick hits, with its geometry in the record.
  auto hitAt = [&](const double at[2], PickRecord& record, std::size_t from) -> std::ptrdiff_t {
    for (std::size_t i = from; i < pieces.size(); ++i) {
      if (!pieces[i]) continue;
      // Works on a copy, so a piece that is missed leaves the caller's record unchanged.
      PickRecord r = record;
      InitPickApertures(r, *layout, at);
      r.hitFlag = 0;
      TTool* t = ToolOfElement(pieces[i]);
      if (t && t->HitTest(pieces[i], r) && r.hitFlag != 0) {
        record = r;
        return std::ptrdiff_t(i);
      }
    }
    return -1;
  };
  PickRecord record = pick;
  // The piece with an end within eps of the walk point that the pick, aimed
  // there, hits. A pick exactly on a piece's end may miss it, so the pick
  // is also aimed a little way inside from that end.
  auto findByEndPoint = [&](const double at[2]) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (!pieces[i]) continue;
      double a[2], b[2];
      EndsOf(pieces[i], a, b);
      const bool nearA = Dist(a, at) <= eps;
      if (!nearA && Dist(b, at) > eps) continue;
      const double* far = nearA ? b : a;
      // One thousandth of the way to the far end: for a piece from (0,0) to (10,0) walked from
      // (0,0), the second aim is (0.01,0).
      const double inside[2] = {at[0] + 1e-3 * (far[0] - at[0]), at[1] + 1e-3 * (far[1] - at[1])};
      for (const double* aim : {at, inside}) {
        PickRecord r = record;
        // The search starts at piece i and could report a later one, so the index is compared;
        // just this piece, whose end matched, is accepted.
        if (hitAt(aim, r, i) == std::ptrdiff_t(i)) {
          record = r;
          return std::ptrdiff_t(i);
        }
      }
    }
    return -1;
  };
  std::ptrdiff_t current = hitAt(walk, record, 0);
  if (current < 0) return false;
  int cuts = 0;
  double cutPoints[2][2] = {};
  bool otherWalked = false, haveOther = false;
  double otherEnd[2] = {0, 0};
  bool firstPiece = true;
  gOptionKeyAtMouseDown = 0;
  while (current >= 0 && cuts < 2) {
    // Held by value and reached again by index below, because push_back may move the vector's
    // storage.
    tb::Handle piece = pieces[std::size_t(current)];
    TTool* pt = ToolOfElement(piece);
    const std::int16_t pieceClass = pt ? pt->IntersectionClass(piece) : kIntersectNone;
    if (pieceClass == kIntersectSegment) {
      // A straight piece: its own two points.
      double a[2], b[2];
      EndsOf(piece, a, b);
      // CollectBreakPoints and PieceParameter read the first four geometry values of a segment as
      // its two ends, so they are filled in here; other classes keep what the hit test stored.
      record.geometry[0] = a[0];
      record.geometry[1] = a[1];
      record.geometry[2] = b[0];
      record.geometry[3] = b[1];
    }
    record.pickPoint[0] = walk[0];
    record.pickPoint[1] = walk[1];
    std::vector<BreakPoint> points = CollectBreakPoints(piece, record, pieceClass);
    UpdateAreaAddElement(area, piece);
    double next[2] = {0, 0};
    if (!points.empty()) {
      KeepBracketingBreakPoints(points, PieceParameter(record, pieceClass, walk));
      const bool invert = pieceClass == kIntersectSegment;
      // If an earlier piece has already been cut once, a single crossing is taken here: the one
      // nearest the walk point, which comes first in the list.
      for (std::size_t k = 0; k < points.size() && cuts < 2; ++k) {
        tb::Handle copy = piece;
        pt->DuplicateElement(&copy);
        const double p[2] = {points[k].x, points[k].y};
        pt->MoveEndToPoint(&copy, std::int16_t(k + 1), walk, p, invert);
        if (copy) pieces.push_back(copy);
        // Matters after a single cut: the walk then goes on from this point to look for the
        // neighbouring piece. A second cut ends the loop and next is not used.
        if (k == 0) {
          next[0] = gLastMovedEnd[0];
          next[1] = gLastMovedEnd[1];
        }
        cutPoints[cuts][0] = p[0];
        cutPoints[cuts][1] = p[1];
        ++cuts;
      }
    } else {
      double a[2], b[2];
      EndsOf(piece, a, b);
      // An uncut piece lies wholly inside the gap and is dropped. The walk leaves by its farther
      // end: entered at (0,0), a piece ending at (10,0) sends the walk to (10,0).
      const bool aFarther = Dist(a, walk) > Dist(b, walk);
      next[0] = aFarther ? a[0] : b[0];
      next[1] = aFarther ? a[1] : b[1];
      // The click lies inside the first piece, so when that piece is uncut the gap also extends
      // the other way; its nearer end is kept for a second walk.
      if (firstPiece) {
        otherEnd[0] = aFarther ? b[0] : a[0];
        otherEnd[1] = aFarther ? b[1] : a[1];
        haveOther = true;
      }
    }
    firstPiece = false;
    // Leaves an empty handle in the slot, which the searches skip and the erase below removes.
    Dispose(pieces[std::size_t(current)]);
    walk[0] = next[0];
    walk[1] = next[1];
    current = -1;
    if (cuts >= 2) break;
    current = findByEndPoint(walk);
    // The first direction is exhausted, either by a cut or at an open end, so the walk restarts
    // once from the first piece's other end.
    if (current < 0 && haveOther && !otherWalked) {
      otherWalked = true;
      walk[0] = otherEnd[0];
      walk[1] = otherEnd[1];
      current = findByEndPoint(walk);
    }
  }
  pieces.erase(std::remove(pieces.begin(), pieces.end(), tb::kNoHandle), pieces.end());
  // Both cuts can fall on one point when a closed figure is crossed just once and is reached from
  // both directions. That bounds no gap, so the click is refused.
  if (cuts == 2 && Dist(cutPoints[0], cutPoints[1]) <= eps) return false;
  if (pieces.empty()) return false;
  // No return of false follows, so the pieces can now pass to the layer or to the group.
  freeLeft.armed = false;
  HoldBroken(element, countBefore);
  // Several pieces become one plain group of them, its bounds theirs.
  tb::Handle result = pieces[0];
  if (pieces.size() > 1) {
    result = toolHandler->NewGroupElement(std::int32_t(pieces.size()));
    SetGroupType(result, kGroupOf2D);
    std::int32_t m = 0;
    for (tb::Handle h : pieces) SetGroupMember(result, ++m, h);
    ElementHeader(result)->pointCount = std::int16_t(m);
    // Bounds are computed from the members, so this has to follow the loop that sets them.
    if (TTool* groups = ToolOfElement(result)) groups->ComputeElementBounds(result);
  }
  if (result) {
    layerHandler->AddElement(result, true, false, false);
    UpdateAreaAddElement(area, result);
  }
  layerHandler->InvalidateArea(area);
  return true;
}

bool TBreakTool::CanStart(tb::Point viewPoint) {
  TTool::CanStart(viewPoint);
  if (!layerHandler || !layerHandler->list2D) return false;
  PickRecord pick;
  ClearPickRecord(pick);
  // A count of 0 marks the first click of a use: originals still held are freed and a new undo
  // record is opened. Later clicks add to that record.
  if (clickedCount == 0) {
    for (std::int16_t k = 0; k < breakCount; ++k) Dispose(brokenElement[k]);
    breakCount = 0;
    if (layerHandler->undo) layerHandler->undo->Begin(layerHandler);
  }
  tb::Handle element = layerHandler->HitTest(viewPoint, pick, false, false, true);
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  const std::int16_t breakClass = tool ? tool->IntersectionClass(element) : kIntersectNone;
  bool done = false;
  if (breakClass == kIntersectStraightEdged) {
    done = BreakCompoundElement(viewPoint, element, pick);
  } else if (breakClass != kIntersectNone) {
    done = BreakSimpleElement(viewPoint, element, pick, breakClass);
  }
  if (!done) {
    tb::SysBeep(kBreakAlertTicks);
    return false;
  }
  if (layout && layout->view) {
    if (auto* view = dynamic_cast<fw::TView*>(layout->view)) {
      if (fw::TWindow* window = view->GetWindow()) window->Changed(0, this);
    }
  }
  return true;
}

// Breaks come back in reverse order, which the stored counts depend on: everything from
// formerCount onward belongs to the last break. In a list of 5 whose second element was broken
// into two pieces, slots 5 and 6 are emptied and slot 1 gets the original back.
void TBreakTool::RemoveLastPoint() {
  if (breakCount > 0 && clickedCount > 0 && layerHandler && layerHandler->list2D) {
    TLayerG* list = layerHandler->list2D;
    const std::int16_t k = --breakCount;
    UpdateArea area;
    UpdateAreaInitForView(area, layerHandler->ViewIndex());
    for (std::int32_t i = formerCount[k]; i < list->ElementCount(); ++i) {
      tb::Handle h = list->ElementAt(i);
      if (!h) continue;
      UpdateAreaAddElement(area, h);
      tb::Handle none;
      // Emptied before the piece is freed, so the list does not hold a dead handle.
      list->ObjectListSetAt(i, &none);
      Dispose(h);
    }
    tb::Handle back = brokenElement[k];
    // The element is going back into the list; clearing the stack entry keeps the later clean-up
    // loops from freeing it.
    brokenElement[k] = tb::kNoHandle;
    list->ObjectListSetAt(formerPosition[k] - 1, &back);
    UpdateAreaAddElement(area, back);
    layerHandler->InvalidateArea(area);
  }
  TTool::RemoveLastPoint();
}

void TBreakTool::Finish() {
  // The breaks are made already. No action command is posted: starting one
  // would begin a new undo record and lose the use's.
}

void TBreakTool::ClearCoordinateDisplay() {
  TTool::ClearCoordinateDisplay();
  // The use ends: its breaks become one step that Undo takes back. While
  // the use lasts, Undo and Backspace take back one click's break.
  if (breakCount > 0) PostUndoStep();
  // The originals can go now: the undo command works through the layer handler's record, written
  // in HoldBroken, not through these handles. The command must be posted first, since its
  // condition reads breakCount.
  for (std::int16_t k = 0; k < breakCount; ++k) Dispose(brokenElement[k]);
  breakCount = 0;
  clickedCount = 0;
}

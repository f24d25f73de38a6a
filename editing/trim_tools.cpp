/*
 * Turns clicks on segments of 2D elements into a trim, an extension, a chamfer or a fillet. Each
 * press is hit-tested and checked by the class's own acceptance rule, then stored in parallel
 * arrays indexed by pick. The build step records the picks for undo, intersects each earlier
 * pick's piece with the last one and moves the element ends to the meeting point. Two picks on one
 * element take a separate path that edits a copy. The corner routines need both ends already cut
 * at the shared corner point, because they find those ends by comparing coordinates.
 */
#include "editing/trim_tools.h"

#include <algorithm>
#include <cmath>

#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "core/stream_stack.h"
#include "document/command_hooks.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/tool_option_dialogs.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "document/vrel_command.h"
#include "geometry/conic_helpers.h"
#include "geometry/curve_intersections.h"
#include "platform/events/events.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/sound.h"
#include "tools/tool_flags.h"
#include "tools/tool_protocol.h"
#include "tools2d/free_oval_arc_tool.h"
#include "tools2d/poly_morph.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/rectangle_tools.h"
#include "tools2d/round_rect.h"
#include "tools2d/spline_tool.h"
#include "tools2d/three_point_arc.h"

ORB_FW_DEFINE_CLASS(TProcesTrim, TTool)
ORB_FW_DEFINE_CLASS(TProcesChamferTrim, TProcesTrim)
ORB_FW_DEFINE_CLASS(TProcesExtend, TProcesTrim)
ORB_FW_DEFINE_CLASS(TProcesRoundedTrim, TProcesChamferTrim)

void RegisterTrimTools() {
  (void)TProcesTrim::ClassRecord();
  (void)TProcesChamferTrim::ClassRecord();
  (void)TProcesExtend::ClassRecord();
  (void)TProcesRoundedTrim::ClassRecord();
}

namespace {

// Tool ids that BuildWithCommand looks up to create the joining arc of a fillet and the joining
// line of a chamfer.
constexpr std::int16_t kThreePointArcCommand = 1870;
constexpr std::int16_t kLineCommand = 1850;

// ---- Small vector helpers -------------------------------------------------------------

struct V2 {
  // By the order PickPoint uses, x holds the vertical coordinate and y the horizontal one. The
  // same order runs through the pieces, the vertices and the precision box, so the two must not be
  // swapped in one place alone.
  double x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(double s, V2 a) { return {s * a.x, s * a.y}; }
double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double Len(V2 a) { return std::hypot(a.x, a.y); }
// A zero vector comes back unchanged, so nothing is divided by zero; callers then get an offset of
// zero length instead of NaN.
V2 Unit(V2 a) {
  const double l = Len(a);
  return l > 0 ? V2{a.x / l, a.y / l} : a;
}
V2 Of(const double p[2]) { return {p[0], p[1]}; }
RealPoint Rp(V2 a) { return {a.x, a.y}; }
V2 Of(const RealPoint& p) { return {p.x, p.y}; }
RealPair Pair(V2 a) { return {a.x, a.y}; }
V2 Of(const RealPair& p) { return {p.first, p.second}; }

// The tolerance follows the element's bounding box, so it fits both tiny and very large drawings.
// An element without a header gets a small fixed value.
double PrecisionOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return 1e-9;
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  return PrecisionScaleOfBox(box);
}

// The direction of the element at its end on the point, as its kind
// answers it.
V2 DirectionAt(tb::Handle element, V2 point) {
  double out[2] = {0, 0};
  const double p[2] = {point.x, point.y};
  if (TTool* t = ToolOfElement(element)) t->EndDirectionAt(element, p, out);
  return Of(out);
}

// The vertex is found by its old coordinates, so "from" must still be the element's present end
// when this is called.
void MoveVertexAt(tb::Handle element, V2 from, V2 to) {
  const double a[2] = {from.x, from.y}, b[2] = {to.x, to.y};
  if (TTool* t = ToolOfElement(element)) t->ReplaceMatchingVertex(element, a, b);
}

// The length of the straight part of the element from its end on the point
// to the next vertex: how far a cut from that end may reach.
double KeptLengthAt(tb::Handle element, V2 point) {
  const std::int16_t n = ElementHeader(element) ? ElementHeader(element)->pointCount : 0;
  if (n < 2) return 0;
  const Point2DRecord* first = ElementVertex(element, 1);
  const Point2DRecord* last = ElementVertex(element, n);
  double best = 0;
  // The comparison is exact, with no tolerance. The caller must pass the very doubles the end was
  // moved to, not a recomputed point.
  if (first->first == point.x && first->second == point.y) {
    const Point2DRecord* next = ElementVertex(element, 2);
    best = std::max(best, std::hypot(next->first - point.x, next->second - point.y));
  }
  // Both ends are tested because a path may start and finish on the same point; the longer of the
  // two straight parts then counts.
  if (last->first == point.x && last->second == point.y) {
    const Point2DRecord* before = ElementVertex(element, n - 1);
    best = std::max(best, std::hypot(before->first - point.x, before->second - point.y));
  }
  return best;
}

// The meeting point of two pieces nearest the seed; the seed becomes it.
bool MeetingPoint(std::int32_t kindA, const TProcesTrim::Piece& a, std::int32_t kindB,
                  const TProcesTrim::Piece& b, RealPoint& seed) {
  auto P = [](const TProcesTrim::Piece& piece, int k) {
    return RealPoint{piece.p[k][0], piece.p[k][1]};
  };
  // Two lines cross once at most, so the seed has no say here; with curves it selects among
  // several crossings.
  if (kindA == kPieceStraight && kindB == kPieceStraight) {
    RealPoint out;
    if (!IntersectLinesToList(P(a, 0), P(a, 1), P(b, 0), P(b, 1), out)) return false;
    seed = out;
    return true;
  }
  if (kindA == kPieceStraight && kindB == kPieceEllipse) {
    RealPoint p1 = P(a, 0), p2 = P(a, 1);
    return IntersectEllipseWithLine(P(b, 0), P(b, 1), P(b, 2), p1, p2, seed);
  }
  if (kindA == kPieceEllipse && kindB == kPieceStraight) {
    RealPoint p1 = P(b, 0), p2 = P(b, 1);
    return IntersectEllipseWithLine(P(a, 0), P(a, 1), P(a, 2), p1, p2, seed);
  }
  if (kindA == kPieceStraight && kindB == kPieceSpline)
    return IntersectLineWithQuadratic(P(a, 0), P(a, 1), P(b, 0), P(b, 1), P(b, 2), seed);
  if (kindA == kPieceSpline && kindB == kPieceStraight)
    return IntersectLineWithQuadratic(P(b, 0), P(b, 1), P(a, 0), P(a, 1), P(a, 2), seed);
  if (kindA == kPieceSpline && kindB == kPieceSpline) {
    // Two spans meet at their true crossing; a straight span is retried
    // with the curves exchanged, as the kernel asks.
    const RealPoint start = seed;
    if (IntersectQuadratics(P(a, 0), P(a, 1), P(a, 2), P(b, 0), P(b, 1), P(b, 2), seed))
      return true;
    // The failed first attempt may have moved the seed, so the second one starts again from the
    // caller's point.
    seed = start;
    return IntersectQuadratics(P(b, 0), P(b, 1), P(b, 2), P(a, 0), P(a, 1), P(a, 2), seed);
  }
  if (kindA == kPieceEllipse && kindB == kPieceSpline) {
    RealPoint q0 = P(b, 0), q1 = P(b, 1), q2 = P(b, 2);
    return IntersectEllipseWithQuadratic(P(a, 0), P(a, 1), P(a, 2), q0, q1, q2, seed);
  }
  if (kindA == kPieceSpline && kindB == kPieceEllipse) {
    RealPoint q0 = P(a, 0), q1 = P(a, 1), q2 = P(a, 2);
    return IntersectEllipseWithQuadratic(P(b, 0), P(b, 1), P(b, 2), q0, q1, q2, seed);
  }
  if (kindA == kPieceEllipse && kindB == kPieceEllipse)
    return IntersectEllipses(P(a, 0), P(a, 1), P(a, 2), P(b, 0), P(b, 1), P(b, 2), seed);
  return false;
}

// ---- The iterative fillet centre ----------------------------------------------------------

struct EllipsePiece {
  // The centre, then the two half-axes as vectors from that centre, not as points in the drawing.
  V2 c, a, b;
};
EllipsePiece EllipseOf(const TProcesTrim::Piece& piece) {
  return {Of(piece.p[0]), Of(piece.p[1]), Of(piece.p[2])};
}

V2 NearestOnEllipse(const EllipsePiece& e, V2 point) {
  RealPair p = Pair(point);
  NearestPointOnEllipse(Pair(e.c), Pair(e.a), Pair(e.b), p);
  return Of(p);
}
V2 FootOnLine(V2 l1, V2 l2, V2 point) {
  RealPair p = Pair(point);
  PerpendicularFoot(Pair(l1), Pair(l2), p);
  return Of(p);
}
// Keeps the side of the curve that the guess is on: the result lies on the ray from the nearest
// point through the guess, r away. A guess exactly on the curve has no side, and the nearest point
// itself comes back.
V2 PushFrom(V2 nearest, V2 point, double r) { return nearest + r * Unit(point - nearest); }

// Moves G until it lies at distance r from both curves; answers the last
// gap between the two pushed points.
template <class Push1, class Push2>
double SolveFilletCentre(Push1 push1, Push2 push2, double eps, V2& g) {
  // Stopping at a tenth of the tolerance leaves a margin below the caller's own test, gap < eps.
  const double tau = eps / 10;
  double gap = 0;
  for (int round = 0; round < 1000; ++round) {
    const V2 g1 = push1(g), g2 = push2(g);
    gap = Len(g1 - g2);
    const V2 next = 0.5 * (g1 + g2);
    const double step = Len(next - g);
    g = next;
    // A small step with a wide gap means the guess has stalled between curves that allow no such
    // centre. The loop ends then too, and the returned gap lets the caller refuse the result.
    if (gap <= tau || step <= tau) break;
  }
  return gap;
}

// Answers false for a circle, whose two half-axes have equal length within eps. Circles get an
// exact offset construction, while true ellipses need the iteration, since the curve at a fixed
// distance from an ellipse is not an ellipse.
bool PieceIsEllipse(const TProcesTrim::Piece& piece, double eps) {
  const double la = std::hypot(piece.p[1][0], piece.p[1][1]);
  const double lb = std::hypot(piece.p[2][0], piece.p[2][1]);
  return std::fabs(la - lb) > eps;
}

}  // namespace

// ---- Kind tests ---------------------------------------------------------------------------

bool IsPolylinePath(const TTool& tool) {
  return dynamic_cast<const TMyPolyLine*>(&tool) != nullptr;
}

// The kinds whose ends can be moved: CutPickAtPoint leaves a pick alone unless this test held when
// it was made.
bool IsOpenFigureKind(const TTool& tool) {
  return IsPolylinePath(tool) || tool.IsPolyMorph() ||
         dynamic_cast<const T3PtsArcTool*>(&tool) != nullptr ||
         dynamic_cast<const TFreeOvalArcTool*>(&tool) != nullptr;
}

// Wider than the name suggests: straight polylines pass as well, through the open figure test.
bool IsCurvedKind(const TTool& tool) { return IsOpenFigureKind(tool) || tool.IsSpline(); }

bool IsBoxShape(const TTool& tool) {
  return dynamic_cast<const TRectangle1Tool*>(&tool) != nullptr || tool.kind == 51;
}

namespace {
bool IsThreePointArcKind(const TTool& tool) {
  return dynamic_cast<const T3PtsArcTool*>(&tool) != nullptr;
}
bool IsFreeOvalArcKind(const TTool& tool) {
  return dynamic_cast<const TFreeOvalArcTool*>(&tool) != nullptr;
}
bool IsArcKind(const TTool& tool) { return IsThreePointArcKind(tool) || IsFreeOvalArcKind(tool); }
std::int16_t PointCountOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  return e ? e->pointCount : 0;
}
// Segment i runs from vertex i to vertex i + 1, so n vertices give segments 1 to n - 1. With 5
// vertices the end segments are 1 and 4.
bool OnEndSegment(tb::Handle element, std::int16_t segment) {
  return segment == 1 || segment == PointCountOf(element) - 1;
}
}  // namespace

// Handles two cases: neighbouring segments, whose shared vertex is flagged as the corner, and the
// first with the last segment, whose free ends are first brought together. Any other pair answers
// false with no vertex changed. The order of a and b matters for an extension, where a is the
// segment picked first.
bool MarkCornerBetweenSegments(tb::Handle element, std::int16_t a, std::int16_t b,
                               std::uint32_t variant) {
  const std::int16_t n = PointCountOf(element);
  const std::int16_t low = std::min(a, b), high = std::max(a, b);
  if (low == high || low < 1 || high > n - 1) return false;
  // Segments low and low + 1 share vertex high: segments 2 and 3 meet at vertex 3. This test comes
  // before the one for the two end segments, so in a path of 3 vertices the middle vertex is the
  // corner and the ends stay put.
  if (high == low + 1) {
    for (std::int16_t i = 1; i <= n; ++i) ElementVertex(element, i)->flag = i == high ? 1 : 0;
    return true;
  }
  if (low == 1 && high == n - 1) {
    auto at = [&](std::int16_t i) {
      return RealPoint{ElementVertex(element, i)->first, ElementVertex(element, i)->second};
    };
    RealPoint x;
    // Parallel end segments have no crossing. The test comes before any vertex is written, so the
    // element is still whole on failure.
    if (!IntersectLinesToList(at(1), at(2), at(n), at(n - 1), x)) return false;
    // An extension moves just the end of the segment picked first: vertex 1 if a is 1, otherwise
    // vertex n. The other variants move both ends to the crossing, which closes the path.
    if (!(variant == kExtendVariant && a != 1)) {
      ElementVertex(element, 1)->first = x.x;
      ElementVertex(element, 1)->second = x.y;
    }
    if (!(variant == kExtendVariant && a == 1)) {
      ElementVertex(element, n)->first = x.x;
      ElementVertex(element, n)->second = x.y;
    }
    // After closing, the corner is stored twice, as the first and the last vertex, so both carry
    // the flag.
    for (std::int16_t i = 1; i <= n; ++i) ElementVertex(element, i)->flag = (i == 1 || i == n);
    return true;
  }
  return false;
}

// ---- TProcesTrim ----------------------------------------------------------------------------

TProcesTrim::TProcesTrim() {
  // A finished edit can be undone but not redone.
  redoable = 0;
}

void TProcesTrim::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 3;
  noSnapping = 1;
  toolMode = 1;
  variant = kTrimVariant;
  redoable = 0;
}

// Picks are counted from 1 here and in CutPickAtPoint, while the pick arrays start at 0.
void TProcesTrim::PickPoint(std::int16_t i, double out[2]) const {
  const ToolPoint p = Points()[i - 1];
  out[0] = p.v;
  out[1] = p.h;
}

// The number of clicks made so far is the array index for this press. The pick's data is stored
// after the last test has passed, so a refused press leaves the earlier picks usable and the same
// index is tried again.
bool TProcesTrim::CanStart(tb::Point viewPoint) {
  TTool::CanStart(viewPoint);
  // The Option key of this press decides whether cut-off pieces stay.
  gOptionKeyAtMouseDown = gOptionKeyFlag;
  PickRecord record;
  ClearPickRecord(record);
  const std::int16_t picks = clickedCount;
  if (picks >= kMaxPicks || !layerHandler) {
    tb::SysBeep(1);
    return false;
  }
  // Handles left from the last edit may belong to elements since disposed, so the slots are
  // emptied before a new series begins.
  if (picks == 0) {
    layerHandler->DeselectAll(false);
    for (std::int16_t i = 0; i < kMaxPicks; ++i) {
      pickedElement[i] = tb::kNoHandle;
      pickedTop[i] = tb::kNoHandle;
      pickedPiece[i] = Piece{};
      pickedSegment[i] = 0;
      pickedSlot[i] = -1;
      openFlag[i] = 0;
      pieceKind[i] = 0;
    }
    cornerPoint[0] = cornerPoint[1] = 0;
    settingsAsked = 0;
  }
  tb::Handle hit = layerHandler->HitTest(viewPoint, record, true, false, false);
  if (hit && record.containingGroup != 0) {
    // Members of groups are extended only, and only as elements to extend.
    const bool extendsIt = variant == kExtendVariant && (picks == 0 || ShiftKeyFlag);
    if (!extendsIt) hit = tb::kNoHandle;
  }
  if (!hit || record.hitFlag == 0 || !AcceptsPick(hit, record)) {
    tb::SysBeep(1);
    return false;
  }
  TTool* kindTool = ToolOfElement(hit);
  pickedElement[picks] = hit;
  // For a member of a group this is the outermost group; for a plain element it is the element
  // itself. Undo and redraw work on this handle, the cutting on pickedElement.
  pickedTop[picks] = layerHandler->hitTop ? layerHandler->hitTop : hit;
  pickedSlot[picks] = layerHandler->hitSlot;
  pickedSegment[picks] = record.hitIndex;
  // The six numbers are kept as they were at the press. The intersections later use this copy, so
  // cutting one pick does not alter the line or curve the next one is measured against.
  for (int k = 0; k < 3; ++k) {
    pickedPiece[picks].p[k][0] = record.geometry[2 * k];
    pickedPiece[picks].p[k][1] = record.geometry[2 * k + 1];
  }
  pieceKind[picks] = record.hitFlag;
  openFlag[picks] = kindTool && IsOpenFigureKind(*kindTool) ? 1 : 0;
  return true;
}

// The same segment cannot be picked twice, but two segments of one element can. A polyline must be
// hit on its first or last segment, since the cut moves an end. Splines pass the first kind test
// and are turned away by the last.
bool TProcesTrim::AcceptsPick(tb::Handle element, const PickRecord& record) {
  for (std::int16_t i = 0; i < clickedCount && i < kMaxPicks; ++i) {
    if (pickedElement[i] == element && pickedSegment[i] == record.hitIndex) return false;
  }
  TTool* tool = ToolOfElement(element);
  if (!tool || !IsCurvedKind(*tool)) return false;
  if (IsPolylinePath(*tool)) return OnEndSegment(element, record.hitIndex);
  return IsOpenFigureKind(*tool);
}

// Takes a pick number from 1 and does nothing for a pick whose kind has no free ends, such as a
// box used as the boundary. The reference into the array is deliberate: MoveEndToPoint may replace
// or clear the handle, and the array then holds the new value.
void TProcesTrim::CutPickAtPoint(std::int16_t i, const double point[2]) {
  if (i < 1 || i > kMaxPicks || !openFlag[i - 1]) return;
  tb::Handle& element = pickedElement[i - 1];
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  double click[2];
  PickPoint(i, click);
  const bool invert = IsArcKind(*tool);
  // Kept because the call below can clear the handle, and the other slots are compared with the
  // old value.
  const tb::Handle before = element;
  tool->MoveEndToPoint(&element, pickedSegment[i - 1], click, point, invert);
  if (!element) {
    // The element became too short and left the drawing: later picks on it
    // must not reach it.
    for (std::int16_t k = 0; k < kMaxPicks; ++k) {
      if (pickedElement[k] == before) pickedElement[k] = tb::kNoHandle;
    }
  }
}

// The points of an arc are its two ends followed by a point between them; a line takes just its
// two ends. If the tool for the command is not found, nothing is built.
void TProcesTrim::BuildWithCommand(std::int16_t command, std::int16_t count,
                                   const double (*points)[2]) {
  if (!toolHandler || !layerHandler) return;
  TTool* tool = toolHandler->FindToolById(command);
  if (!tool) return;
  Point2DRecord p[3] = {};
  for (std::int16_t k = 0; k < count && k < 3; ++k) p[k] = {points[k][0], points[k][1], 0};
  BuildElementWithTool(*layerHandler, *tool, count, p, true, true, true);
}

void TProcesTrim::ConvertMarkedCorner(tb::Handle* element) {
  if (!element || !*element || !toolHandler) return;
  auto* morph = dynamic_cast<TPolyMorfa*>(toolHandler->FindToolById(kPolyMorphCommand));
  TTool* own = ToolOfElement(*element);
  if (!morph || !own) return;
  // Only a closed outline (or a curved polygon) takes the corner; an open
  // path keeps its geometry with only its flag changed.
  if (!own->IsPolyMorph() && (own->IsOpenPath(*element) || PolylineFigureCount(*element) != 1))
    return;
  // The mode tells SetPolyMorphCorners how to read the two numbers: 1 is a radius, 2 an angle and
  // a distance, 3 two distances, 4 an angle and the length of the chamfer itself.
  std::int16_t mode = 0;
  double first = 0, second = 0;
  if (variant == kFilletVariant) {
    mode = 1, first = FilletRadius();
  } else {
    const ToolSettingsBlock& s = *toolHandler;
    switch (s.chamferKind) {
      case 1:
        mode = 2, first = s.chamferAngle, second = s.chamferDistances[0];
        break;
      case 2:
        mode = 3, first = s.chamferDistances[0], second = s.chamferDistances[1];
        break;
      case 3:
        mode = 4, first = s.chamferAngle, second = s.chamferDistances[2];
        break;
      default:
        return;
    }
  }
  // A measure of zero cannot shape a corner, so mode 0 is passed instead. A fillet has no second
  // number, hence the exception for mode 1.
  if (first == 0 || (mode != 1 && second == 0)) mode = 0;
  SetPolyMorphCorners(*element, mode, first, second, *morph);
  if (TTool* now = ToolOfElement(*element)) now->ComputeElementBounds(*element);
}

// Makes a corner between two segments of one element, such as two neighbouring sides of a
// rectangle. Undo must already have recorded the element, since a successful edit disposes the
// original.
void TProcesTrim::OneElementCorner(UpdateArea& area) {
  TLayerG* list = layerHandler->list2D;
  tb::Handle original = pickedElement[0];
  std::int32_t index = -1;
  if (!list || !list->ObjectListIndexOf(original, pickedSlot[0], &index)) return;
  TTool* tool = ToolOfElement(original);
  if (!tool) return;
  tb::Handle none;
  // The list slot is emptied rather than removed, so the index stays valid for putting the
  // original back.
  list->ObjectListSetAt(index, &none);
  // The work copy takes the edit; the original goes back untouched when the
  // corner cannot be made.
  tb::Handle work = original;
  tool->DuplicateElement(&work);
  // Boxes and regular polygons have no vertex list of the form that MarkCornerBetweenSegments
  // flags, so the copy becomes a polyline first.
  if (!tool->IsPolyMorph() && !IsPolylinePath(*tool)) tool->ConvertToPolyline(&work);
  if (!work || !MarkCornerBetweenSegments(work, pickedSegment[0], pickedSegment[1], variant)) {
    if (work) {
      if (TTool* t = ToolOfElement(work)) t->DisposeElement(&work);
    }
    tb::SysBeep(kCornerAlertTicks);
    list->ObjectListSetAt(index, &original);
    layerHandler->InvalidateArea(area);
    return;
  }
  tool->DisposeElement(&original);
  // Both slots held the element just disposed, and nothing may reach it through them any more.
  pickedElement[0] = pickedElement[1] = tb::kNoHandle;
  if (variant == kFilletVariant || variant == kChamferVariant) ConvertMarkedCorner(&work);
  if (TTool* t = ToolOfElement(work)) t->ComputeElementBounds(work);
  layerHandler->AddElement(work, true, false, true);
  UpdateAreaAddElement(area, work);
  layerHandler->InvalidateArea(area);
}

// True means go on, false means the user cancelled. Trim and extend have nothing to ask, and a
// build without a document or without interaction goes on with the stored settings.
bool TProcesTrim::AskSettings() {
  TMainDocument* document = toolHandler ? toolHandler->document : nullptr;
  if (!document || gNonInteractiveBuild) return true;
  if (variant == kFilletVariant) return RunFilletRadiusDialog(*document);
  if (variant == kChamferVariant) return RunChamferOptionsDialog(*document) != 0;
  return true;
}

std::int16_t TProcesTrim::AddClickPoint(tb::Point& viewPoint) {
  const std::int16_t result = TTool::AddClickPoint(viewPoint);
  const bool completes = result >= 3 && result <= 6;
  // Trim and extend, and clicks that do not yet finish the series, pass through unchanged.
  if (!completes || (variant != kFilletVariant && variant != kChamferVariant)) return result;
  // The band between the picks is taken away by the edit's redraw, or by
  // drawing the view again when the dialog is cancelled. Code 4 finishes
  // without the handler drawing the band once more.
  feedbackShown = 0;
  segmentDrawn = 0;
  settingsAsked = 0;
  // The pick is taken on the press: the dialog comes once the button is
  // up, and the release is this click's, not the dialog's.
  while (tb::WaitMouseUp()) {
  }
  if (!AskSettings()) {
    // Nothing changes and the tool waits for a new first pick.
    ResetClicks();
    TMainDocument* document = toolHandler ? toolHandler->document : nullptr;
    DocumentCommandHooks* hooks = GetDocumentCommandHooks();
    if (document && hooks) hooks->RedrawWorkView(*document);
    return 0;
  }
  // Tells BuildResult that the dialog has been answered, so it is not shown twice for one edit.
  settingsAsked = 1;
  return result == 3 ? std::int16_t{4} : result;
}

// The edit happens in place and new arcs and lines are added by BuildWithCommand, so every path
// answers with no handle. The order is fixed: settings, old areas, undo, cutting, corner, new
// areas.
tb::Handle TProcesTrim::BuildResult() {
  if (!layerHandler || !toolHandler) return tb::kNoHandle;
  const bool asked = settingsAsked != 0;
  // Cleared at once, so an answer serves a single edit even if this one stops early.
  settingsAsked = 0;
  if (!asked && !AskSettings()) return tb::kNoHandle;
  const std::int16_t n = std::min<std::int16_t>(clickedCount, kMaxPicks);
  if (n < 2) return tb::kNoHandle;
  UpdateArea area;
  UpdateAreaInitForView(area, layerHandler->ViewIndex());
  // The area takes in the elements before they change and again at the end. Without the first
  // pass, the parts cut away would stay on the screen.
  for (std::int16_t i = 0; i < n; ++i) {
    tb::Handle e = pickedElement[i];
    if (TTool* t = ToolOfElement(e)) {
      t->SetSelected(e, 1);
      UpdateAreaAddElement(area, e);
    }
    if (pickedTop[i] && pickedTop[i] != e) UpdateAreaAddElement(area, pickedTop[i]);
  }
  // One undo step holds every picked element as it was, whatever part of
  // the edit then succeeds.
  if (TUnDo* undo = layerHandler->undo) {
    undo->Begin(layerHandler);
    undo->BeginBatch(kStreamWrite);
    // The batch ends with this block, before the first element is altered, so the record holds the
    // old state alone.
    tb::ScopeExit end([undo] { undo->EndBatch(); });
    // The first pick cleared the selection, so the selected elements are
    // the picked ones: they are found by their slots, without a walk over
    // every element's record. An element picked twice is recorded once; a
    // picked group member is recorded with its whole outermost group.
    TLayerG* list = layerHandler->list2D;
    for (std::int16_t i = 0; list && i < n; ++i) {
      tb::Handle h = pickedTop[i];
      bool seen = false;
      for (std::int16_t k = 0; k < i; ++k) seen = seen || pickedTop[k] == h;
      std::int32_t index = -1;
      if (!h || seen || !list->ObjectListIndexOf(h, pickedSlot[i], &index)) continue;
      list->forwardCursor = index + 1;
      undo->RecordElement(h, false);
    }
  }
  if (n == 2 && pickedElement[0] == pickedElement[1]) {
    OneElementCorner(area);
    return tb::kNoHandle;
  }
  double seed[2];
  PickPoint(n, seed);
  RealPoint meeting{seed[0], seed[1]};
  bool found = false;
  // The last pick is the boundary, and each earlier pick is cut where it meets it. Picks whose
  // element has vanished in an earlier cut are skipped.
  for (std::int16_t i = 1; i <= n - 1; ++i) {
    if (!pickedElement[i - 1]) continue;
    // Each search starts anew from the last click, so the crossing nearest that click is sought
    // and the previous pick's result has no influence.
    RealPoint point{seed[0], seed[1]};
    found = MeetingPoint(pieceKind[i - 1], pickedPiece[i - 1], pieceKind[n - 1], pickedPiece[n - 1],
                         point);
    if (found) {
      const double p[2] = {point.x, point.y};
      CutPickAtPoint(i, p);
      if (pickedElement[i - 1]) UpdateAreaAddElement(area, pickedElement[i - 1]);
      meeting = point;
    }
  }
  if (!found) {
    tb::SysBeep(1);
    layerHandler->InvalidateArea(area);
    return tb::kNoHandle;
  }
  // The fillet and chamfer routines look for the element ends by this exact point, so the last
  // pick must be cut at the same doubles.
  cornerPoint[0] = meeting.x;
  cornerPoint[1] = meeting.y;
  // An extension leaves its boundary as it is; the other variants cut the last pick too.
  if (variant != kExtendVariant) CutPickAtPoint(n, cornerPoint);
  tb::Handle e1 = pickedElement[0], e2 = pickedElement[1];
  // Either element may have been dropped for being too short, and a corner needs both. Pairs with
  // a spline, and chamfers with a curve, stay simply cut at the meeting point.
  if ((variant == kFilletVariant || variant == kChamferVariant) && e1 && e2) {
    const Piece& a = pickedPiece[0];
    const Piece& b = pickedPiece[1];
    const std::int32_t ka = pieceKind[0], kb = pieceKind[1];
    if (variant == kFilletVariant) {
      if (ka == kPieceStraight && kb == kPieceStraight) {
        FilletLineLine(e1, e2, a.p[0], a.p[1], b.p[0], b.p[1], cornerPoint);
      } else if (ka == kPieceEllipse && kb == kPieceEllipse) {
        FilletCurveCurve(e1, e2, a, b, cornerPoint);
      } else if (ka == kPieceStraight && kb == kPieceEllipse) {
        FilletLineCurve(e1, e2, a.p[0], a.p[1], b, cornerPoint);
      } else if (ka == kPieceEllipse && kb == kPieceStraight) {
        // The two picks trade places, since FilletLineCurve expects the line first.
        FilletLineCurve(e2, e1, b.p[0], b.p[1], a, cornerPoint);
      }
    } else if (ka == kPieceStraight && kb == kPieceStraight) {
      ChamferLineLine(e1, e2, a.p[0], a.p[1], b.p[0], b.p[1], cornerPoint);
    }
  }
  for (std::int16_t i = 0; i < n; ++i) {
    if (pickedElement[i]) UpdateAreaAddElement(area, pickedElement[i]);
    // A changed member changes the bounds of the groups around it.
    const tb::Handle top = pickedTop[i];
    if (top && top != pickedElement[i]) {
      if (TTool* t = ToolOfElement(top)) t->ComputeElementBounds(top);
      UpdateAreaAddElement(area, top);
    }
  }
  layerHandler->InvalidateArea(area);
  return tb::kNoHandle;
}

// ---- Fillet and chamfer constructions -----------------------------------------------------

void TProcesTrim::FilletLineLine(tb::Handle e1, tb::Handle e2, const double a1[2],
                                 const double a2[2], const double b1[2], const double b2[2],
                                 const double corner[2]) {
  const double r = FilletRadius();
  if (r <= 0) return;  // a radius never set trims to the corner
  const V2 p = Of(corner);
  const V2 a = -1.0 * DirectionAt(e1, p);
  const V2 b = -1.0 * DirectionAt(e2, p);
  // The turn from one piece to the other decides which side of each line is the inside, so the
  // order of the picks does not matter.
  const double s = b.x * a.y - a.x * b.y >= 0 ? 1 : -1;
  const V2 offA = r * s * V2{a.y, -a.x};
  const V2 offB = r * s * V2{-b.y, b.x};
  RealPoint c;
  if (!IntersectLinesToList(Rp(Of(a1) + offA), Rp(Of(a2) + offA), Rp(Of(b1) + offB),
                            Rp(Of(b2) + offB), c)) {
    tb::SysBeep(kFilletAlertTicks);
    return;
  }
  const V2 centre = Of(c);
  const V2 ta = centre + r * s * V2{-a.y, a.x};
  const V2 tb = centre + r * s * V2{b.y, -b.x};
  // A radius too large for the kept pieces would carry the ends past their
  // far ends: no fillet then.
  if (Len(ta - p) > KeptLengthAt(e1, p) || Len(tb - p) > KeptLengthAt(e2, p)) {
    tb::SysBeep(kFilletAlertTicks);
    return;
  }
  // The point of the arc nearest the corner, reached from the centre against the bisector of the
  // two pieces. It fixes which of the two possible arcs is drawn.
  const V2 m = centre - r * Unit(a + b);
  const double points[3][2] = {{tb.x, tb.y}, {ta.x, ta.y}, {m.x, m.y}};
  BuildWithCommand(kThreePointArcCommand, 3, points);
  MoveVertexAt(e1, p, ta);
  MoveVertexAt(e2, p, tb);
}

// The centre must lie r from both the line and the curve. An ellipse uses the iteration; a circle
// is replaced by one r smaller or larger and crossed with the shifted line.
void TProcesTrim::FilletLineCurve(tb::Handle line, tb::Handle curve, const double l1[2],
                                  const double l2[2], const Piece& piece, const double corner[2]) {
  const double r = FilletRadius();
  if (r <= 0) return;
  const V2 p = Of(corner);
  const V2 l = -1.0 * DirectionAt(line, p);
  const V2 e = DirectionAt(curve, p);
  const V2 m = Unit(l + e);
  const double eps = PrecisionOf(curve);
  V2 tl, te, mid;
  bool ok = false;
  if (PieceIsEllipse(piece, eps)) {
    const EllipsePiece ellipse = EllipseOf(piece);
    // The guess starts r from the corner along the bisector, so it is already on the inner side of
    // both curves, and the pushes keep it there.
    V2 g = p + r * m;
    const double gap = SolveFilletCentre(
        [&](V2 q) { return PushFrom(NearestOnEllipse(ellipse, q), q, r); },
        [&](V2 q) { return PushFrom(FootOnLine(Of(l1), Of(l2), q), q, r); }, eps, g);
    if (gap < eps) {
      ok = true;
      te = NearestOnEllipse(ellipse, g);
      tl = FootOnLine(Of(l1), Of(l2), g);
      mid = g - r * Unit(g - p);
    }
  } else {
    double c0[2] = {0, 0};
    if (TTool* t = ToolOfElement(curve)) t->GetCentre(curve, tb::Point{}, c0);
    const V2 centre0 = Of(c0);
    // 1 when the fillet lies inside the circle, -1 when outside. A circle of radius 10 with r = 2
    // then gives an offset circle of radius 8 or 12, on which the centre must lie.
    const double g = Dot(centre0 - p, m) > 0 ? 1 : -1;
    const double s = l.y * e.x - e.y * l.x >= 0 ? 1 : -1;
    const V2 off = r * s * V2{l.y, -l.x};
    RealPoint q1 = Rp(Of(l1) + off), q2 = Rp(Of(l2) + off);
    const V2 axisA = Of(piece.p[1]), axisB = Of(piece.p[2]);
    const V2 shorterA = axisA - r * g * Unit(axisA);
    const V2 shorterB = axisB - r * g * Unit(axisB);
    // The search for the crossing starts at the corner, because the shifted line can meet the
    // offset circle twice.
    RealPoint c{p.x, p.y};
    if (Len(shorterA) > 0 &&
        IntersectEllipseWithLine(Rp(Of(piece.p[0])), Rp(shorterA), Rp(shorterB), q1, q2, c)) {
      ok = true;
      const V2 cc = Of(c);
      tl = cc - r * s * Unit(V2{l.y, -l.x});
      te = cc - r * g * Unit(centre0 - cc);
      mid = cc + r * Unit(p - cc);
    }
  }
  // The line's new end must stay on the straight part next to the corner. This is checked before
  // anything is built, so a refusal leaves both elements cut at the corner and no stray arc.
  if (ok && Len(tl - p) > KeptLengthAt(line, p)) ok = false;
  if (!ok) {
    tb::SysBeep(kFilletAlertTicks);
    return;
  }
  const double points[3][2] = {{tl.x, tl.y}, {te.x, te.y}, {mid.x, mid.y}};
  BuildWithCommand(kThreePointArcCommand, 3, points);
  MoveVertexAt(line, p, tl);
  MoveVertexAt(curve, p, te);
}

// The same idea for two curves: two circles are offset and crossed, and any other pair goes
// through the iteration. The tighter of the two tolerances decides.
void TProcesTrim::FilletCurveCurve(tb::Handle e1, tb::Handle e2, const Piece& a, const Piece& b,
                                   const double corner[2]) {
  const double r = FilletRadius();
  if (r <= 0) return;
  const V2 p = Of(corner);
  const V2 d1 = DirectionAt(e1, p), d2 = DirectionAt(e2, p);
  const V2 m = Unit(d1 + d2);
  const double eps1 = PrecisionOf(e1), eps2 = PrecisionOf(e2);
  const double eps = std::min(eps1, eps2);
  V2 t1, t2, mid;
  bool ok = false;
  // One true ellipse is enough to send both through the iteration; a circle is handled there as an
  // ellipse with equal axes.
  if (PieceIsEllipse(a, eps1) || PieceIsEllipse(b, eps2)) {
    const EllipsePiece ea = EllipseOf(a), eb = EllipseOf(b);
    V2 g = p + r * m;
    const double gap =
        SolveFilletCentre([&](V2 q) { return PushFrom(NearestOnEllipse(ea, q), q, r); },
                          [&](V2 q) { return PushFrom(NearestOnEllipse(eb, q), q, r); }, eps, g);
    if (gap < eps) {
      ok = true;
      t1 = NearestOnEllipse(ea, g);
      t2 = NearestOnEllipse(eb, g);
      mid = g - r * Unit(g - p);
    }
  } else {
    double c1[2] = {0, 0}, c2[2] = {0, 0};
    if (TTool* t = ToolOfElement(e1)) t->GetCentre(e1, tb::Point{}, c1);
    if (TTool* t = ToolOfElement(e2)) t->GetCentre(e2, tb::Point{}, c2);
    const double g1 = Dot(Of(c1) - p, m) > 0 ? 1 : -1;
    const double g2 = Dot(Of(c2) - p, m) > 0 ? 1 : -1;
    // The corner lies on both circles, so its distance from each centre is the radius. A fillet
    // inside a circle must be smaller than the circle, or no radius is left and the corner is
    // refused.
    const double r1 = Len(Of(c1) - p) - r * g1, r2 = Len(Of(c2) - p) - r * g2;
    if (r1 > 0 && r2 > 0) {
      RealPoint c{p.x, p.y};
      const V2 pa = Of(a.p[0]), pb = Of(b.p[0]);
      if (IntersectEllipses(Rp(pa), Rp(r1 * Unit(Of(a.p[1]))), Rp(r1 * Unit(Of(a.p[2]))), Rp(pb),
                            Rp(r2 * Unit(Of(b.p[1]))), Rp(r2 * Unit(Of(b.p[2]))), c)) {
        ok = true;
        const V2 cc = Of(c);
        // From the fillet centre, the touching point lies away from the circle's centre for an
        // inner fillet and towards it for an outer one; g1 sets the sign.
        t1 = cc + r * g1 * Unit(cc - pa);
        t2 = cc + r * g2 * Unit(cc - pb);
        mid = cc - r * Unit(cc - p);
      }
    }
  }
  if (!ok) {
    tb::SysBeep(kFilletAlertTicks);
    return;
  }
  const double points[3][2] = {{t1.x, t1.y}, {t2.x, t2.y}, {mid.x, mid.y}};
  BuildWithCommand(kThreePointArcCommand, 3, points);
  MoveVertexAt(e1, p, t1);
  MoveVertexAt(e2, p, t2);
}

// Sets back each line from the corner by its own distance and joins the two new ends. Any distance
// that is not given is found from the triangle of the corner and the chamfer, whose angles are
// alpha at the corner, theta at the first line and the rest at the second.
void TProcesTrim::ChamferLineLine(tb::Handle e1, tb::Handle e2, const double a1[2],
                                  const double a2[2], const double b1[2], const double b2[2],
                                  const double corner[2]) {
  if (!toolHandler) return;
  constexpr double kDeg = 3.14159265358979323846 / 180;
  const V2 p = Of(corner);
  const double la = Len(Of(a1) - Of(a2)), lb = Len(Of(b1) - Of(b2));
  const V2 a = DirectionAt(e1, p), b = DirectionAt(e2, p);
  // Rounding can lift the sine slightly above 1, where asin has no answer, hence the limit. The
  // sine alone cannot tell 60 from 120 degrees; the sign of the dot product below does.
  double alpha = std::asin(std::min(1.0, std::fabs(a.x * b.y - a.y * b.x))) / kDeg;
  if (Dot(a, b) < 0) alpha = 180 - alpha;
  const ToolSettingsBlock& s = *toolHandler;
  double d1 = 0, d2 = 0, theta = 0;
  switch (s.chamferKind) {
    case 1:
      d1 = s.chamferDistances[0];
      theta = s.chamferAngle;
      // The sine rule. At a square corner with d1 = 10 and theta = 30, d2 is 10 * 0.5 / 0.866,
      // about 5.77.
      d2 = std::fabs(d1 * std::sin(theta * kDeg) / std::sin((180 - theta - alpha) * kDeg));
      break;
    case 2:
      d1 = s.chamferDistances[0];
      d2 = s.chamferDistances[1];
      break;
    case 3: {
      theta = s.chamferAngle;
      const double s1 = std::sin(theta * kDeg), s2 = std::sin((180 - theta - alpha) * kDeg);
      const double c1 = std::sqrt(std::max(0.0, 1 - s1 * s1));
      const double c2 = std::sqrt(std::max(0.0, 1 - s2 * s2));
      // Here the length of the chamfer is given, and it is the sum of both setbacks projected onto
      // it. With a length of 10, theta = 30 and a square corner, d1 is about 8.66 and d2 is 5, and
      // the squares add up to 100.
      d1 = std::fabs(s.chamferDistances[2] / (c1 + s1 * c2 / s2));
      d2 = std::fabs(d1 * s1 / s2);
      break;
    }
    default:
      break;
  }
  // Refuses setbacks longer than the pieces as they were picked, an angle that leaves no room for
  // the third one, and the infinite results of nearly parallel lines. With two given distances
  // theta stays 0, so the angle test does not apply.
  if (!std::isfinite(d1) || !std::isfinite(d2) || la < d1 || lb < d2 || 180 - alpha < theta)
    d1 = d2 = 0;
  // A chamfer that does not fit leaves the elements cut at the corner; a
  // line of no length there would be an element nobody can see or pick.
  if (d1 == 0 && d2 == 0) return;
  const V2 qa = p - d1 * a, qb = p - d2 * b;
  const double points[2][2] = {{qa.x, qa.y}, {qb.x, qb.y}};
  BuildWithCommand(kLineCommand, 2, points);
  MoveVertexAt(e1, p, qa);
  MoveVertexAt(e2, p, qb);
}

// ---- The three other classes --------------------------------------------------------------

void TProcesChamferTrim::InitDefaults() {
  // The base defaults set the trim variant and must come first, or they would overwrite the values
  // below.
  TProcesTrim::InitDefaults();
  toolMode = 1;
  variant = kChamferVariant;
}

// The first pick may be a box or polygon, but its partner must then be another side of the same
// element. Joining two different elements needs an end segment on both.
bool TProcesChamferTrim::AcceptsPick(tb::Handle element, const PickRecord& record) {
  TTool* tool = ToolOfElement(element);
  if (!tool || tool->IsSpline() || IsFreeOvalArcKind(*tool)) return false;
  const bool polylineKind = IsPolylinePath(*tool);
  if (clickedCount == 0) {
    return polylineKind || IsBoxShape(*tool) || tool->IsRegularPolygon() || tool->IsPolyMorph();
  }
  tb::Handle first = pickedElement[0];
  if (element == first) {
    if (record.hitIndex == pickedSegment[0]) return false;
    if (!(IsBoxShape(*tool) || tool->IsPolyMorph() || tool->IsRegularPolygon() || polylineKind))
      return false;
    return AreSegmentIndicesAdjacent(record.hitIndex, pickedSegment[0],
                                     tool->LastPointIndex(element));
  }
  if (!(polylineKind || tool->IsPolyMorph())) return false;
  TTool* firstTool = ToolOfElement(first);
  if (!firstTool) return false;
  return OnEndSegment(element, record.hitIndex) && OnEndSegment(first, pickedSegment[0]) &&
         IsCurvedKind(*tool) && IsCurvedKind(*firstTool);
}

void TProcesExtend::InitDefaults() {
  // The inherited completion code is what AddClickPoint returns to finish the series.
  TProcesTrim::InitDefaults();
  capacity = 256;
  toolMode = 2;
  variant = kExtendVariant;
}

bool TProcesExtend::AcceptsPick(tb::Handle element, const PickRecord& record) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return false;
  // The first pick and those made with Shift held are elements to extend and must have movable
  // ends. A plain later click names the boundary, which can be any element that has a tool.
  if (clickedCount == 0 || ShiftKeyFlag) {
    if (IsPolylinePath(*tool)) return TProcesTrim::AcceptsPick(element, record);
    return IsOpenFigureKind(*tool);
  }
  return true;
}

// With Shift held the series stays open; the first plain click after the first pick ends it. A
// click, two Shift clicks and a plain click extend three picks to the fourth.
std::int16_t TProcesExtend::AddClickPoint(tb::Point& viewPoint) {
  const std::int16_t result = TProcesTrim::AddClickPoint(viewPoint);
  if (result == 2 && clickedCount > 1 && !ShiftKeyFlag) return completionCode;
  return result;
}

void TProcesExtend::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                        std::uint8_t& shown, std::uint8_t& drawn,
                                        std::int16_t mode) {
  if (count == 0) {
    TProcesTrim::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  // A piece of the band: the click keeps it, the band's redraw takes it away.
  shown = 0;
  drawn = 1;
  // The far edges of a rectangle are not painted, so 3 before and 4 after give a square of 7
  // pixels centred on the point.
  const tb::Rect square{
      static_cast<std::int16_t>(from.v - 3), static_cast<std::int16_t>(from.h - 3),
      static_cast<std::int16_t>(from.v + 4), static_cast<std::int16_t>(from.h + 4)};
  tb::PaintRect(&square);
}

void TProcesRoundedTrim::InitDefaults() {
  // Goes straight to the trim defaults, since the chamfer defaults change just the two fields set
  // here.
  TProcesTrim::InitDefaults();
  toolMode = 3;
  variant = kFilletVariant;
}

// Follows the chamfer rule but also takes arcs, which can be joined to another element though not
// to themselves.
bool TProcesRoundedTrim::AcceptsPick(tb::Handle element, const PickRecord& record) {
  TTool* tool = ToolOfElement(element);
  if (!tool || tool->IsSpline()) return false;
  const bool polylineKind = IsPolylinePath(*tool);
  if (clickedCount == 0) {
    return IsCurvedKind(*tool) || polylineKind || IsBoxShape(*tool) || tool->IsRegularPolygon() ||
           tool->IsPolyMorph();
  }
  tb::Handle first = pickedElement[0];
  if (element == first) {
    if (record.hitIndex == pickedSegment[0]) return false;
    if (!(IsBoxShape(*tool) || tool->IsPolyMorph() || tool->IsRegularPolygon() || polylineKind))
      return false;
    return AreSegmentIndicesAdjacent(record.hitIndex, pickedSegment[0],
                                     tool->LastPointIndex(element));
  }
  if (!(polylineKind || tool->IsPolyMorph() || IsArcKind(*tool))) return false;
  TTool* firstTool = ToolOfElement(first);
  if (!firstTool) return false;
  auto fits = [](TTool& t, tb::Handle e, std::int16_t segment) {
    // An arc needs no segment test. Other kinds must be hit on an end segment and have a free end,
    // so a box picked first cannot be joined to a second element.
    return IsArcKind(t) || (OnEndSegment(e, segment) && IsCurvedKind(t));
  };
  return fits(*tool, element, record.hitIndex) && fits(*firstTool, first, pickedSegment[0]);
}

// The base element operations of every kind that the edit, snap, trim and
// attribute code call: vertices and ends, division points, alignment,
// explosion into lines, trimming, attribute remapping and the handles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "context/drawing_context.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/real_rects.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_placement.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"

namespace {

// The vertices the record holds, bounded by its size.
std::int32_t StoredVertices(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return 0;
  // The header's count is checked against the vertices the handle has room for, so a record with
  // pointCount 5 and room for 3 yields 3, and a negative count yields 0. The inner max keeps the
  // clamp's upper bound from falling below its lower one when the handle is shorter than a bare
  // record.
  const std::int32_t room = (tb::GetHandleSize(element) - kElementRecordSize) / kElementVertexSize;
  return std::clamp<std::int32_t>(e->pointCount, 0, std::max(room, 0));
}

double Distance(const double a[2], const double b[2]) {
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// Both indexes count from 1 and are not checked here; callers keep them within StoredVertices.
double VertexDistance(tb::Handle element, std::int32_t i, std::int32_t j) {
  const Point2DRecord* a = ElementVertex(element, i);
  const Point2DRecord* b = ElementVertex(element, j);
  return std::hypot(a->first - b->first, a->second - b->second);
}

// The division count of the preferences (bytes 34-35 of the record).
std::int16_t DivisionCount() { return CurrentLayOutPreferences().divisionCount; }

}  // namespace

// ---- Lifetime and storage ------------------------------------------------------

void TTool::DuplicateElementForTransfer(tb::Handle* element) { DuplicateElement(element); }

// The base kind has no mesh, so each list that was asked for comes back as no handle; a caller
// passes null for a list it does not want.
void TTool::GetMeshLists(tb::Handle, tb::Handle* loops, tb::Handle* indexes,
                         tb::Handle* vertices) const {
  if (loops) *loops = tb::kNoHandle;
  if (indexes) *indexes = tb::kNoHandle;
  if (vertices) *vertices = tb::kNoHandle;
}

// ---- Geometry and vertices -------------------------------------------------------

void TTool::AddHeadMarginToBounds(tb::Handle element) {
  ElementRecord* e = ElementHeader(element);
  if (!e || !drawingContext || !layout) return;
  // The margin is worked out in world units from the length of one screen unit, so it depends on
  // the current view scale.
  const double inset = drawingContext->LineHeadInsets(e->pen.startHead, e->pen.endHead,
                                                      layout->LayOutScreenToWorldLength(1.0));
  // Written as a negated test so that a NaN inset also leaves the bounds alone.
  if (!(inset > 0)) return;
  // The record is looked up again because the calls in between may move the handle's block, which
  // would leave the earlier pointer stale.
  e = ElementHeader(element);
  e->minV -= inset;
  e->minH -= inset;
  e->maxV += inset;
  e->maxH += inset;
}

std::int16_t TTool::LastPointIndex(tb::Handle element) const {
  return static_cast<std::int16_t>(VertexCount(element) - 1);
}

// Vertex indexes count from 1, so the last end is the vertex whose index equals the count.
void TTool::GetEndPoints(tb::Handle element, double first[2], double last[2]) const {
  const std::int16_t n = VertexCount(element);
  GetVertex(element, 1, first);
  GetVertex(element, n, last);
}

// The base answer is that there is no centre: the result is false and the output is zeroed rather
// than left unset.
bool TTool::GetCentre(tb::Handle, tb::Point, double centre[2]) const {
  centre[0] = centre[1] = 0;
  return false;
}

void TTool::MeasureElement(tb::Handle, bool, double& length, bool, double& area,
                           double& third) const {
  length = area = third = 0;
}

void TTool::GetTwoPoints(tb::Handle, double a[2], double b[2]) const {
  a[0] = a[1] = b[0] = b[1] = 0;
}

// On entry *distance is the search radius and on success it is the distance found, so one variable
// can be carried through several elements to find the nearest overall. When nothing is nearer,
// both outputs keep their values.
bool TTool::NearestVertex(tb::Handle element, const double point[2], double* distance,
                          double out[2]) const {
  if (!distance) return false;
  const std::int32_t n = StoredVertices(element);
  bool found = false;
  for (std::int32_t i = 1; i <= n; ++i) {
    const Point2DRecord* v = ElementVertex(element, i);
    const double p[2] = {v->first, v->second};
    const double d = Distance(p, point);
    // The strict comparison lets the lowest index win a tie: with a radius of 5 and vertices 4, 2
    // and 2 away, the second vertex is taken and *distance becomes 2.
    if (d < *distance) {
      *distance = d;
      out[0] = p[0];
      out[1] = p[1];
      found = true;
    }
  }
  return found;
}

// Aligns the elements as one block: their united bounds give a single displacement that is applied
// to each, so their positions relative to each other stay the same.
void TTool::AlignToPoint(std::int16_t vertical, std::int16_t horizontal, const double point[2],
                         std::vector<tb::Handle>& elements) {
  bool any = false;
  RealRect box{};
  for (tb::Handle h : elements) {
    const ElementRecord* e = ElementHeader(h);
    if (!e) continue;
    const RealRect b = ElementBounds(*e);
    if (!any) {
      box = b;
      any = true;
    } else {
      UnionRealRects(box, b, box);
    }
  }
  if (!any) return;
  const std::int16_t vs = layout ? layout->firstAxisSign : 1;
  const std::int16_t hs = layout ? layout->secondAxisSign : 1;
  // The axis signs turn the caller's screen sense into world sense: where an axis runs the other
  // way, code 1 becomes -1 and the opposite edge is aligned. Code 0 is unaffected.
  const int v = vertical * vs;
  const int h = horizontal * hs;
  // For bounds from 10 to 20 and a target of 50, code -1 moves by 30 (upper edge on the target),
  // code 0 by 35 (middle on it) and code 1 by 40 (lower edge on it). Other codes leave that axis
  // where it is.
  auto displacement = [](int code, double lo, double hi, double target) {
    switch (code) {
      case -1:
        return target - hi;
      case 0:
        return target - (lo + hi) * 0.5;
      case 1:
        return target - lo;
      default:
        return 0.0;
    }
  };
  const double move[3] = {displacement(v, box.minFirst, box.maxFirst, point[0]),
                          displacement(h, box.minSecond, box.maxSecond, point[1]), 0};
  for (tb::Handle& element : elements) MoveElements(element, move);
}

void TTool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  const std::int32_t n = StoredVertices(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    const Point2DRecord* v = ElementVertex(element, i);
    const double p[2] = {v->first, v->second};
    // The first vertex only sets the starting point. Dividing there would put points between this
    // element and whatever point the tool handled before.
    tool.AddSegmentDivisionPoints(p, i != 1);
  }
}

// Each call handles the segment from the point of the previous call to this one, so the calls must
// follow the order of the vertices. With add false only the point itself is registered.
void TTool::AddSegmentDivisionPoints(const double point[2], bool add) {
  if (layout) layout->LayOutAddReferencePoint({point[0], point[1]}, true);
  const std::int16_t n = DivisionCount();
  if (add && n > 0 && layout) {
    for (std::int16_t i = 1; i <= n; ++i) {
      // n points cut the segment into n + 1 equal parts: with n = 3 and a segment from 0 to 8 they
      // fall at 2, 4 and 6.
      const double f = double(i) / double(n + 1);
      layout->LayOutAddReferencePoint(
          {previousDivisionPoint[0] + f * (point[0] - previousDivisionPoint[0]),
           previousDivisionPoint[1] + f * (point[1] - previousDivisionPoint[1])},
          true);
    }
  }
  // Remembered even when nothing was divided, since the next call measures from here.
  previousDivisionPoint[0] = point[0];
  previousDivisionPoint[1] = point[1];
}

// Takes the angles in degrees. The radius is not passed in: it is the distance from the centre to
// previousDivisionPoint, so a point on the arc must have been registered just before this call.
void TTool::AddArcDivisionPoints(const double centre[2], double startAngle, double endAngle) {
  if (layout) layout->LayOutAddReferencePoint({centre[0], centre[1]}, true);
  double a1 = startAngle * std::numbers::pi / 180.0;
  double a2 = endAngle * std::numbers::pi / 180.0;
  if (a1 > a2) std::swap(a1, a2);
  const double r = Distance(centre, previousDivisionPoint);
  const std::int16_t n = DivisionCount();
  if (layout && n > 0) {
    // As with segments, n points make n + 1 equal parts: from 0 to 90 degrees with n = 2 they lie
    // at 30 and 60.
    const double step = (a2 - a1) / (n + 1);
    for (std::int16_t i = 1; i <= n; ++i) {
      const double phi = a1 + i * step;
      // Angle 0 lies at the centre's first coordinate minus the radius, and a growing angle moves
      // first towards a larger second coordinate.
      layout->LayOutAddReferencePoint(
          {centre[0] - r * std::cos(phi), centre[1] + r * std::sin(phi)}, true);
    }
  }
  // The centre now replaces the arc point, so a second arc needs its own point registered first.
  previousDivisionPoint[0] = centre[0];
  previousDivisionPoint[1] = centre[1];
}

// ---- Intersections -----------------------------------------------------------------

void TTool::IntersectWithSegment(tb::Handle, const ToolPoint&, const ToolPoint&,
                                 IntersectionResult*, std::int16_t& count) {
  count = 0;
}
void TTool::IntersectWithArc(tb::Handle, const PickRecord&, IntersectionResult*,
                             std::int16_t& count) {
  count = 0;
}
void TTool::IntersectWithQuadratic(tb::Handle, const PickRecord&, IntersectionResult*,
                                   std::int16_t& count) {
  count = 0;
}

void TTool::IntersectWithEllipse(tb::Handle element, PickRecord& geometry,
                                 IntersectionResult* results, std::int16_t& count) {
  // The sweep block: the two angles; cleared, the arc is the whole ellipse.
  ArcGeometry arc;
  // The geometry is copied out, changed and copied back as bytes. The caller's record is altered
  // by this: its two angles stay 0 after the call.
  std::memcpy(&arc, geometry.geometry, sizeof arc);
  arc.startAngle = 0;
  arc.endAngle = 0;
  std::memcpy(geometry.geometry, &arc, sizeof arc);
  IntersectWithArc(element, geometry, results, count);
}

// ---- Selection and members -----------------------------------------------------------

void TTool::ApplyIfSelected(tb::Handle* element, ElementProc proc, void* userData) {
  const ElementRecord* e = element ? ElementHeader(*element) : nullptr;
  if (e && e->selected && proc) proc(element, userData);
}

// Passes the request on to the members of a compound element, each through its own tool, so nested
// groups are reached by recursion.
void TTool::MarkForRecompute(tb::Handle element) {
  struct Context {
    tb::Handle self;
  } context{element};
  tb::Handle h = element;
  ForEachMember(
      &h,
      [](tb::Handle* member, void* data) {
        // The walk can hand back the element itself, and without this test the call would recurse
        // on it without end.
        if (*member == static_cast<Context*>(data)->self) return;
        if (TTool* t = ToolOfElement(*member)) t->MarkForRecompute(*member);
      },
      &context);
}

bool TTool::ShowsVertexHandles(tb::Handle element) const {
  if (handleStyle == 3) return true;
  if (const ElementRecord* e = ElementHeader(element)) {
    // A box with no height or no width, as a horizontal or vertical line has, would put its corner
    // handles on top of each other in pairs, so the vertices are shown instead.
    if (e->maxV - e->minV == 0 || e->maxH - e->minH == 0) return true;
  }
  return toolHandler && toolHandler->VertexEditMode();
}

// ---- Conversion ------------------------------------------------------------------------

void TTool::ConvertToPolyline(tb::Handle*) {}

// Replaces the element by separate two-vertex pieces, one for each pair of neighbouring vertices,
// which go to the layer handler. On normal completion of the split the original is disposed and
// the caller's handle must not be used again.
void TTool::ExplodeToLines(tb::Handle* element) {
  if (!element || !*element) return;
  ConvertToPolyline(element);
  // The conversion works through the caller's handle and may replace or clear it, so the tool is
  // looked up only afterwards, from the element as it now stands.
  if (!*element) return;
  TTool* source = ToolOfElement(*element);
  if (!source) return;
  // The polyline kinds split themselves; a polyline kind that has no
  // explosion of its own falls through to the plain split below.
  if (source != this && source->IsPolylineFamily()) {
    source->ExplodeToLines(element);
    return;
  }
  TTool* pieceTool = toolHandler ? toolHandler->FindToolById(1840) : nullptr;
  if (!pieceTool) pieceTool = source;
  const std::int32_t n = StoredVertices(*element);
  // n vertices give n - 1 pieces, so 4 vertices make 3 lines. With fewer than 2 no piece is made,
  // but the element is still disposed below.
  for (std::int32_t i = 1; i < n; ++i) {
    tb::Handle piece = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    if (!piece) tb::Failure(tb::kMemFullErr);
    {
      // Until it is released, the guard frees the piece if one of the following steps throws.
      tb::OwnedHandle guard(piece);
      pieceTool->InitElementStyle(piece);
      ElementHeader(piece)->pointCount = 2;
      CopyElementAttributes(*element, piece);
      // The piece owns no extra data.
      tb::DisposeHandle(tb::Handle(ElementHeader(piece)->extraData));
      // Cleared so that the record does not go on naming a handle that was just disposed.
      ElementHeader(piece)->extraData = 0;
      *ElementVertex(piece, 1) = *ElementVertex(*element, i);
      *ElementVertex(piece, 2) = *ElementVertex(*element, i + 1);
      // The line kind completes the piece as it completes a line it drew
      // (a polyline gives it its single figure).
      pieceTool->ConvertToPolyline(&piece);
      // The conversion may consume the piece; the guard still holds the old handle and must let go
      // of it, or it would be freed a second time.
      if (!piece) {
        guard.release();
        continue;
      }
      pieceTool->ComputeElementBounds(piece);
      // From here the piece is either disposed through its tool or passed to the layer handler, so
      // the guard must no longer free it.
      guard.release();
    }
    if (!pieceTool->IsValidElement(piece) || !layerHandler) {
      pieceTool->DisposeElement(&piece);
      continue;
    }
    layerHandler->AddElement(piece, true, false, true);
  }
  source->DisposeElement(element);
}

// Runs ExplodeToLines with the layer handler's capture list in place and returns that list to the
// caller. Without a layer handler it returns null and leaves the element untouched.
fw::TDynamicArray* TTool::ExplodeCollecting(tb::Handle* element) {
  if (!layerHandler) return nullptr;
  fw::TDynamicArray* previous = layerHandler->capture;
  fw::TDynamicArray* pieces = layerHandler->BeginCapture();
  // The earlier capture list comes back on return and on failure alike, so captures can be nested.
  tb::ScopeExit detach([&] { layerHandler->capture = previous; });
  try {
    ExplodeToLines(element);
  } catch (...) {
    // The pieces made before the failure are the caller's no longer: free
    // them with the list.
    for (fw::ArrayIndex i = 1; i <= pieces->GetSize(); ++i) {
      tb::Handle piece;
      pieces->AtGet(i, &piece);
      if (TTool* t = ToolOfElement(piece)) t->DisposeElement(&piece);
    }
    pieces->Free();
    throw;
  }
  return pieces;
}

// ---- Editing --------------------------------------------------------------------------

bool TTool::MoveEndToPoint(tb::Handle* element, std::int16_t endIndex, const double pick[2],
                           const double newPoint[2], bool reverse) {
  if (!splittable || !element || !*element) return false;
  const ElementRecord* e = ElementHeader(*element);
  const std::int32_t n = StoredVertices(*element);
  if (!e || n < 2) return false;
  // The precision is taken from the bounds before the move, as they are recomputed further down.
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  const double s = PrecisionScaleOfBox(box);
  std::int32_t end = 0;
  if (n == 2) {
    double a[2], b[2];
    GetVertex(*element, 1, a);
    GetVertex(*element, 2, b);
    const double length = Distance(a, b);
    const double d1 = Distance(a, newPoint);
    const double d2 = Distance(b, newPoint);
    // For a line from 0 to 10 cut at 4, a pick at 1 gives end 2 and leaves 0 to 4, while a pick at
    // 8 gives end 1 and leaves 4 to 10.
    if (length > d1 && length > d2) {
      // Between the ends: the part on the pick point's side stays.
      end = Distance(a, pick) > d1 ? 1 : 2;
    } else {
      // Outside the line the nearer end moves: for the same line a new point at 13 extends end 2.
      end = d1 < d2 ? 1 : 2;
    }
    if (reverse) end = 3 - end;
  } else {
    // Here endIndex counts segments: 1 means the first vertex, and a later segment means the
    // vertex that closes it, so segment 4 of a 5-vertex polyline moves vertex 5. The pick point
    // and reverse play no part.
    end = endIndex <= 1 ? 1 : endIndex + 1;
    end = std::clamp<std::int32_t>(end, 1, n);
  }
  const std::int32_t neighbour = end == 1 ? 2 : end - 1;
  const double before = VertexDistance(*element, end, neighbour);
  double old[2];
  GetVertex(*element, static_cast<std::int16_t>(end), old);
  // Taken before SetVertex overwrites the vertex, and kept even if the element is then removed.
  gLastMovedEnd[0] = old[0];
  gLastMovedEnd[1] = old[1];
  SetVertex(*element, static_cast<std::int16_t>(end), newPoint);
  const double after = VertexDistance(*element, end, neighbour);
  ComputeElementBounds(*element);
  if (n == 2 && VertexDistance(*element, 1, 2) < s) {
    // Too short to keep: it leaves its list (which frees it), or is freed
    // here when it was in none. Either way the caller's handle is gone.
    TLayerG* list = layerHandler ? layerHandler->CurrentList() : nullptr;
    if (!list || !list->ObjectListRemove(element)) DisposeElement(element);
    *element = tb::kNoHandle;
    return false;
  }
  // With the option key down, a trim keeps the part cut off: a line from 0 to 10 shortened to 4
  // gains a second element between 10 and 4. An extension cuts nothing off, hence the length test.
  if (gOptionKeyAtMouseDown && after < before && layerHandler) {
    Point2DRecord piece[2] = {};
    piece[0].first = old[0];
    piece[0].second = old[1];
    piece[1].first = newPoint[0];
    piece[1].second = newPoint[1];
    BuildElementWithTool(*layerHandler, *this, 2, piece, true, false, true);
  }
  return true;
}

// Gives the unit direction pointing outwards from the end that lies at the point. The match is
// exact, and out is left untouched when neither end matches.
void TTool::EndDirectionAt(tb::Handle element, const double point[2], double out[2]) const {
  const std::int32_t n = StoredVertices(element);
  if (n < 2) return;
  const Point2DRecord* first = ElementVertex(element, 1);
  const Point2DRecord* last = ElementVertex(element, n);
  bool set = false;
  double d[2] = {0, 0};
  if (first->first == point[0] && first->second == point[1]) {
    const Point2DRecord* second = ElementVertex(element, 2);
    d[0] = first->first - second->first;
    d[1] = first->second - second->second;
    set = true;
  }
  // Tested second, so on a closed outline whose ends coincide the direction of the last segment
  // wins.
  if (last->first == point[0] && last->second == point[1]) {
    const Point2DRecord* before = ElementVertex(element, n - 1);
    d[0] = last->first - before->first;
    d[1] = last->second - before->second;
    set = true;
  }
  if (!set) return;
  const double length = std::hypot(d[0], d[1]);
  // With ends (0,0) and (3,4), the point (3,4) gives (0.6, 0.8) and the point (0,0) gives (-0.6,
  // -0.8). Coinciding vertices give (0, 0) instead of a division by zero.
  if (length > 0) {
    d[0] /= length;
    d[1] /= length;
  }
  out[0] = d[0];
  out[1] = d[1];
}

void TTool::ReplaceMatchingVertex(tb::Handle element, const double oldPoint[2],
                                  const double newPoint[2]) {
  const std::int32_t n = StoredVertices(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    Point2DRecord* v = ElementVertex(element, i);
    // The search goes on after a match, so a closed outline that stores its joint twice stays
    // closed.
    if (v->first == oldPoint[0] && v->second == oldPoint[1]) {
      v->first = newPoint[0];
      v->second = newPoint[1];
    }
  }
  ComputeElementBounds(element);
}

// ---- Attributes ---------------------------------------------------------------------------

bool TTool::RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                                std::int16_t newIndex, const tb::RGBColor* colour) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  // Answers whether the field uses oldIndex; a newIndex of 0 makes the call a pure query that
  // changes nothing.
  auto remap = [&](std::int16_t& field) {
    if (field != oldIndex) return false;
    if (newIndex != 0) field = newIndex;
    return true;
  };
  switch (table) {
    case 2:
      // Colours are stored as values, not indexes, so the two colour tables only report a match
      // and never change the element.
      return colour && e->penColour == *colour;
    case 6:
      return colour && e->fillColour == *colour;
    case 3:
      return remap(e->pen.lineWeight);
    case 4:
      return remap(e->pen.lineType);
    case 5: {
      // Both heads are remapped before the results are combined; putting the calls directly into
      // the || would skip the end head whenever the start head matched.
      const bool start = remap(e->pen.startHead);
      const bool end = remap(e->pen.endHead);
      return start || end;
    }
    case 7:
      return remap(e->fillPattern);
    default:
      return false;
  }
}

void TTool::ShiftAttributeIndexes(tb::Handle element, std::int16_t table, std::int16_t removedIndex,
                                  std::int16_t count, std::int16_t upTo) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return;
  auto shift = [&](std::int16_t& field) {
    // Closes the gap left in a table: with removedIndex 4, count 1 and upTo 9, index 5 becomes 4
    // and 9 becomes 8, while 4 and 10 stay.
    if (field > removedIndex && field <= upTo) field = static_cast<std::int16_t>(field - count);
  };
  switch (table) {
    case 3:
      shift(e->pen.lineWeight);
      break;
    case 4:
      shift(e->pen.lineType);
      break;
    case 5:
      shift(e->pen.startHead);
      shift(e->pen.endHead);
      break;
    case 7:
      shift(e->fillPattern);
      break;
    default:
      break;
  }
}

void TTool::MakeAttributeIndexesPositive(tb::Handle element) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return;
  for (std::int16_t* field :
       {&e->pen.lineWeight, &e->pen.lineType, &e->pen.startHead, &e->pen.endHead, &e->fillPattern})
    *field = static_cast<std::int16_t>(std::abs(*field));
}

// ---- Handles ---------------------------------------------------------------------------

void DrawHandleIfInClip(double x, double y, const TVQuickDraw& context) {
  const tb::Rect clip = context.ClipBounds();
  // Tested before rounding, as a far-off point could exceed the 16-bit range of the coordinates
  // below.
  if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) return;
  // The point (10.4, 20.6) gives h 10 and v 21, so the square runs from 8 to 13 across and 19 to
  // 24 down, the right and bottom edges being exclusive.
  const auto h = static_cast<std::int16_t>(std::lround(x));
  const auto v = static_cast<std::int16_t>(std::lround(y));
  // A 5 by 5 pixel square centred on the point.
  const tb::Rect r{static_cast<std::int16_t>(v - 2), static_cast<std::int16_t>(h - 2),
                   static_cast<std::int16_t>(v + 3), static_cast<std::int16_t>(h + 3)};
  tb::PaintRect(&r);
}

void TTool::DrawHandles(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !layout) return;
  tb::PenNormal();
  tb::TextMode(1);
  if (!drawingContext) return;
  const TVQuickDraw& context = *drawingContext;
  // This branch does not look at the selected flag, whereas the corner handles further down are
  // drawn for selected elements only.
  if (ShowsVertexHandles(element)) {
    const std::int32_t n = StoredVertices(element);
    for (std::int32_t i = 1; i <= n; ++i) {
      const Point2DRecord* v = ElementVertex(element, i);
      // A vertex whose flag is zero gets no handle.
      if (!v->flag) continue;
      const RealPair s = layout->LayOutWorldToScreenPointF({v->first, v->second});
      // Screen points are (v, h): x is the second, y the first.
      DrawHandleIfInClip(s.second, s.first, context);
    }
    return;
  }
  if (!e->selected) return;
  const RealRect r = layout->LayOutWorldRectToScreenF(ElementBounds(*e));
  DrawHandleIfInClip(r.minSecond, r.minFirst, context);
  DrawHandleIfInClip(r.maxSecond, r.minFirst, context);
  DrawHandleIfInClip(r.maxSecond, r.maxFirst, context);
  DrawHandleIfInClip(r.minSecond, r.maxFirst, context);
}

/*
 * Draws, builds and edits circular arcs held as three points: the centre, the start, whose
 * distance from the centre is the radius, and a third point whose direction from the centre gives
 * the end. During tracking the feedback settles which way round the arc runs, and BuildResult
 * turns that choice into the record's direction flag. ComputeElementBounds then derives the
 * circle, the angles and the bounds from points and flag. Code that changes a point or the flag
 * therefore has to run it before the stored angles are read again, as the vertex edits here do.
 */
#include "tools2d/centre_arc.h"

#include <algorithm>
#include <cmath>

#include "core/angle_helpers.h"
#include "core/layout.h"
#include "document/element_index.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"

ORB_FW_DEFINE_CLASS(TPCArcTool, T3PtsArcTool)

namespace {

double AngleAbout(const double c[2], const double p[2]) {
  return SegmentAngle({c[0], c[1]}, {p[0], p[1]});
}

// Clamps before narrowing, because a large radius would otherwise wrap round in 16 bits: 40000
// becomes 32767.
std::int16_t Pixel(double x) {
  return static_cast<std::int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
}

// Degrees between the stored angles, so it is only as fresh as the last ComputeElementBounds.
double Sweep(tb::Handle element) {
  return std::fabs(double(CircularArcRecord(element)->endAngle) -
                   double(CircularArcRecord(element)->startAngle));
}

}  // namespace

// Slides the third point along its ray from the centre onto the circle. With the centre at (0, 0),
// the start at (3, 0) and the third point at (0, 5), r is 3 and d is 5, giving (0, 3). A third
// point on the centre has no direction, so the start is returned instead of dividing by zero.
void TPCArcTool::EndOnCircle(const ArcElementRecord& arc, double out[2]) {
  const double c[2] = {arc.first.first, arc.first.second};
  const double r = std::hypot(arc.second.first - c[0], arc.second.second - c[1]);
  const double d = std::hypot(arc.third.first - c[0], arc.third.second - c[1]);
  if (!(d > 0)) {
    out[0] = arc.second.first;
    out[1] = arc.second.second;
    return;
  }
  out[0] = c[0] + (arc.third.first - c[0]) * r / d;
  out[1] = c[1] + (arc.third.second - c[1]) * r / d;
}

void TPCArcTool::InitDefaults() {
  T3PtsArcTool::InitDefaults();
  extraCount = 1;
}

void TPCArcTool::ActivateTool(bool resume, std::int16_t command) {
  // Zero means no sweep has been seen yet, which makes the first feedback of a new arc choose its
  // direction afresh.
  previousSweep = 0;
  T3PtsArcTool::ActivateTool(resume, command);
}

void TPCArcTool::GetReferencePoint(ToolPoint& out, std::int16_t which) const {
  // Once the centre is clicked it serves as the reference point; before that the inherited choice
  // applies.
  if (pointBuffer && clickedCount >= 1 && Points()) {
    out = Points()[0];
    return;
  }
  T3PtsArcTool::GetReferencePoint(out, which);
}

void TPCArcTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                     std::uint8_t& shown, std::uint8_t& drawn, std::int16_t mode) {
  if (count == 0) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  // The circle about the first point; its rectangle stays in feedbackRect, which the next piece
  // needs for measuring its angles.
  if (count == 1) {
    drawn = 1;
    const double r = std::round(std::hypot(double(to.v - from.v), double(to.h - from.h)));
    // The extra 1 is there because a QuickDraw rectangle excludes its bottom and right edges:
    // centre 100 and radius 20 give 80 to 121, which is 41 pixels centred on pixel 100.
    feedbackRect = {Pixel(from.v - r), Pixel(from.h - r), Pixel(from.v + r + 1),
                    Pixel(from.h + r + 1)};
    tb::FrameOval(&feedbackRect);
    return;
  }
  if (count != 2) return;
  drawn = 1;
  tb::PtToAngle(&feedbackRect, from, &feedbackStartAngle);
  tb::PtToAngle(&feedbackRect, to, &feedbackEndAngle);
  if (feedbackStartAngle == feedbackEndAngle) return;
  // Keeps the sweep positive across the zero angle: 350 to 10 becomes 350 to 370, a sweep of 20.
  // Equal angles have already returned, so the sweep lies between 1 and 359.
  if (feedbackEndAngle < feedbackStartAngle) feedbackEndAngle += 360;
  const std::int16_t sweep = static_cast<std::int16_t>(feedbackEndAngle - feedbackStartAngle);
  // The first sweep picks the shorter way round. After that the direction changes only when the
  // pointer passes the start point: from 5 to 355 it becomes -1, from 355 to 5 it becomes +1. In
  // between it is kept, so an arc can be drawn past 180 degrees.
  if (mode == 2) {
    if (previousSweep == 0) {
      directionSetting = sweep < 180 ? 1 : -1;
    } else if (previousSweep > 270 && sweep < 90) {
      directionSetting = 1;
    } else if (previousSweep < 90 && sweep > 270) {
      directionSetting = -1;
    }
    previousSweep = sweep;
  }
  // The circle of the first piece stays in the band with the clicked
  // points. Framing the part of it that the arc leaves out takes that part
  // away (both are drawn exclusive-or), so the band shows the arc the click
  // makes: from the start point over the sweep when the direction is +1,
  // the other way round when it is -1.
  tb::FrameArc(&feedbackRect, feedbackStartAngle,
               static_cast<std::int16_t>(directionSetting == 1 ? sweep - 360 : sweep));
}

tb::Handle TPCArcTool::BuildResult() {
  tb::Handle made = TTool::BuildResult();
  // Anything other than a complete three-point element is handed back untouched.
  if (!made || ElementHeader(made)->pointCount != 3) return made;
  ArcElementRecord& a = *CircularArcRecord(made);
  a.fourth = a.first;
  a.direction = directionSetting == 1 ? 1 : 0;
  // The band turns in the view's sense; the record keeps the world's.
  if (layout && layout->firstAxisSign == layout->secondAxisSign) a.direction = a.direction ? 0 : 1;
  return made;
}

// Takes the radius from the second point alone; the third contributes just an angle and may lie
// off the circle.
void TPCArcTool::ComputeElementBounds(tb::Handle element) {
  if (!IsValidElement(element)) return;
  ArcElementRecord& a = *CircularArcRecord(element);
  const double c[2] = {a.first.first, a.first.second};
  const double r = std::hypot(a.second.first - c[0], a.second.second - c[1]);
  NoteElementsChanged();
  a.header.minV = a.circleMinX = c[0] - r;
  a.header.minH = a.circleMinY = c[1] - r;
  a.header.maxV = a.circleMaxX = c[0] + r;
  a.header.maxH = a.circleMaxY = c[1] + r;
  const double square[2] = {(a.circleMinX + a.circleMaxX) / 2, (a.circleMinY + a.circleMaxY) / 2};
  const double p2[2] = {a.second.first, a.second.second};
  const double p3[2] = {a.third.first, a.third.second};
  double start = AngleAbout(square, p2), end = AngleAbout(square, p3);
  // The stored angles always run upwards, so a set flag exchanges the ends. With the start at 10
  // and the end at 80 degrees, a clear flag stores 10 to 80, and a set one stores 80 to 370, the
  // remaining 290 degrees.
  if (a.direction != 0) std::swap(start, end);
  if (end < start) end += 360;
  a.startAngle = static_cast<float>(start);
  a.endAngle = static_cast<float>(end);
  double box[4];
  ArcBoundingBox(true, square, r, start, end, box);
  FinishArcBounds(element, box);
}

// Offers both ends and the divisions between them, using the end on the circle rather than the raw
// third point.
void TPCArcTool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  if (!IsValidElement(element)) return;
  const ArcElementRecord a = *CircularArcRecord(element);
  const double start[2] = {a.second.first, a.second.second};
  const double c[2] = {(a.circleMinX + a.circleMaxX) / 2, (a.circleMinY + a.circleMaxY) / 2};
  double end[2];
  EndOnCircle(a, end);
  tool.AddSegmentDivisionPoints(start, false);
  tool.AddArcDivisionPoints(c, a.startAngle, a.endAngle);
  tool.AddSegmentDivisionPoints(end, false);
}

// A map that reverses orientation turns the arc's run round: reversing its
// sense keeps it on the mapped piece of the circle. This runs after the
// points are mapped, so the copy kept for Undo holds the arc as it was; an
// arc a scale made elliptic is mapped by the elliptic kind, whose frame
// follows the map, and is not reversed.
void TPCArcTool::OnMirrored(tb::Handle element) { ReverseSense(element); }

bool TPCArcTool::GetOpenEnds(tb::Handle element, ToolPoint& end1, ToolPoint& direction1,
                             ToolPoint& end2, ToolPoint& direction2) const {
  if (!IsValidElement(element)) return false;
  const ArcElementRecord& a = *CircularArcRecord(element);
  const double c[2] = {(a.circleMinX + a.circleMaxX) / 2, (a.circleMinY + a.circleMaxY) / 2};
  // Unit vector from the centre out through an end, or (0, 0) for a point on the centre, where
  // there is nothing to normalise.
  auto unit = [&](const Point2DRecord& p) {
    const double dx = p.first - c[0], dy = p.second - c[1];
    const double l = std::hypot(dx, dy);
    return l > 0 ? ToolPoint{dx / l, dy / l} : ToolPoint{0, 0};
  };
  end1 = {a.second.first, a.second.second};
  direction1 = unit(a.second);
  end2 = {a.third.first, a.third.second};
  direction2 = unit(a.third);
  return true;
}

// Leaves both outputs unwritten for an invalid element, so callers must check validity first, as
// NearestVertex does.
void TPCArcTool::GetEndPoints(tb::Handle element, double first[2], double last[2]) const {
  if (!IsValidElement(element)) return;
  const ArcElementRecord& a = *CircularArcRecord(element);
  first[0] = a.second.first;
  first[1] = a.second.second;
  EndOnCircle(a, last);
}

// On entry *distance is the limit to beat, and it shrinks with each hit. With a limit of 5, a
// start 4 away and an end 3 away, the end wins with 3. A tie keeps the earlier point, and without
// a hit the outputs stay as they were.
bool TPCArcTool::NearestVertex(tb::Handle element, const double point[2], double* distance,
                               double out[2]) const {
  if (!IsValidElement(element) || !distance) return false;
  double candidates[2][2];
  GetEndPoints(element, candidates[0], candidates[1]);
  bool taken = false;
  for (const double* c : candidates) {
    const double d = std::hypot(c[0] - point[0], c[1] - point[1]);
    if (d < *distance) {
      *distance = d;
      out[0] = c[0];
      out[1] = c[1];
      taken = true;
    }
  }
  return taken;
}

// Matches by exact equality, without a tolerance, and leaves the centre alone. Replacing the
// second point changes the radius too, hence the recomputation.
void TPCArcTool::ReplaceMatchingVertex(tb::Handle element, const double oldPoint[2],
                                       const double newPoint[2]) {
  if (!IsValidElement(element)) return;
  ArcElementRecord& a = *CircularArcRecord(element);
  const Point2DRecord replacement{newPoint[0], newPoint[1], 0};
  for (Point2DRecord* v : {&a.second, &a.third}) {
    if (v->first == oldPoint[0] && v->second == oldPoint[1]) *v = replacement;
  }
  ComputeElementBounds(element);
}

// Flips just the flag; the stored angles and bounds keep the old sense until ComputeElementBounds
// runs.
void TPCArcTool::ReverseSense(tb::Handle element) {
  if (!IsValidElement(element)) return;
  ArcElementRecord& a = *CircularArcRecord(element);
  a.direction = a.direction == 0 ? 1 : 0;
}

bool TPCArcTool::MoveEndToPoint(tb::Handle* element, std::int16_t, const double pick[2],
                                const double newPoint[2], bool reverse) {
  if (!element || !IsValidElement(*element)) return false;
  const ArcElementRecord arc = *CircularArcRecord(*element);
  const double c[2] = {arc.first.first, arc.first.second};
  const double start[2] = {arc.second.first, arc.second.second};
  double end[2];
  EndOnCircle(arc, end);
  // The answer selects the end to move: 0 is vertex 2, the start, and 1 is vertex 3. `reverse`
  // swaps the two.
  int answer = ChooseSplitPiece(c, start, end, newPoint, pick);
  if (reverse) answer = 1 - answer;
  const std::int16_t moved = answer == 0 ? 2 : 3;
  const std::int16_t other = answer == 0 ? 3 : 2;
  Point2DRecord* v = ElementVertex(*element, moved);
  // The end is already there, so this succeeds without touching the record or gLastMovedEnd.
  if (v->first == newPoint[0] && v->second == newPoint[1]) return true;
  const Point2DRecord old = *v;
  gLastMovedEnd[0] = old.first;
  gLastMovedEnd[1] = old.second;
  v->first = newPoint[0];
  v->second = newPoint[1];
  // Has to be read before the recomputation, which overwrites the stored angles.
  const double before = Sweep(*element);
  ComputeElementBounds(*element);
  const double after = Sweep(*element);
  // The move left no arc or a full turn, so the element goes: through the current list if that
  // removes it, otherwise by direct disposal. Clearing the caller's handle keeps it from being
  // used afterwards.
  if (after == 0 || after == 360) {
    TLayerG* list = layerHandler ? layerHandler->CurrentList() : nullptr;
    if (!list || !list->ObjectListRemove(element)) DisposeElement(element);
    *element = tb::kNoHandle;
    return false;
  }
  // Only a shortened arc leaves a piece over. If the end of an arc from 0 to 90 degrees moves to
  // 30, the original keeps 0 to 30 and the copy covers 30 to 90.
  if (gOptionKeyAtMouseDown && after < before && layerHandler) {
    // The cut-off piece: a copy with the moved end back in place and the
    // other end at the cut; the caller's handle follows it.
    DuplicateElement(element);
    *ElementVertex(*element, moved) = old;
    ElementVertex(*element, other)->first = newPoint[0];
    ElementVertex(*element, other)->second = newPoint[1];
    ComputeElementBounds(*element);
    layerHandler->AddElement(*element, false, false, true);
  }
  return true;
}

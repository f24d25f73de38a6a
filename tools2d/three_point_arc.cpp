/*
 * Keeps a circular arc defined by two ends and a third point that it passes through.
 * ComputeElementBounds turns these points into the circle's square, the start and end angles and
 * the bounds, and drawing, picking, measuring and intersecting read those derived fields. Code
 * that moves a point must therefore recompute the bounds before the derived fields are used again.
 * The edits that move an end rebuild the third point about the old centre first, so that the arc
 * stays on its side of the chord. Conversions build a new element and dispose of the old one.
 */
#include "tools2d/three_point_arc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

#include "context/drawing_context.h"
#include "core/angle_helpers.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "core/preferences.h"
#include "core/real_rects.h"
#include "document/element_edits.h"
#include "document/element_index.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "geometry/conic_helpers.h"
#include "geometry/curve_intersections.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "tools/line_head_elements.h"
#include "tools2d/ellipse_points.h"
#include "tools2d/polyline_tools.h"

ORB_FW_DEFINE_CLASS(T3PtsArcTool, TCircle4Tool)

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr std::int16_t kEllipticArcCommand = 1872;

double AngleAbout(const double c[2], const double p[2]) {
  return SegmentAngle({c[0], c[1]}, {p[0], p[1]});
}

// Angles are in degrees: 0 lies towards smaller first coordinates and 90 towards larger second
// ones. With centre (0, 0) and radius 1, angle 0 gives (-1, 0) and angle 90 gives (0, 1).
// ArcBoundingBox relies on the same convention for its four extreme points.
void PointAtAngle(const double c[2], double r, double t, double out[2]) {
  out[0] = c[0] - r * std::cos(t * kDegree);
  out[1] = c[1] + r * std::sin(t * kDegree);
}

void CentreOfSquare(const ArcElementRecord& a, double c[2]) {
  c[0] = (a.circleMinX + a.circleMaxX) / 2;
  c[1] = (a.circleMinY + a.circleMaxY) / 2;
}

double Dist(const double a[2], const double b[2]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

bool SamePoint(const Point2DRecord& v, const double p[2]) {
  return v.first == p[0] && v.second == p[1];
}

void XY(const Point2DRecord& v, double out[2]) {
  out[0] = v.first;
  out[1] = v.second;
}

std::int16_t Pixel(double x) {
  return static_cast<std::int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
}

// Up to ten turns each way: u comes down below x, then q up above it.
void WidenAngleRange(double& u, double& q, double x) {
  for (int i = 0; i < 10 && x < u; ++i) u -= 360;
  for (int i = 0; i < 10 && x > q; ++i) q += 360;
}

// Handed on by TransformVertices after a conversion, when the caller's own procedure has already
// been run on the old element.
void NoChange(tb::Handle, void*) {}

// Appends the entry while there is room.
void Append(IntersectionResult* results, std::int16_t& count, std::int16_t capacity, double x,
            double y, double parameter) {
  if (count < capacity) results[count++] = {x, y, parameter};
}

// The stored angles ordered, 360 added to both when either is negative.
void OrderedAngles(const ArcElementRecord& a, double& a1, double& a2) {
  a1 = a.startAngle;
  a2 = a.endAngle;
  if (a1 > a2) std::swap(a1, a2);
  if (a1 < 0 || a2 < 0) {
    a1 += 360;
    a2 += 360;
  }
}

// The circle of an arc and its angle range widened by `slack` degrees at
// both ends, for the intersection routines: whether a crossing found on the
// whole circle lies on the arc.
struct ArcSpan {
  double a1 = 0, a2 = 0, c[2] = {0, 0}, w = 0, h = 0;
  ArcSpan(const ArcElementRecord& arc, double slack) {
    OrderedAngles(arc, a1, a2);
    a1 -= slack;
    a2 += slack;
    CentreOfSquare(arc, c);
    w = (arc.circleMaxX - arc.circleMinX) / 2;
    h = (arc.circleMaxY - arc.circleMinY) / 2;
  }
  // A measured angle below the range is tried one turn higher. For an arc from 350 to 380 with a
  // slack of 1, a point at 5 degrees is tested as 365 and lies between 349 and 381.
  bool Holds(const double p[2]) const {
    double t = AngleAbout(c, p);
    if (t < a1) t += 360;
    return t >= a1 - 0.0001 && t <= a2 + 0.0001;
  }
};

}  // namespace

// Which end of the arc moves to x (0 the first, 1 the second) so that the
// piece marked by the pick point s goes away.
int ChooseSplitPiece(const double c[2], const double a[2], const double b[2], const double x[2],
                     const double s[2]) {
  double sOn[2] = {s[0], s[1]};
  const double ds = Dist(s, c);
  if (ds > 0) {
    const double rx = Dist(x, c);
    sOn[0] = c[0] + rx * (s[0] - c[0]) / ds;
    sOn[1] = c[1] + rx * (s[1] - c[1]) / ds;
  }
  const double tol = PrecisionScaleOfSegment(a, b);
  // A cut at one end moves the other end, since moving the end that is already there would change
  // nothing.
  if (Dist(a, x) < tol) return 1;
  if (Dist(b, x) < tol) return 0;
  const int sideX = SideOfChord(a, b, x);
  // When the pick falls across the chord from the cut, the angles are not compared: the end
  // farther from the pick moves, and the first one on a tie.
  if (sideX != SideOfChord(a, b, sOn)) return Dist(sOn, a) < Dist(sOn, b) ? 1 : 0;
  double u = AngleAbout(c, a), q = AngleAbout(c, b);
  const double xa = AngleAbout(c, x), sa = AngleAbout(c, sOn);
  // The range must enclose the cut without exceeding one turn. Ends at 10 and 350 with the cut at
  // 0 first give -350 to 350, which is 700 degrees wide; after the exchange they give -10 to 10.
  // From then on q is the first end's angle, so the answer has to be turned over at the end.
  WidenAngleRange(u, q, xa);
  bool exchanged = false;
  if (q - u > 360) {
    std::swap(u, q);
    exchanged = true;
    WidenAngleRange(u, q, xa);
  }
  int answer = 0;
  // The pick's angle is tried as it is and one turn higher, because the widened range may reach
  // past 360. A pick between the cut and q means that the end at q moves; a pick on the cut itself
  // counts as this case.
  if ((xa <= sa && sa <= q) || (xa <= sa + 360 && q >= sa + 360)) {
    answer = 1;
  } else if ((u <= sa && sa <= xa) || (u <= sa + 360 && xa >= sa + 360)) {
    answer = 0;
  }
  if (sideX == -1 || exchanged) answer = 1 - answer;
  return answer;
}

// Finds the point halfway along the arc by adding the two radius vectors, whose sum points along
// the bisector. For c = (0, 0), a = (1, 0) and b = (0, 1) this gives about (0.707, 0.707); if that
// is not on the wanted side of the chord, the opposite point (-0.707, -0.707) is taken, the middle
// of the long way round. The radius comes from a alone, and when a, b and c coincide the result is
// a.
void ArcMidPoint(const double c[2], const double a[2], const double b[2], int side, double out[2]) {
  const double r = Dist(a, c);
  double u[2] = {(a[0] - c[0]) + (b[0] - c[0]), (a[1] - c[1]) + (b[1] - c[1])};
  double length = std::hypot(u[0], u[1]);
  if (!(length > 0)) {
    // a and b opposite through c: the mid direction is the chord's normal.
    u[0] = -(b[1] - a[1]);
    u[1] = b[0] - a[0];
    length = std::hypot(u[0], u[1]);
    if (!(length > 0)) {
      out[0] = a[0];
      out[1] = a[1];
      return;
    }
  }
  out[0] = c[0] + r * u[0] / length;
  out[1] = c[1] + r * u[1] / length;
  if (SideOfChord(a, b, out) != side) {
    out[0] = c[0] - r * u[0] / length;
    out[1] = c[1] - r * u[1] / length;
  }
}

// Starts from TTool's defaults, passing over those of the direct base TCircle4Tool. The call comes
// first so that it cannot overwrite the values set here.
void T3PtsArcTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 3;
  minimumPoints = 3;
  completionCode = 3;
  extraCount = 0;
  clickedCount = 0;
  suspendable = 1;
  noSnapping = 0;
  alwaysTrack = 1;
  handleStyle = 3;
  splittable = 1;
  convertBeforeRotating = 0;
}

std::int32_t T3PtsArcTool::ElementHandleSize(std::int32_t, std::int32_t, std::int32_t) const {
  return kArcRecordSize;
}

bool T3PtsArcTool::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  return e && tb::GetHandleSize(element) == kArcRecordSize && e->pointCount == 3;
}

bool T3PtsArcTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || tb::GetHandleSize(element) != kArcRecordSize) return false;
  // The count may still be in the foreign byte order at this stage, so it is read through
  // StoredPointCount and not compared directly as in IsValidElement.
  const std::int16_t count = StoredPointCount(e->pointCount, foreign);
  return count == 3;
}

bool T3PtsArcTool::IsOpenPath(tb::Handle element) const {
  if (!IsValidElement(element)) return false;
  const ArcElementRecord& a = *CircularArcRecord(element);
  // A sweep of 0 or of exactly 360 degrees has no separate ends and counts as closed.
  const double sweep = std::fabs(double(a.endAngle) - double(a.startAngle));
  return sweep != 0 && sweep != 360;
}

// The centre is derived from the stored square and is thus as recent as the last
// ComputeElementBounds. When the element is refused, the output is left untouched.
bool T3PtsArcTool::GetCentre(tb::Handle element, tb::Point, double centre[2]) const {
  if (!IsValidElement(element)) return false;
  CentreOfSquare(*CircularArcRecord(element), centre);
  return true;
}

void T3PtsArcTool::GetTwoPoints(tb::Handle element, double radii[2], double centre[2]) const {
  if (!IsValidElement(element)) return;
  const ArcElementRecord& a = *CircularArcRecord(element);
  radii[0] = (a.circleMaxX - a.circleMinX) / 2;
  radii[1] = (a.circleMaxY - a.circleMinY) / 2;
  CentreOfSquare(a, centre);
}

void T3PtsArcTool::GetEndPoints(tb::Handle element, double first[2], double last[2]) const {
  if (!IsValidElement(element)) return;
  XY(CircularArcRecord(element)->first, first);
  XY(CircularArcRecord(element)->second, last);
}

// The directions are unit vectors from the centre out to the ends, not tangents; EndDirectionAt
// gives the tangent. An end that lies on the centre gets (0, 0).
bool T3PtsArcTool::GetOpenEnds(tb::Handle element, ToolPoint& end1, ToolPoint& direction1,
                               ToolPoint& end2, ToolPoint& direction2) const {
  if (!IsValidElement(element)) return false;
  const ArcElementRecord& a = *CircularArcRecord(element);
  double c[2];
  CentreOfSquare(a, c);
  auto unit = [&](const Point2DRecord& p) {
    const double dx = p.first - c[0], dy = p.second - c[1];
    const double l = std::hypot(dx, dy);
    return l > 0 ? ToolPoint{dx / l, dy / l} : ToolPoint{0, 0};
  };
  end1 = {a.first.first, a.first.second};
  direction1 = unit(a.first);
  end2 = {a.second.first, a.second.second};
  direction2 = unit(a.second);
  return true;
}

// The area is that of the sector closed through the centre, not of the segment cut off by the
// chord. A quarter arc (sweep 90) of radius 2 has a length of pi and an area of pi. Refused
// elements measure 0.
void T3PtsArcTool::MeasureElement(tb::Handle element, bool, double& length, bool, double& area,
                                  double& third) const {
  length = area = third = 0;
  if (!IsValidElement(element)) return;
  const ArcElementRecord& a = *CircularArcRecord(element);
  const double r = (a.circleMaxX - a.circleMinX) / 2;
  const double sweep = std::fabs(double(a.endAngle) - double(a.startAngle));
  length = sweep / 360 * 2 * std::numbers::pi * r;
  area = sweep / 360 * std::numbers::pi * r * r;
}

// The distance is both input and output: an end is taken when it is strictly nearer than the value
// passed in, so a caller can run this over several elements and keep the best. Coinciding ends are
// not offered, and neither is the third point.
bool T3PtsArcTool::NearestVertex(tb::Handle element, const double point[2], double* distance,
                                 double out[2]) const {
  if (!IsValidElement(element) || !distance) return false;
  const ArcElementRecord& a = *CircularArcRecord(element);
  if (a.first.first == a.second.first && a.first.second == a.second.second) return false;
  bool taken = false;
  for (const Point2DRecord* v : {&a.first, &a.second}) {
    const double d = std::hypot(v->first - point[0], v->second - point[1]);
    if (d < *distance) {
      *distance = d;
      out[0] = v->first;
      out[1] = v->second;
      taken = true;
    }
  }
  return taken;
}

void T3PtsArcTool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  if (!IsValidElement(element)) return;
  const ArcElementRecord a = *CircularArcRecord(element);
  double p[2], c[2];
  XY(a.first, p);
  tool.AddSegmentDivisionPoints(p, false);
  XY(a.second, p);
  tool.AddSegmentDivisionPoints(p, false);
  CentreOfSquare(a, c);
  tool.AddArcDivisionPoints(c, a.startAngle, a.endAngle);
}

// An arc's box is spanned by its ends and by those of the circle's four extreme points that the
// range covers, so at most six points are gathered. For a unit circle about (0, 0) from 45 to 135
// degrees, 90 is covered and the box runs from (-0.707, 0.707) to (0.707, 1); with the centre
// included its lower second coordinate becomes 0.
void T3PtsArcTool::ArcBoundingBox(bool includeCentre, const double c[2], double r, double a,
                                  double b, double out[4]) const {
  if (a < 0 || b < 0) {
    a += 360;
    b += 360;
  }
  double points[6][2];
  int n = 0;
  // The range may run past 360, so a direction is also tried one turn higher: 350 to 380 covers 0
  // as 360.
  auto covers = [&](double d) { return (a <= d && b >= d) || (a <= d + 360 && b >= d + 360); };
  if (covers(0)) {
    points[n][0] = c[0] - r;
    points[n++][1] = c[1];
  }
  if (covers(90)) {
    points[n][0] = c[0];
    points[n++][1] = c[1] + r;
  }
  if (covers(180)) {
    points[n][0] = c[0] + r;
    points[n++][1] = c[1];
  }
  if (covers(270)) {
    points[n][0] = c[0];
    points[n++][1] = c[1] - r;
  }
  PointAtAngle(c, r, b, points[n++]);
  PointAtAngle(c, r, a, points[n++]);
  const double* start = includeCentre ? c : points[0];
  out[0] = out[2] = start[0];
  out[1] = out[3] = start[1];
  for (int i = 0; i < n; ++i) {
    out[0] = std::min(out[0], points[i][0]);
    out[1] = std::min(out[1], points[i][1]);
    out[2] = std::max(out[2], points[i][0]);
    out[3] = std::max(out[3], points[i][1]);
  }
}

// Widens the box to hold the three defining points and stores it in the header. The head margin is
// added last, because it works on the element's stored bounds and would be overwritten if it came
// earlier.
void T3PtsArcTool::FinishArcBounds(tb::Handle element, double box[4]) {
  ArcElementRecord& a = *CircularArcRecord(element);
  for (const Point2DRecord* v : {&a.first, &a.second, &a.third}) {
    const double x = v->first, y = v->second;  // copies: the record is packed
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
  }
  NoteElementsChanged();
  a.header.minV = box[0];
  a.header.minH = box[1];
  a.header.maxV = box[2];
  a.header.maxH = box[3];
  AddHeadMarginToBounds(element);
}

// Derives the square, the angles and the bounds from the three points, and must run after a change
// to any of them. The start angle is the lower end of the range and may belong to the second
// point, so code that needs to match an end with an angle has to compare positions.
void T3PtsArcTool::ComputeElementBounds(tb::Handle element) {
  // One look-up of the block: the bounds of every arc are recomputed on
  // each change of a drawing.
  const std::span<std::uint8_t> bytes = tb::Bytes(element);
  if (bytes.size() != std::size_t(kArcRecordSize)) return;
  ArcElementRecord& a = *reinterpret_cast<ArcElementRecord*>(bytes.data());
  if (a.header.pointCount != 3) return;
  // The circle through the three points, as the three-point circle builds
  // it (collinear points give the half circle over the first two, the third
  // becoming the second).
  const double p1[2] = {a.first.first, a.first.second};
  const double p2[2] = {a.second.first, a.second.second};
  double p3[2] = {a.third.first, a.third.second};
  double c[2], r = 0;
  bool collapsed = false;
  CircleThroughThreePoints(p1, p2, p3, c, r, collapsed);
  if (collapsed) {
    a.third = a.second;
    p3[0] = p2[0];
    p3[1] = p2[1];
  }
  a.circleMinX = c[0] - r;
  a.circleMinY = c[1] - r;
  a.circleMaxX = c[0] + r;
  a.circleMaxY = c[1] + r;
  // The centre is taken back from the stored square, so that the angles refer to the same centre
  // that the other methods will compute.
  CentreOfSquare(a, c);
  double a1 = AngleAbout(c, p1), a2 = AngleAbout(c, p2);
  const double a3 = AngleAbout(c, p3);
  // The third point decides which way round the arc goes. With ends at 350 and 20 and the third
  // point at 5, the ordered range 20 to 350 misses it, so the range becomes 350 to 380, a sweep of
  // 30. With the third point at 180 it stays 20 to 350.
  if (a2 < a1) std::swap(a1, a2);
  if (a3 < a1 || a3 > a2) {
    std::swap(a1, a2);
    a2 += 360;
  }
  double box[4];
  ArcBoundingBox(true, c, (a.circleMaxY - a.circleMinY) / 2, a1, a2, box);
  a.startAngle = static_cast<float>(a1);
  a.endAngle = static_cast<float>(a2);
  FinishArcBounds(element, box);
}

tb::Handle T3PtsArcTool::BuildResult() {
  tb::Handle made = TTool::BuildResult();
  if (!made || ElementHeader(made)->pointCount != 3) return made;
  ArcElementRecord& a = *CircularArcRecord(made);
  if (a.third.first == a.second.first && a.third.second == a.second.second) {
    // A third click on the second: the half circle over the chord, on the
    // side the rubber band last turned to.
    const double m[2] = {(a.first.first + a.second.first) / 2,
                         (a.first.second + a.second.second) / 2};
    // Half the chord, turned a quarter and added to the midpoint, gives a point on the half
    // circle. For ends (0, 0) and (0, 2) the midpoint is (0, 1) and the half chord (0, 1), so the
    // third point becomes (1, 1) or (-1, 1) depending on the orientation.
    const double h[2] = {(a.second.first - a.first.first) / 2,
                         (a.second.second - a.first.second) / 2};
    if (gArcOrientation >= 0) {
      a.third.first = m[0] + h[1];
      a.third.second = m[1] - h[0];
    } else {
      a.third.first = m[0] - h[1];
      a.third.second = m[1] + h[0];
    }
  }
  return made;
}

void T3PtsArcTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  if (!IsValidElement(element) || !drawingContext || !layout) return;
  const ArcElementRecord a = *CircularArcRecord(element);
  const RealRect r = layout->LayOutWorldRectToScreenF(
      RealRect{a.circleMinX, a.circleMinY, a.circleMaxX, a.circleMaxY});
  // A mirrored axis can exchange the minimum and maximum on the screen, so the corners are put in
  // order again.
  const PixelRect screen{std::min(r.minFirst, r.maxFirst), std::min(r.minSecond, r.maxSecond),
                         std::max(r.minFirst, r.maxFirst), std::max(r.minSecond, r.maxSecond)};
  double s = a.startAngle, e = a.endAngle;
  // A mirrored axis mirrors the angles too. With the first axis turned, 30 to 90 becomes 150 to
  // 90, so the sweep passed on is -60 and the arc still begins at its start angle. With both axes
  // turned it becomes 210 to 270 and the sweep is positive again.
  if (layout->firstAxisSign != 1) {
    s = 180 - s;
    e = 180 - e;
  }
  if (layout->secondAxisSign != 1) {
    s = 360 - s;
    e = 360 - e;
  }
  std::int16_t fill = a.header.fillPattern;
  tb::RGBColor penColour = a.header.penColour, fillColour = a.header.fillColour;
  // The colours and the fill are passed as local copies, so that what is changed for drawing does
  // not reach the element. The fill is drawn before the outline, which would otherwise be partly
  // covered.
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  tb::RGBForeColor(&fillColour);
  // Drawn from s over e - s: the context puts the pen's start head on the
  // first point of the arc it draws, so the start head sits at the start
  // angle, where the arc's polyline and its head elements start too.
  if (fill > 0) drawingContext->DrawArc(screen, s, e - s, fill);
  tb::RGBForeColor(&penColour);
  drawingContext->ApplyPenRecord(a.header.pen);
  drawingContext->DrawArc(screen, s, e - s, 0);
}

// The count is the number of points already clicked. None goes to the base class, one draws a
// straight line to the pointer, and two draw the arc through the first click, the second click
// (from) and the pointer (to).
void T3PtsArcTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                       std::uint8_t& shown, std::uint8_t& drawn,
                                       std::int16_t mode) {
  if (count == 0) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  if (count == 1) {
    shown = 1;
    drawn = 1;
    if (gPreferences.showVertices) return;  // the coordinate monitor measures instead
    tb::MoveTo(from.h, from.v);
    tb::LineTo(to.h, to.v);
    return;
  }
  if (count != 2 || !layout || !Points()) return;
  drawn = 1;
  const ToolPoint& w = Points()[0];
  // The first click is kept in world coordinates and is converted on each call, so it follows the
  // current view.
  const tb::Point a = layout->LayOutWorldToScreenPoint({w.v, w.h});
  // The centre of the circle through a, from and to; the midpoint of a and
  // from when there is none.
  double c[2] = {(a.v + from.v) / 2.0, (a.h + from.h) / 2.0};
  if (!(from == to)) {
    const double q[2] = {double(a.v), double(a.h)}, anchor[2] = {double(from.v), double(from.h)},
                 current[2] = {double(to.v), double(to.h)};
    double crossing[2];
    if (ThreePointBandCrossing(q, anchor, current, crossing) != 0) {
      c[0] = crossing[0];
      c[1] = crossing[1];
    }
  }
  const double radius = std::round(std::hypot(from.v - c[0], from.h - c[1]));
  const tb::Rect square{Pixel(c[0] - radius), Pixel(c[1] - radius), Pixel(c[0] + radius),
                        Pixel(c[1] + radius)};
  std::int16_t angleA = 0, angleP = 0;
  tb::PtToAngle(&square, a, &angleA);
  tb::PtToAngle(&square, from, &angleP);
  // The orientation decides which of the two clicks the arc starts from. The end is then lifted
  // above the start to give a positive sweep: 300 and 40 become 300 and 400, a sweep of 100.
  if (gArcOrientation >= 0) {
    feedbackStartAngle = angleA;
    feedbackEndAngle = angleP;
  } else {
    feedbackStartAngle = angleP;
    feedbackEndAngle = angleA;
  }
  if (feedbackEndAngle < feedbackStartAngle) feedbackEndAngle += 360;
  tb::FrameArc(&square, feedbackStartAngle,
               static_cast<std::int16_t>(feedbackEndAngle - feedbackStartAngle));
}

// A filled arc is hit anywhere in its sector, an unfilled one within twice the pick distance of
// the circle; both allow one degree beyond the ends. A hit records the centre, the two half axes,
// the angle range and the pick's own angle, in the layout whose first six values IntersectWithArc
// reads back.
bool T3PtsArcTool::HitTest(tb::Handle element, PickRecord& record) {
  if (!IsValidElement(element)) return false;
  const ArcElementRecord& a = *CircularArcRecord(element);
  double c[2];
  CentreOfSquare(a, c);
  const double r = (a.circleMaxY - a.circleMinY) / 2;
  const double d = Dist(record.pickPoint, c);
  const bool radial =
      a.header.fillPattern != 0 ? d <= r : std::fabs(r - d) < 2 * record.pickDistance;
  if (!radial) return false;
  double a1, a2;
  OrderedAngles(a, a1, a2);
  double t = AngleAbout(c, record.pickPoint);
  if (t < a1 - 1) t += 360;
  // A pick just before a start at 0 reads as just below 360.
  if (t > a2 + 1) t -= 360;
  if (t < a1 - 1 || t > a2 + 1) return false;
  record.hitFlag = 2;
  record.hitGeometry = 13;
  record.geometry[0] = c[0];
  record.geometry[1] = c[1];
  record.geometry[2] = 0;
  record.geometry[3] = r;
  record.geometry[4] = r;
  record.geometry[5] = 0;
  record.geometry[6] = a1;
  record.geometry[7] = a2;
  record.geometry[8] = t;
  const double p1[2] = {a.first.first, a.first.second};
  const double p2[2] = {a.second.first, a.second.second};
  record.hitIndex = Dist(record.pickPoint, p1) < Dist(record.pickPoint, p2) ? 1 : 2;
  return true;
}

bool T3PtsArcTool::TransformVertices(tb::Handle* element, TransformRecord& record,
                                     BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  // Codes 3 and 4 carry a matrix. When its two rows differ in length, a circle would not stay a
  // circle, so the element first becomes an elliptic arc and that element's tool applies the
  // transform. The caller's procedure runs before the conversion, while the original element still
  // exists.
  if ((record.code == 3 || record.code == 4) && !IsMeasuringDimension() &&
      std::hypot(record.m1, record.m2) != std::hypot(record.m3, record.m4)) {
    if (before) before(*element, userData);
    ConvertToEllipticArc(element);
    TTool* converted = *element ? ToolOfElement(*element) : nullptr;
    if (!converted) return false;
    converted->SetSelected(*element, 1);
    return converted->TransformVertices(element, record, NoChange, nullptr);
  }
  if (record.code == 1) {
    if (before) before(*element, userData);
    return MoveSelectedVertices(*element, record, before, userData);
  }
  return TTool::TransformVertices(element, record, before, userData);
}

// Shifts the flagged points and solves the circle again, so moving a single point usually changes
// the radius and centre as well. The procedure argument is unused here because TransformVertices
// has already called it.
bool T3PtsArcTool::MoveSelectedVertices(tb::Handle element, TransformRecord& record,
                                        BeforeChangeProc, void*) {
  if (!IsValidElement(element)) return false;
  for (std::int16_t i = 1; i <= 3; ++i) {
    Point2DRecord* v = ElementVertex(element, i);
    if (!v->flag) continue;
    v->first += record.v;
    v->second += record.h;
  }
  ComputeElementBounds(element);
  return true;
}

void T3PtsArcTool::ConvertToEllipticArc(tb::Handle* element) {
  if (!element || !IsValidElement(*element) || !toolHandler) return;
  TTool* target = toolHandler->FindToolById(kEllipticArcCommand);
  if (!target) return;
  const std::int32_t size = target->ElementHandleSize(5);
  // The owner frees the new block if a step before the release fails; the old element is disposed
  // of only once the new one is complete.
  tb::OwnedHandle made(tb::NewHandleClear(size));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  target->InitElementStyle(made.get());
  CopyElementAttributes(*element, made.get());
  ElementHeader(made.get())->pointCount = 5;
  double c[2], p1[2], p2[2];
  GetCentre(*element, tb::Point{}, c);
  GetEndPoints(*element, p1, p2);
  const double r = Dist(c, p1);
  const ArcElementRecord& a = *CircularArcRecord(*element);
  // The elliptic arc's five points are the centre, the ends of two perpendicular half axes of
  // equal length, and the start and end of the arc. The last two come from the stored angles, not
  // from the first and second points, whose order may be the reverse.
  double points[5][2] = {{c[0], c[1]}, {c[0], c[1] + r}, {c[0] + r, c[1]}, {0, 0}, {0, 0}};
  PointAtAngle(c, r, a.startAngle, points[3]);
  PointAtAngle(c, r, a.endAngle, points[4]);
  for (std::int16_t i = 1; i <= 5; ++i) {
    ElementVertex(made.get(), i)->first = points[i - 1][0];
    ElementVertex(made.get(), i)->second = points[i - 1][1];
  }
  tb::Deref(made.get())[208] = 1;
  DisposeElement(element);
  *element = made.release();
}

// Trims or extends the arc to a new end point; the pick tells which piece goes, and reverse
// selects the other end. True means that the element still exists, including the case where the
// end was already there. False comes either with a refused element or after the arc has vanished,
// in which case the handle has been cleared.
bool T3PtsArcTool::MoveEndToPoint(tb::Handle* element, std::int16_t, const double pick[2],
                                  const double newPoint[2], bool reverse) {
  if (!element || !IsValidElement(*element)) return false;
  double c[2], p1[2], p2[2], p3[2];
  {
    const ArcElementRecord& a = *CircularArcRecord(*element);
    CentreOfSquare(a, c);
    XY(a.first, p1);
    XY(a.second, p2);
    XY(a.third, p3);
  }
  int answer = ChooseSplitPiece(c, p1, p2, newPoint, pick);
  if (reverse) answer = 1 - answer;
  Point2DRecord* end = ElementVertex(*element, answer == 0 ? 1 : 2);
  if (SamePoint(*end, newPoint)) return true;
  // The side has to be read before the end moves, since afterwards the old third point may no
  // longer lie on the remaining arc. The new third point is then set halfway along the arc about
  // the old centre.
  const int side = SideOfChord(p1, p2, p3);
  const double old[2] = {end->first, end->second};
  gLastMovedEnd[0] = old[0];
  gLastMovedEnd[1] = old[1];
  end->first = newPoint[0];
  end->second = newPoint[1];
  {
    ArcElementRecord& a = *CircularArcRecord(*element);
    XY(a.first, p1);
    XY(a.second, p2);
    double mid[2];
    ArcMidPoint(c, p1, p2, side, mid);
    a.third.first = mid[0];
    a.third.second = mid[1];
  }
  const double before = std::fabs(double(CircularArcRecord(*element)->endAngle) -
                                  double(CircularArcRecord(*element)->startAngle));
  ComputeElementBounds(*element);
  const double after = std::fabs(double(CircularArcRecord(*element)->endAngle) -
                                 double(CircularArcRecord(*element)->startAngle));
  // A sweep of 0 or 360 means that the ends have met and nothing is left to keep. The element is
  // taken out of the current list, or disposed of directly when there is no list or the removal
  // fails.
  if (after == 360 || after == 0) {
    TLayerG* list = layerHandler ? layerHandler->CurrentList() : nullptr;
    if (!list || !list->ObjectListRemove(element)) DisposeElement(element);
    *element = tb::kNoHandle;
    return false;
  }
  // Applies only when the arc became shorter: after an extension there is no cut-off piece to
  // build.
  if (gOptionKeyAtMouseDown && after < before && layerHandler) {
    // The cut-off piece: from the end's old place to the cut, on the same
    // side about the old centre.
    Point2DRecord piece[3] = {};
    piece[0] = {old[0], old[1], 1};
    piece[1] = {newPoint[0], newPoint[1], 1};
    double mid[2];
    ArcMidPoint(c, old, newPoint, side, mid);
    piece[2] = {mid[0], mid[1], 1};
    BuildElementWithTool(*layerHandler, *this, 3, piece, true, false, true);
  }
  return true;
}

// Ends are matched by exact coordinates, and both are replaced when both match. The side and
// centre are taken before the replacement and the third point is rebuilt from them, so the arc
// keeps its side. A replaced end loses its flag.
void T3PtsArcTool::ReplaceMatchingVertex(tb::Handle element, const double oldPoint[2],
                                         const double newPoint[2]) {
  if (!IsValidElement(element)) return;
  ArcElementRecord& a = *CircularArcRecord(element);
  double c[2], p1[2], p2[2], p3[2];
  XY(a.first, p1);
  XY(a.second, p2);
  XY(a.third, p3);
  const int side = SideOfChord(p1, p2, p3);
  CentreOfSquare(a, c);
  const Point2DRecord replacement{newPoint[0], newPoint[1], 0};
  if (SamePoint(a.first, oldPoint)) a.first = replacement;
  if (SamePoint(a.second, oldPoint)) a.second = replacement;
  XY(a.first, p1);
  XY(a.second, p2);
  double mid[2];
  ArcMidPoint(c, p1, p2, side, mid);
  a.third.first = mid[0];
  a.third.second = mid[1];
  ComputeElementBounds(element);
}

// Gives the unit tangent at an end, pointing into the arc. For centre (0, 0) and a start at (-1,
// 0), angle 0, the result is (0, 1), towards increasing angles. A point that is not at the start
// angle is treated as the other end and gets the opposite turn.
void T3PtsArcTool::EndDirectionAt(tb::Handle element, const double point[2], double out[2]) const {
  double c[2];
  if (!GetCentre(element, tb::Point{}, c)) return;
  double v[2] = {point[0] - c[0], point[1] - c[1]};
  const double l = std::hypot(v[0], v[1]);
  if (l > 0) {
    v[0] /= l;
    v[1] /= l;
  }
  const double f = AngleAbout(c, point);
  const double start = CircularArcRecord(element)->startAngle;
  const double gap = std::fabs(f - start);
  // The stored start may be 360 where the measured angle is 0, so a gap of nearly a full turn also
  // counts as the start.
  if (gap < 0.001 || std::fabs(gap - 360) < 0.001) {
    out[0] = v[1];
    out[1] = -v[0];
  } else {
    out[0] = -v[1];
    out[1] = v[0];
  }
}

void T3PtsArcTool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !IsValidElement(*element) || !toolHandler) return;
  // The square and angles are brought up to date first, because the points below are computed from
  // them and not from the three defining points.
  ComputeElementBounds(*element);
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->ToolOfKind(2));
  if (!polyline) return;
  const ArcElementRecord a = *CircularArcRecord(*element);
  // A preferences file may hold fewer than the two points an arc needs.
  const std::int16_t setting = std::max<std::int16_t>(gPreferences.arcSegments, 2);
  const bool filled = a.header.fillPattern > 0;
  // A filled arc needs two more points for the way through the centre: a setting of 20 gives 20
  // points unfilled and 22 filled.
  const std::int16_t n = static_cast<std::int16_t>(setting + (filled ? 2 : 0));
  tb::OwnedHandle made(tb::NewHandleClear(polyline->ElementHandleSize(n, 1, 0)));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  polyline->InitElementStyle(made.get());
  ElementHeader(made.get())->pointCount = n;
  CopyElementAttributes(*element, made.get());
  // The points of the circle square's ellipse from the start to the end
  // angle; a filled arc closes through the centre.
  const double box[4] = {a.circleMinX, a.circleMinY, a.circleMaxX, a.circleMaxY};
  EllipseArcPoints(box, setting, ElementVertex(made.get(), 1), a.startAngle, a.endAngle, filled);
  tb::Handle result = made.release();
  if (!filled && IsThroughThreePoints()) {
    // The exact defining ends replace the computed first and last points.
    const Point2DRecord first = a.first, second = a.second;
    const Point2DRecord computed = *ElementVertex(result, 1);
    const double d1 = std::hypot(first.first - computed.first, first.second - computed.second);
    const double d2 = std::hypot(second.first - computed.first, second.second - computed.second);
    // The computed points begin at the start angle, which may belong to the second point, so the
    // nearer defining end is put first. Copying the exact ends keeps the polyline joined to
    // neighbours that share those coordinates.
    const bool firstGoesFirst = d1 < d2;
    *ElementVertex(result, 1) = firstGoesFirst ? first : second;
    *ElementVertex(result, setting) = firstGoesFirst ? second : first;
  }
  polyline->MakeSingleFigure(&result);
  polyline->ComputeElementBounds(result);
  DisposeElement(element);
  *element = result;
}

// Builds the line heads of the arc's two ends as separate elements. An output stays empty when its
// end has no head, and a null output pointer skips that end.
void T3PtsArcTool::GetDerivedElements(tb::Handle element, tb::Handle* first,
                                      tb::Handle* second) const {
  if (first) *first = tb::kNoHandle;
  if (second) *second = tb::kNoHandle;
  if (!IsValidElement(element) || !toolHandler) return;
  const ArcElementRecord a = *CircularArcRecord(element);
  double c[2];
  CentreOfSquare(a, c);
  const double r = (a.circleMaxY - a.circleMinY) / 2;
  // Subtracting 90 suits the sine and cosine used below and gives the same points as PointAtAngle:
  // a start of 0 becomes 270 and yields (c[0] - r, c[1]).
  double s = a.startAngle - 90.0, e = a.endAngle - 90.0;
  if (s > e) std::swap(s, e);
  if (s < 0 || e < 0) {
    s += 360;
    e += 360;
  }
  s *= kDegree;
  e *= kDegree;
  const double startPoint[2] = {c[0] + r * std::sin(s), c[1] + r * std::cos(s)};
  const double endPoint[2] = {c[0] + r * std::sin(e), c[1] + r * std::cos(e)};
  // The tangents: the radial vectors turned a quarter, in the sense of
  // increasing angles; each head points away from the arc.
  const double startAlong[2] = {std::cos(s), -std::sin(s)};
  const double endAlong[2] = {std::cos(e), -std::sin(e)};
  if (first && a.header.pen.startHead != 0) {
    // A point one unit along the tangent on the arc's side gives the head its direction. At the
    // far end the tangent is subtracted, because the arc lies towards smaller angles there.
    const double behind[2] = {startPoint[0] + startAlong[0], startPoint[1] + startAlong[1]};
    *first = CreateLineHeadElements(*toolHandler, a.header.pen.startHead, startPoint, behind,
                                    a.header.penColour);
  }
  if (second && a.header.pen.endHead != 0) {
    const double behind[2] = {endPoint[0] - endAlong[0], endPoint[1] - endAlong[1]};
    *second = CreateLineHeadElements(*toolHandler, a.header.pen.endHead, endPoint, behind,
                                     a.header.penColour);
  }
}

void T3PtsArcTool::SwapElementByteOrder(tb::Handle element) {
  // A shorter block is left alone, as the swap would reach past its end.
  if (tb::GetHandleSize(element) < kArcRecordSize) return;
  SwapArcElement(tb::Deref(element));
}

// On entry the count is the room in the results, on return the number stored. Crossings are found
// on the whole circle, then kept if they lie on the segment (parameter 0 to 1 with a small
// tolerance) and within the arc's range. The count is 0 for a refused element.
void T3PtsArcTool::IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                                        IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const ArcElementRecord& arc = *CircularArcRecord(element);
  const ArcSpan span(arc, 1e-10);
  const double* c = span.c;
  const double w = span.w, h = span.h;
  RealPoint p1{a.v, a.h}, p2{b.v, b.h}, reference{a.v, a.h};
  IntersectEllipseWithLine({c[0], c[1]}, {0, h}, {w, 0}, p1, p2, reference);
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found; ++i) {
    const IntersectionEntry& x = entries[i];
    if (x.parameter < -0.0001 || x.parameter > 1.0001) continue;
    const double p[2] = {x.x, x.y};
    if (!span.Holds(p)) continue;
    Append(results, count, capacity, x.x, x.y, x.parameter);
  }
}

// Crosses the two full ellipses and keeps the points that lie on both arcs. The other arc comes
// from a pick record: its centre and half axes feed the crossing, and ArcAngleOfPoint checks its
// range. The stored parameter is the angle on that other arc, not on this one.
void T3PtsArcTool::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                    IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const ArcElementRecord& arc = *CircularArcRecord(element);
  const ArcSpan span(arc, 1);
  const double* c = span.c;
  const double w = span.w, h = span.h;
  const double* g = geometry.geometry;
  RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
  IntersectEllipses({c[0], c[1]}, {0, h}, {w, 0}, {g[0], g[1]}, {g[2], g[3]}, {g[4], g[5]},
                    reference);
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  // The entries are copied out first, so that the loop does not depend on the shared results
  // staying unchanged during its calls.
  const IntersectionEntry copy[kIntersectionRoom] = {entries[0], entries[1], entries[2],
                                                     entries[3]};
  for (std::int16_t i = 0; i < found && i < kIntersectionRoom; ++i) {
    const double p[2] = {copy[i].x, copy[i].y};
    if (!span.Holds(p)) continue;
    double other = 0;
    if (!ArcAngleOfPoint(p, g, &other)) continue;
    Append(results, count, capacity, p[0], p[1], other);
  }
}

// Works like IntersectWithSegment, with the curve's three points taken from the pick record and
// the parameter running along the curve. The arc's range is widened by a whole degree here,
// against almost nothing for a segment, so a crossing just beyond an end is still reported.
void T3PtsArcTool::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                          IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const ArcElementRecord& arc = *CircularArcRecord(element);
  const ArcSpan span(arc, 1);
  const double* c = span.c;
  const double w = span.w, h = span.h;
  const double* g = geometry.geometry;
  RealPoint q0{g[0], g[1]}, q1{g[2], g[3]}, q2{g[4], g[5]};
  RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
  IntersectEllipseWithQuadratic({c[0], c[1]}, {0, h}, {w, 0}, q0, q1, q2, reference);
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found; ++i) {
    const IntersectionEntry& x = entries[i];
    if (x.parameter < -0.0001 || x.parameter > 1.0001) continue;
    const double p[2] = {x.x, x.y};
    if (!span.Holds(p)) continue;
    Append(results, count, capacity, x.x, x.y, x.parameter);
  }
}

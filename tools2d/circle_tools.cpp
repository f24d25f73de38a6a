/*
 * Draws, picks, measures, intersects and converts circles and axis-parallel ellipses. The shared
 * methods work from the bounds in the element header: EllipseOfBounds turns them into a centre and
 * two half axes, and the vertices are not consulted there. The tools with defining vertices
 * rewrite those bounds in ComputeElementBounds, so it has to run after a vertex changes and before
 * the element is drawn or picked. Shapes that bounds cannot express go to other tools: a cut makes
 * an arc, an uneven map makes an ellipse, and a third conversion makes a polyline. The new element
 * then replaces the old one through the caller's handle pointer.
 */
#include "tools2d/circle_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "context/drawing_context.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "core/preferences.h"
#include "document/element_edits.h"
#include "document/element_index.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "geometry/conic_helpers.h"
#include "geometry/curve_intersections.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "tools2d/ellipse_points.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/unit_helpers.h"

ORB_FW_DEFINE_CLASS(TCircle1Tool, TRectangle1Tool)
ORB_FW_DEFINE_CLASS(TCircle2Tool, TCircle1Tool)
ORB_FW_DEFINE_CLASS(TCircle3Tool, TCircle1Tool)
ORB_FW_DEFINE_CLASS(TCircle4Tool, TCircle1Tool)

namespace {

// These commands are looked up in toolHandler at the moment of a conversion. When the lookup finds
// no tool, the conversion stops and the element stays as it was.
constexpr std::int16_t kEllipseCommand = 1884;
constexpr std::int16_t kThreePointArcCommand = 1870;
constexpr std::int16_t kEllipticalArcCommand = 1872;
constexpr std::int16_t kPolylineCommand = 1840;
// The elliptical arc record's direction byte: 1 runs from the start point to
// the end point with increasing parameter, 0 with decreasing parameter.
constexpr std::int32_t kEllipticalArcDirectionOffset = 208;

// Stands in for the caller's callback in TransformAsEllipse, which has already announced the
// change on the original element, so the second transform does not announce it again.
void NoChange(tb::Handle, void*) {}

// Takes two opposite corners in either order and sorts them, so that min <= max holds in the
// header. The header is not checked for null here; callers test it first.
void SetBounds(tb::Handle element, double v1, double h1, double v2, double h2) {
  NoteElementsChanged();  // the element indexes take the new bounds
  ElementRecord* e = ElementHeader(element);
  e->minV = std::min(v1, v2);
  e->maxV = std::max(v1, v2);
  e->minH = std::min(h1, h2);
  e->maxH = std::max(h1, h2);
}

// Cuts towards zero and clamps before the cast, because converting an out-of-range double to a
// 16-bit integer is undefined. So -3.7 becomes -3 and 40000 becomes 32767.
std::int16_t Pixel(double x) {
  return static_cast<std::int16_t>(std::clamp(std::trunc(x), -32768.0, 32767.0));
}

double Distance2(const double a[2], const double b[2]) {
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// The intersection of the line p1→p2 with the line p3→p4; answers the
// determinant of the two directions (0: parallel, `out` untouched).
double IntersectPixelLines(const double p1[2], const double p2[2], const double p3[2],
                           const double p4[2], double out[2]) {
  // Solves p1 + t·d1 = p3 + s·d2 for t by crossing both sides with d2. For (0,0)→(2,0) and
  // (1,-1)→(1,1) the determinant is 4, t is 2/4 = 0.5 and the lines meet at (1,0).
  const double d1x = p2[0] - p1[0], d1y = p2[1] - p1[1];
  const double d2x = p4[0] - p3[0], d2y = p4[1] - p3[1];
  const double det = d1x * d2y - d1y * d2x;
  if (det == 0) return 0;
  const double t = ((p3[0] - p1[0]) * d2y - (p3[1] - p1[1]) * d2x) / det;
  out[0] = p1[0] + t * d1x;
  out[1] = p1[1] + t * d1y;
  return det;
}

// A point pair on the perpendicular bisector of first–second in whole
// pixels: the midpoint (each coordinate of second + (first − second) / 2 cut
// towards zero) and the midpoint moved by first − second turned a quarter.
void PixelBisector(const double first[2], const double second[2], double a[2], double b[2]) {
  // For first (10,0) and second (0,0) the pair is (5,0) and (5,10). Equal points give a == b, a
  // line without direction, which makes the determinant in IntersectPixelLines 0.
  const double dv = first[0] - second[0], dh = first[1] - second[1];
  a[0] = std::trunc(second[0] + dv / 2);
  a[1] = std::trunc(second[1] + dh / 2);
  b[0] = a[0] - dh;
  b[1] = a[1] + dv;
}

// The ellipse's points C + (a sin θ, b cos θ) at n equal steps from θ = 0.
void RingPoint(const double c[2], double a, double b, double theta, double out[2]) {
  // The sine goes with the first coordinate, so θ = 0 is the point of largest second coordinate, c
  // + (0, b), and a quarter turn later comes c + (a, 0).
  out[0] = c[0] + a * std::sin(theta);
  out[1] = c[1] + b * std::cos(theta);
}

}  // namespace

// Crosses the bisectors of q–anchor and anchor–current to find the band's centre. The determinant
// equals the cross product of the steps q→anchor and anchor→current, so its sign tells which way
// the three points turn. It is also left in the global gArcOrientation, which changes with each
// call. Zero means the points are in line or anchor coincides with a neighbour; centre is then not
// written.
double ThreePointBandCrossing(const double q[2], const double anchor[2], const double current[2],
                              double centre[2]) {
  double a1[2], a2[2], b1[2], b2[2];
  PixelBisector(q, anchor, a1, a2);
  PixelBisector(anchor, current, b1, b2);
  gArcOrientation = IntersectPixelLines(a1, a2, b1, b2, centre);
  return gArcOrientation;
}

// The centre is where the perpendicular bisectors of p1–p2 and p1–p3 meet. For (0,0), (2,0), (0,2)
// these are the lines first = 1 and second = 1, giving centre (1,1) and radius √2. Callers must
// look at collapsed, since a centre and radius come back in that case too.
void CircleThroughThreePoints(const double p1[2], const double p2[2], const double p3[2],
                              double centre[2], double& radius, bool& collapsed) {
  // Assumed until a finite crossing is found, so equal p2 and p3, parallel bisectors and an
  // overflowing crossing all end in the same fallback below.
  collapsed = true;
  if (p2[0] != p3[0] || p2[1] != p3[1]) {
    const RealPair m12{(p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2};
    const RealPair m13{(p1[0] + p3[0]) / 2, (p1[1] + p3[1]) / 2};
    const double d12v = p1[0] - p2[0], d12h = p1[1] - p2[1];
    const double d13v = p1[0] - p3[0], d13h = p1[1] - p3[1];
    RealPair out;
    double along = 0;
    if (IntersectLines2D(m12, {m12.first - d12h, m12.second + d12v}, m13,
                         {m13.first - d13h, m13.second + d13v}, out, along) &&
        std::isfinite(out.first) && std::isfinite(out.second)) {
      centre[0] = out.first;
      centre[1] = out.second;
      collapsed = false;
    }
  }
  // The fallback is the circle with p1–p2 as its diameter; p3 has no influence on it.
  if (collapsed) {
    centre[0] = (p1[0] + p2[0]) / 2;
    centre[1] = (p1[1] + p2[1]) / 2;
  }
  // Measured from the final centre to p1, so one line serves both cases; in the fallback it is
  // half the distance p1–p2.
  radius = Distance2(centre, p1);
}

// ---- TCircle1Tool ---------------------------------------------------------------------

void TCircle1Tool::InitDefaults() { TRectangle1Tool::InitDefaults(); }

// Here a is the half axis along the first coordinate (v) and b the one along the second (h).
// Bounds of v 0..4 and h 0..10 give centre (2,5), a = 2, b = 5. The element must have a header,
// and its bounds must be up to date.
void TCircle1Tool::EllipseOfBounds(tb::Handle element, double centre[2], double& a, double& b) {
  const ElementRecord* e = ElementHeader(element);
  centre[0] = (e->minV + e->maxV) * 0.5;
  centre[1] = (e->minH + e->maxH) * 0.5;
  a = std::fabs(e->maxV - e->minV) * 0.5;
  b = std::fabs(e->maxH - e->minH) * 0.5;
}

// The corners may come in any order. QuickDraw rectangles leave out their bottom and right edges,
// hence the + 1: a span of 10..20 is framed as 10..21. The sum is done in 32 bits and clipped
// afterwards, so 32767 + 1 does not wrap round.
void TCircle1Tool::FrameOvalSpan(std::int32_t top, std::int32_t left, std::int32_t bottom,
                                 std::int32_t right) {
  auto clip = [](std::int32_t x) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(x, -32768, 32767));
  };
  const tb::Rect r{clip(std::min(top, bottom)), clip(std::min(left, right)),
                   clip(std::max(top, bottom) + 1), clip(std::max(left, right) + 1)};
  tb::FrameOval(&r);
}

void TCircle1Tool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                       std::uint8_t& shown, std::uint8_t& drawn,
                                       std::int16_t mode) {
  // With a count of 0 there is no first point to span an oval from, so the base class's feedback
  // is used.
  if (count == 0) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  drawn = 1;
  FrameOvalSpan(from.v, from.h, to.v, to.h);
}

void TCircle1Tool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  if (!e || !drawingContext || !layout) return;
  // The mapping to the screen may swap minimum and maximum, so the rectangle is put in order again
  // before its sides are subtracted for the chord count.
  const RealRect r = layout->LayOutWorldRectToScreenF(ElementBounds(*e));
  PixelRect screen{std::min(r.minFirst, r.maxFirst), std::min(r.minSecond, r.maxSecond),
                   std::max(r.minFirst, r.maxFirst), std::max(r.minSecond, r.maxSecond)};
  // Kind 14 gets its far sides one unit further out. This comes before the chord count and the
  // fill, so both use the widened rectangle.
  if (kind == 14) {
    screen.maxFirst += 1;
    screen.maxSecond += 1;
  }
  // Pattern and colours are copied because GetObjectDrawColours receives pointers and may replace
  // them for this drawing; the element's record keeps its own values.
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  const PenRecord pen = e->pen;
  // On the screen the outline takes only the chords its size needs.
  const int chords =
      CurveChordCount(std::numbers::pi * 0.5 *
                      (screen.maxFirst - screen.minFirst + screen.maxSecond - screen.minSecond));
  // The fill goes first so that the outline lies on top of it. A pattern of 0 or less draws the
  // outline alone.
  if (fill > 0) {
    tb::RGBForeColor(&fillColour);
    PixelRect filled = screen;
    drawingContext->DrawOvalInRect(filled, fill, chords);
  }
  tb::RGBForeColor(&penColour);
  drawingContext->ApplyPenRecord(pen);
  drawingContext->DrawOvalInRect(screen, 0, chords);
}

void TCircle1Tool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  if (!ElementHeader(element)) return;
  double c[2], a, b;
  EllipseOfBounds(element, c, a, b);
  tool.AddSegmentDivisionPoints(c, false);
  if (!layout) return;
  // A multiple of four puts the four axis ends among the points: option 0 gives just those 4,
  // option 2 gives 12 points, one every 30 degrees of the parameter.
  const std::int32_t n = 4 * (std::int32_t(gPreferences.toolOption34) + 1);
  if (n <= 0) return;
  for (std::int32_t i = 0; i < n; ++i) {
    double p[2];
    RingPoint(c, a, b, i * 2 * std::numbers::pi / n, p);
    layout->LayOutAddReferencePoint({p[0], p[1]}, true);
  }
}

// The outputs are cleared first, so an element without a header measures zero. The area πab is
// exact. The length π(a + b) is exact for a circle and an approximation otherwise: a = 2, b = 1
// gives 9.42, where the true perimeter is about 9.69.
void TCircle1Tool::MeasureElement(tb::Handle element, bool, double& length, bool, double& area,
                                  double& third) const {
  length = area = third = 0;
  if (!ElementHeader(element)) return;
  double c[2], a, b;
  EllipseOfBounds(element, c, a, b);
  area = std::numbers::pi * a * b;
  length = std::numbers::pi * (a + b);
}

bool TCircle1Tool::TransformVertices(tb::Handle* element, TransformRecord& record,
                                     BeforeChangeProc before, void* userData) {
  return TRectangle1Tool::TransformVertices(element, record, before, userData);
}

// Compares distances along the ray from the centre through the pick point, which is cheaper than
// finding the nearest point on the curve. The pick record is written only on a hit.
bool TCircle1Tool::HitTest(tb::Handle element, PickRecord& record) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  double c[2], a, b;
  EllipseOfBounds(element, c, a, b);
  const double d = record.pickDistance;
  const double dx = record.pickPoint[0] - c[0], dy = record.pickPoint[1] - c[1];
  const double dP = std::hypot(dx, dy);
  const bool filled = e->fillPattern != 0;
  bool hit = false;
  if (dP == 0) {
    // No ray leaves the centre: the curve is within reach there only when
    // both half axes are.
    hit = filled || (a <= 2 * d && b <= 2 * d);
  } else {
    // Scaling (dx, dy) until it satisfies the ellipse equation gives the curve's distance dQ on
    // this ray. With a = 3, b = 4 and an offset of (0,5), the denominator is 225, the factor
    // √(144/225) = 0.8, and dQ = 4.
    const double denominator = dx * dx * b * b + dy * dy * a * a;
    // A flat oval seen along its own line meets the ray at its half length.
    const double dQ =
        denominator > 0 ? std::sqrt(a * a * b * b / denominator) * dP : (dx != 0 ? a : b);
    // A filled oval is hit anywhere inside and up to d beyond the curve; an unfilled one only
    // within 2d on either side of it.
    hit = filled ? dP <= dQ + d : std::fabs(dP - dQ) <= 2 * d;
  }
  if (!hit) return false;
  record.hitFlag = 2;
  record.hitGeometry = 13;
  // The block holds the centre, then the half axis (0, b), then (a, 0). The intersection and
  // nearest-point calls here pass the axes in the same order, so angles agree between them.
  record.geometry[0] = c[0];
  record.geometry[1] = c[1];
  record.geometry[2] = 0;
  record.geometry[3] = b;
  record.geometry[4] = a;
  record.geometry[5] = 0;
  // The angle on the whole ellipse: the sweep in the block is not this
  // element's.
  double whole[9];
  std::memcpy(whole, record.geometry, sizeof whole);
  // Only the copy loses its sweep; slots 6 and 7 of the caller's record keep what they held.
  whole[6] = whole[7] = 0;
  double angle = 0;
  ArcAngleOfPoint(record.pickPoint, whole, &angle);
  record.geometry[8] = angle;
  return true;
}

// Despite the name, the first output is not a point but the pair of half axes. Without a header
// neither output is written.
void TCircle1Tool::GetTwoPoints(tb::Handle element, double radii[2], double centre[2]) const {
  if (!ElementHeader(element)) return;
  double a, b;
  EllipseOfBounds(element, centre, a, b);
  radii[0] = a;
  radii[1] = b;
}

// The candidates are eight points at steps of 45 degrees in the parameter. *distance is both the
// limit and the result: a point must be strictly nearer to replace it, so a caller can carry the
// same distance from element to element, and on a tie the earlier point stays.
bool TCircle1Tool::NearestVertex(tb::Handle element, const double point[2], double* distance,
                                 double out[2]) const {
  if (!ElementHeader(element) || !distance) return false;
  double c[2], a, b;
  EllipseOfBounds(element, c, a, b);
  bool taken = false;
  for (int i = 0; i < 8; ++i) {
    double p[2];
    RingPoint(c, a, b, i * std::numbers::pi / 4, p);
    const double d = Distance2(p, point);
    if (d < *distance) {
      *distance = d;
      out[0] = p[0];
      out[1] = p[1];
      taken = true;
    }
  }
  return taken;
}

bool TCircle1Tool::ProjectPointOnElement(tb::Handle element, const double point[2],
                                         double* tolerance, double best[2]) const {
  if (!ElementHeader(element) || !tolerance) return false;
  double c[2], a, b;
  EllipseOfBounds(element, c, a, b);
  // The corners of the bounds that kinds 13 and 14 keep are not drawn: the
  // curve and its centre are what a click lands on.
  bool taken = TakeNearerPoint(point, c[0], c[1], tolerance, best);
  // Handled apart because an ellipse with a zero half axis has no curve to project on. As one of a
  // and b is 0, the segment lies along the other axis.
  if (a == 0 || b == 0) {
    // A flat oval draws as the line across its bounds.
    const double p[2] = {c[0] - a, c[1] - b}, q[2] = {c[0] + a, c[1] + b};
    // The call stands before taken so that it runs even when the centre was already accepted; the
    // other way round, || would skip it. The returns below follow the same order.
    return TakeNearerOnSegment(point, p, q, tolerance, best) || taken;
  }
  const double dx = point[0] - c[0], dy = point[1] - c[1];
  const double length = std::hypot(dx, dy);
  if (a == b) {
    // A circle: along the ray from the centre; from the centre itself every
    // point of the circle is as near, and the one of largest y stands for them.
    if (length == 0) return TakeNearerPoint(point, c[0], c[1] + b, tolerance, best) || taken;
    // Stretches the ray to the radius: with centre (0,0), radius 5 and point (6,8) the length is
    // 10 and the result is (3,4).
    return TakeNearerPoint(point, c[0] + a * dx / length, c[1] + a * dy / length, tolerance,
                           best) ||
           taken;
  }
  // onCurve goes in as the point to project and comes back as its foot on the ellipse.
  RealPair onCurve{point[0], point[1]};
  NearestPointOnEllipse({c[0], c[1]}, {0, b}, {a, 0}, onCurve);
  return TakeNearerPoint(point, onCurve.first, onCurve.second, tolerance, best) || taken;
}

// Cuts the closed curve at two places and puts an arc in its place. It accepts only a count of 2,
// and newPoints then holds both cut points one after the other, four doubles.
bool TCircle1Tool::MoveEndToPoint(tb::Handle* element, std::int16_t count, const double pick[2],
                                  const double newPoints[2], bool reverse) {
  if (count != 2 || !element || !*element || !newPoints || !toolHandler || !layerHandler)
    return false;
  double c[2], a, b;
  EllipseOfBounds(*element, c, a, b);
  const double n1[2] = {newPoints[0], newPoints[1]};
  const double n2[2] = {newPoints[2], newPoints[3]};
  RealPair onCurve{pick[0], pick[1]};
  // The pick is moved onto the curve first; the side of the chord on which it then lies tells
  // which of the two arcs was picked.
  NearestPointOnEllipse({c[0], c[1]}, {0, b}, {a, 0}, onCurve);
  const double q[2] = {onCurve.first, onCurve.second};
  Point2DRecord points[5] = {};
  TTool* arcTool = nullptr;
  std::int16_t pointCount = 0;
  int direction = 0;
  // Circles through three points or rotated ones may differ in their half
  // axes by rounding alone; they are still cut into circular arcs.
  const bool oval = std::fabs(a - b) > 1e-12 * std::max(a, b);
  // An ellipse passes on its centre, its two axis ends and the two cut points. Which of the two
  // arcs is meant cannot be told from these five, so direction is worked out as well and stored
  // after building.
  if (oval) {
    arcTool = toolHandler->FindToolById(kEllipticalArcCommand);
    points[0] = {c[0], c[1], 0};
    points[1] = {c[0], c[1] + b, 0};
    points[2] = {c[0] + a, c[1], 0};
    points[3] = {n1[0], n1[1], 0};
    points[4] = {n2[0], n2[1], 0};
    pointCount = 5;
    direction = SideOfChord(n1, n2, q) == 1 ? -1 : 1;
  } else {
    arcTool = toolHandler->FindToolById(kThreePointArcCommand);
    const double r = b;
    // The middles of the two arcs lie on the chord's perpendicular through
    // the centre, one on each side of the chord. Its direction comes from
    // the chord itself: the sum of the two radii would point anywhere when
    // the cut points lie opposite, up to rounding.
    double uv = -(n2[1] - n1[1]), uh = n2[0] - n1[0];
    // With centre (0,0), r = 5 and cuts (5,0) and (0,5), the perpendicular is (-5,-5) and m
    // becomes (-3.54,-3.54), the middle of the long arc. The opposite candidate (3.54,3.54) is the
    // middle of the short one.
    double len = std::hypot(uv, uh);
    if (len == 0) {
      // N1 = N2: the arc runs from there round the whole circle.
      uv = (n1[0] - c[0]) + (n2[0] - c[0]);
      uh = (n1[1] - c[1]) + (n2[1] - c[1]);
      len = std::hypot(uv, uh);
    }
    if (len == 0) return false;  // N1 = N2 = C: no arc
    uv /= len;
    uh /= len;
    double m[2] = {c[0] + r * uv, c[1] + r * uh};
    const bool agree = SideOfChord(n1, n2, m) == SideOfChord(n1, n2, q);
    // Without reverse, m ends up on the side of the chord away from the pick, so the picked piece
    // disappears. With reverse, it ends up on the pick's side and that piece is kept.
    if (agree != reverse) {
      m[0] = c[0] - r * uv;
      m[1] = c[1] - r * uh;
    }
    // Start and end come first and the point between them third, the order in which m selects the
    // arc.
    points[0] = {n1[0], n1[1], 0};
    points[1] = {n2[0], n2[1], 0};
    points[2] = {m[0], m[1], 0};
    pointCount = 3;
  }
  // Up to here and through the building of the arc the original is untouched, so these early
  // returns leave the caller's element intact.
  if (!arcTool) return false;
  tb::Handle arc =
      BuildElementWithTool(*layerHandler, *arcTool, pointCount, points, false, false, false);
  if (!arc) return false;
  // Has to happen before the original is disposed of below, as its attributes are read from it.
  CopyElementAttributes(*element, arc);
  // A direction of 0 marks the circular case, which has already chosen its arc through the middle
  // point. The size test keeps the write inside the record.
  if (direction != 0 && tb::GetHandleSize(arc) > kEllipticalArcDirectionOffset) {
    // The direction the elliptical arc tool would have been set to before
    // building: the arc runs away from the pick point.
    tb::Deref(arc)[kEllipticalArcDirectionOffset] = direction == 1 ? 1 : 0;
  }
  // Runs after the direction byte is set, so that the bounds are computed for the arc finally
  // chosen.
  arcTool->ComputeElementBounds(arc);
  DisposeElement(element);
  *element = arc;
  // Success answers false too; the caller sees the cut by the new handle in *element.
  return false;
}

// On entry count is the room in results, on return the number written. This also holds for the
// other two intersection methods; without a header they return a count of 0.
void TCircle1Tool::IntersectWithSegment(tb::Handle element, const ToolPoint& s, const ToolPoint& t,
                                        IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!ElementHeader(element)) return;
  double c[2], a, b;
  EllipseOfBounds(element, c, a, b);
  RealPoint p1{s.v, s.h}, p2{t.v, t.h}, reference{s.v, s.h};
  IntersectEllipseWithLine({c[0], c[1]}, {0, b}, {a, 0}, p1, p2, reference);
  std::int16_t found = 0;
  // The entries belong to the intersection call just made, so they are read out before another one
  // is started.
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found && count < capacity; ++i) {
    const IntersectionEntry& e = entries[i];
    // The ellipse is cut with the line through s and t, and the parameter runs from 0 at s to 1 at
    // t. Crossings beyond the ends, such as 1.2, are dropped; the small slack keeps those that
    // miss an end by rounding.
    if (e.parameter < -1e-9 || e.parameter > 1 + 1e-9) continue;
    results[count++] = {e.x, e.y, e.parameter};
  }
}

void TCircle1Tool::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                    IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!ElementHeader(element)) return;
  double c[2], a, b;
  EllipseOfBounds(element, c, a, b);
  ArcGeometry arc;
  // The copy relies on ArcGeometry being laid out like the start of the geometry block: centre,
  // then the two axes.
  std::memcpy(&arc, geometry.geometry, sizeof arc);
  RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
  IntersectEllipses({c[0], c[1]}, {0, b}, {a, 0}, {arc.centre[0], arc.centre[1]},
                    {arc.axisA[0], arc.axisA[1]}, {arc.axisB[0], arc.axisB[1]}, reference);
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found && count < capacity; ++i) {
    const double point[2] = {entries[i].x, entries[i].y};
    double angle = 0;
    // The crossings are those of two whole ellipses. This test drops the ones outside the arc's
    // sweep and supplies the angle that is stored as the result's parameter.
    if (!ArcAngleOfPoint(point, geometry.geometry, &angle)) continue;
    results[count++] = {point[0], point[1], angle};
  }
}

void TCircle1Tool::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                          IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!ElementHeader(element)) return;
  double c[2], a, b;
  EllipseOfBounds(element, c, a, b);
  const double* g = geometry.geometry;
  RealPoint q0{g[0], g[1]}, q1{g[2], g[3]}, q2{g[4], g[5]};
  RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
  // The slack at the curve's ends follows its size: the larger of the values for its two control
  // legs is used on both sides of 0..1.
  const double t =
      std::max(PrecisionScaleOfSegment(g, g + 2), PrecisionScaleOfSegment(g + 2, g + 4));
  IntersectEllipseWithQuadratic({c[0], c[1]}, {0, b}, {a, 0}, q0, q1, q2, reference);
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found && count < capacity; ++i) {
    const IntersectionEntry& e = entries[i];
    if (e.parameter < -t || e.parameter > 1 + t) continue;
    results[count++] = {e.x, e.y, e.parameter};
  }
}

// Replaces the oval by m chords on m + 1 vertices. The bounds are refreshed first because the
// points are computed from them.
void TCircle1Tool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !*element || !toolHandler) return;
  ComputeElementBounds(*element);
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->FindToolById(kPolylineCommand));
  if (!polyline) return;
  // A resolution below 2 (from a preferences file) still gives a polyline.
  const std::int16_t m = std::max<std::int16_t>(gPreferences.circleSegments, 2);
  // Until release() the new record is owned here, so leaving early, for instance through a
  // failure, frees it and the original element remains.
  tb::OwnedHandle made(tb::NewHandleClear(polyline->ElementHandleSize(m + 1, 1, 0)));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  polyline->InitElementStyle(made.get());
  ElementHeader(made.get())->pointCount = std::int16_t(m + 1);
  CopyElementAttributes(*element, made.get());
  const ElementRecord* e = ElementHeader(*element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  // Writes m points one step of 2π/m apart; m = 36 gives 10 degrees. The closing vertex is copied
  // from the first instead of being computed, so that the figure closes exactly, without a
  // rounding gap.
  EllipsePoints(box, 2 * std::numbers::pi / m, m, ElementVertex(made.get(), 1));
  *ElementVertex(made.get(), m + 1) = *ElementVertex(made.get(), 1);
  // MakeSingleFigure takes the handle's address and may replace it, so from here on result is the
  // one to use.
  tb::Handle result = made.release();
  polyline->MakeSingleFigure(&result);
  polyline->ComputeElementBounds(result);
  DisposeElement(element);
  *element = result;
}

// Rewrites the oval as three vertices: the centre and the ends of both half axes. Unlike bounds,
// which stay parallel to the axes, these can follow a rotation or an uneven scaling.
void TCircle1Tool::ConvertForTransform(tb::Handle* element) {
  if (!element || !*element || !toolHandler) return;
  TTool* ellipse = toolHandler->FindToolById(kEllipseCommand);
  if (!ellipse) return;
  ComputeElementBounds(*element);
  double c[2], a, b;
  EllipseOfBounds(*element, c, a, b);
  tb::OwnedHandle made(tb::NewHandleClear(ellipse->ElementHandleSize(3, 0, 0)));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  ellipse->InitElementStyle(made.get());
  CopyElementAttributes(*element, made.get());
  ElementHeader(made.get())->pointCount = 3;
  *ElementVertex(made.get(), 1) = {c[0], c[1], 0};
  *ElementVertex(made.get(), 2) = {c[0], c[1] + b, 0};
  *ElementVertex(made.get(), 3) = {c[0] + a, c[1], 0};
  tb::Handle result = made.release();
  ellipse->ComputeElementBounds(result);
  // Comes last, after attributes and geometry have been taken over; a failed allocation therefore
  // never costs the original.
  DisposeElement(element);
  *element = result;
}

// ---- TCircle2Tool ---------------------------------------------------------------------

void TCircle2Tool::InitDefaults() { TCircle1Tool::InitDefaults(); }

// Here from is the centre and to a corner of the oval's bounding box.
void TCircle2Tool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                       std::uint8_t& shown, std::uint8_t& drawn,
                                       std::int16_t mode) {
  if (count == 0) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  // A small cross at the centre, then the oval of the point and its mirror.
  tb::MoveTo(std::int16_t(from.h - 2), from.v);
  tb::LineTo(std::int16_t(from.h + 2), from.v);
  tb::MoveTo(from.h, std::int16_t(from.v - 2));
  tb::LineTo(from.h, std::int16_t(from.v + 2));
  drawn = 1;
  tb::Point current = to;
  // The opposite corner is 2·from − to: centre (100,100) and mouse (110,130) give (90,70). It is
  // computed in double and clamped, since doubling a 16-bit coordinate can leave its range.
  tb::Point mirror{Pixel(2.0 * from.v - to.v), Pixel(2.0 * from.h - to.h)};
  if (layout) {
    layout->LayOutSnapScreenPoint(current);
    layout->LayOutSnapScreenPoint(mirror);
  }
  FrameOvalSpan(current.v, current.h, mirror.v, mirror.h);
}

void TCircle2Tool::DrawElement(tb::Handle element) { TCircle1Tool::DrawElement(element); }

// Vertex 1 is the centre and vertex 2 a corner of the bounds; its mirror image is the other
// corner. Centre (5,5) and corner (8,9) give v 2..8 and h 1..9. The size test comes first so that
// no vertex is read past the record's end.
void TCircle2Tool::ComputeElementBounds(tb::Handle element) {
  if (!ElementHeader(element) || tb::GetHandleSize(element) < kCircleRecordSize) return;
  const Point2DRecord* c = ElementVertex(element, 1);
  const Point2DRecord* p = ElementVertex(element, 2);
  SetBounds(element, 2 * c->first - p->first, 2 * c->second - p->second, p->first, p->second);
}

// Offers just the centre and the four axis ends, whatever division the preferences ask for.
void TCircle2Tool::AddDivisionPoints(tb::Handle element, TTool&) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !layout) return;
  double c[2], a, b;
  EllipseOfBounds(element, c, a, b);
  const RealPair points[5] = {
      {c[0], c[1]}, {e->minV, c[1]}, {e->maxV, c[1]}, {c[0], e->maxH}, {c[0], e->minH}};
  for (const RealPair& p : points) layout->LayOutAddReferencePoint(p, true);
}

// ---- TCircle3Tool ---------------------------------------------------------------------

void TCircle3Tool::InitDefaults() {
  // The inherited defaults go first; called later, they could overwrite the settings below.
  TCircle1Tool::InitDefaults();
  handleStyle = 2;
  convertBeforeRotating = 0;
}

void TCircle3Tool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                       std::uint8_t& shown, std::uint8_t& drawn,
                                       std::int16_t mode) {
  if (count == 0) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  drawn = 1;
  // The distance from centre to mouse is the radius: (100,100) and (103,104) give 5, so the band
  // spans 95..105 both ways.
  const double d = std::hypot(double(to.v - from.v), double(to.h - from.h));
  FrameOvalSpan(Pixel(from.v - d), Pixel(from.h - d), Pixel(from.v + d), Pixel(from.h + d));
}

// Vertex 1 is the centre and vertex 2 a point on the circle. Turning vertex 2 about the centre
// leaves the bounds as they are, up to rounding.
void TCircle3Tool::ComputeElementBounds(tb::Handle element) {
  if (!ElementHeader(element) || tb::GetHandleSize(element) < kCircleRecordSize) return;
  const Point2DRecord* c = ElementVertex(element, 1);
  const Point2DRecord* p = ElementVertex(element, 2);
  const double rho = std::hypot(p->first - c->first, p->second - c->second);
  SetBounds(element, c->first - rho, c->second - rho, c->first + rho, c->second + rho);
}

namespace {

// Circles follow rotations, mirror images and uniform scalings; a map whose
// two rows differ in length makes an ellipse of them, transformed by its
// own kind.
bool IsNonUniformMap(const TransformRecord& r) {
  // Only codes 3 and 4 are tested for their matrix. The comparison is exact: a rotation has the
  // same two squares in both rows and passes as uniform, while scalings of 2 and 3 give lengths 2
  // and 3 and lead to the ellipse.
  return (r.code == 3 || r.code == 4) &&
         std::sqrt(r.m3 * r.m3 + r.m4 * r.m4) != std::sqrt(r.m1 * r.m1 + r.m2 * r.m2);
}

// The callback must see the original element, so it runs before ConvertForTransform disposes of
// it. The new element is then marked as selected and transformed by its own tool, looked up afresh
// because the kind has changed.
bool TransformAsEllipse(TCircle1Tool& tool, tb::Handle* element, TransformRecord& record,
                        BeforeChangeProc before, void* userData) {
  if (before) before(*element, userData);
  tool.ConvertForTransform(element);
  TTool* converted = *element ? ToolOfElement(*element) : nullptr;
  if (!converted) return false;
  converted->SetSelected(*element, 1);
  return converted->TransformVertices(element, record, NoChange, nullptr);
}

}  // namespace

bool TCircle3Tool::TransformVertices(tb::Handle* element, TransformRecord& record,
                                     BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  if (IsNonUniformMap(record)) return TransformAsEllipse(*this, element, record, before, userData);
  return TRectangle1Tool::TransformVertices(element, record, before, userData);
}

// ---- TCircle4Tool ---------------------------------------------------------------------

void TCircle4Tool::InitDefaults() {
  // The inherited defaults come first so that the three-click settings below replace them.
  TCircle1Tool::InitDefaults();
  capacity = 3;
  minimumPoints = 3;
  completionCode = 3;
  extraCount = 0;
  suspendable = 1;
  noSnapping = 0;
  alwaysTrack = 0;
  handleStyle = 2;
  clickedCount = 0;
  convertBeforeRotating = 0;
}

void TCircle4Tool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                       std::uint8_t& shown, std::uint8_t& drawn,
                                       std::int16_t mode) {
  if (count == 0) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  // The band needs two fixed points and the mouse. With one click so far nothing is framed and
  // drawn stays as the caller set it.
  if (count != 2 || !layout) return;
  const ToolPoint* clicked = Points();
  if (!clicked) return;
  drawn = 1;
  // The first click is kept in world coordinates and converted on each call, since only the latest
  // click arrives as a pixel, in from.
  const tb::Point firstPixel = layout->LayOutWorldToScreenPoint({clicked[0].v, clicked[0].h});
  const double q[2] = {double(firstPixel.v), double(firstPixel.h)};
  const double anchor[2] = {double(from.v), double(from.h)};
  const double current[2] = {double(to.v), double(to.h)};
  double centre[2];
  double radius = 0;
  if (from.v != to.v || from.h != to.h) {
    if (ThreePointBandCrossing(q, anchor, current, centre) == 0) return;
    centre[0] = std::trunc(centre[0]);
    centre[1] = std::trunc(centre[1]);
    radius = std::trunc(Distance2(centre, anchor));
  } else {
    // While the mouse is still on the second click there is no third point, so the band has the
    // first two as its diameter, like the fallback of CircleThroughThreePoints. For q (0,0) and
    // current (10,0), half is (-5,0), the centre (5,0) and the radius 5.
    const double half[2] = {std::trunc((q[0] - current[0]) / 2),
                            std::trunc((q[1] - current[1]) / 2)};
    centre[0] = q[0] - half[0];
    centre[1] = q[1] - half[1];
    radius = std::trunc(std::hypot(half[0], half[1]));
  }
  FrameOvalSpan(Pixel(centre[0] - radius), Pixel(centre[1] - radius), Pixel(centre[0] + radius),
                Pixel(centre[1] + radius));
}

void TCircle4Tool::ComputeElementBounds(tb::Handle element) {
  if (!ElementHeader(element) || tb::GetHandleSize(element) < kThreePointCircleRecordSize) return;
  Point2DRecord* p1 = ElementVertex(element, 1);
  Point2DRecord* p2 = ElementVertex(element, 2);
  Point2DRecord* p3 = ElementVertex(element, 3);
  const double a[2] = {p1->first, p1->second}, b[2] = {p2->first, p2->second},
               c[2] = {p3->first, p3->second};
  double centre[2], r = 0;
  bool collapsed = false;
  CircleThroughThreePoints(a, b, c, centre, r, collapsed);
  // Points without a circle of their own get the third overwritten by the second. Later calls then
  // find p2 == p3 and arrive at the same diameter circle, so the result is stable.
  if (collapsed) std::memmove(p3, p2, sizeof(Point2DRecord));
  SetBounds(element, centre[0] - r, centre[1] - r, centre[0] + r, centre[1] + r);
}

bool TCircle4Tool::TransformVertices(tb::Handle* element, TransformRecord& record,
                                     BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  if (IsNonUniformMap(record)) return TransformAsEllipse(*this, element, record, before, userData);
  // A move may concern only some of the three points, so it goes vertex by vertex. The callback is
  // run here because MoveSelectedVertices ignores the one it is given.
  if (record.code == 1) {
    if (before) before(*element, userData);
    return MoveSelectedVertices(*element, record, before, userData);
  }
  return TRectangle1Tool::TransformVertices(element, record, before, userData);
}

// The size must match exactly, so a record with spare bytes is refused as well as a short one.
bool TCircle4Tool::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  return e && e->pointCount == 3 && tb::GetHandleSize(element) == ElementHandleSize(3);
}

bool TCircle4Tool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  // The count goes through StoredPointCount because a foreign record's count cannot be read
  // directly; IsValidElement takes it as it stands.
  const std::int16_t count = StoredPointCount(e->pointCount, foreign);
  return count == 3 && tb::GetHandleSize(element) == ElementHandleSize(count);
}

// Builds the record from the clicks without computing bounds; ComputeElementBounds has to follow
// before the shared methods can use the element.
tb::Handle TCircle4Tool::BuildResult() {
  const ToolPoint* p = Points();
  if (clickedCount < 0 || (clickedCount > 0 && !p)) return tb::kNoHandle;
  tb::OwnedHandle element(tb::NewHandleClear(kThreePointCircleRecordSize));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(element.get());
  // The record has room for three vertices, so no more are copied. The header still receives the
  // real click count; with fewer than three, the unused vertices stay zero and IsValidElement
  // refuses the element.
  const std::int16_t n = std::min<std::int16_t>(clickedCount, 3);
  ElementHeader(element.get())->pointCount = clickedCount;
  for (std::int16_t i = 1; i <= n; ++i) {
    ElementVertex(element.get(), i)->first = p[i - 1].v;
    ElementVertex(element.get(), i)->second = p[i - 1].h;
  }
  return element.release();
}

bool TCircle4Tool::MoveSelectedVertices(tb::Handle element, TransformRecord& record,
                                        BeforeChangeProc, void*) {
  if (!ElementHeader(element) || tb::GetHandleSize(element) < kThreePointCircleRecordSize)
    return false;
  int moved = 0;
  for (std::int16_t i = 1; i <= 3; ++i) {
    Point2DRecord* v = ElementVertex(element, i);
    // Only vertices whose flag is set take part, so dragging one point reshapes the circle and
    // moving all three shifts it.
    if (!v->flag) continue;
    v->first += record.v;
    v->second += record.h;
    ++moved;
  }
  // When the whole circle moves, its bounds are shifted by the same offset, which avoids solving
  // for the centre again and the rounding that brings. After a partial move the circle is a
  // different one and has to be recomputed.
  if (moved == 3) {
    const ElementRecord* e = ElementHeader(element);
    SetBounds(element, e->minV + record.v, e->minH + record.h, e->maxV + record.v,
              e->maxH + record.h);
  } else if (moved > 0) {
    ComputeElementBounds(element);
  }
  return true;
}

#include "tools2d/free_oval_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "context/drawing_context.h"
#include "core/angle_helpers.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "core/preferences.h"
#include "document/element_edits.h"
#include "document/element_index.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "geometry/conic_helpers.h"
#include "geometry/curve_intersections.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/ports.h"
#include "tools2d/free_oval_arc_tool.h"
#include "tools2d/polyline_tools.h"

ORB_FW_DEFINE_CLASS(TFreeOvalTool, TTool)

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

void NoChange(tb::Handle, void*) {}

// Point i (1-based) of a record, when the record holds it.
bool StoredPoint(tb::Handle element, std::int32_t i, double out[2]) {
  out[0] = out[1] = 0;
  if (!element || tb::GetHandleSize(element) < kElementRecordSize + kElementVertexSize * i)
    return false;
  const Point2DRecord* v = ElementVertex(element, i);
  out[0] = v->first;
  out[1] = v->second;
  return true;
}

// Half the extent along one coordinate of the ellipse a·u1 cos t + b·u2
// sin t, at the parameter where that coordinate is extreme.
double HalfExtent(double a, double u1, double b, double u2) {
  const double t = a * u1 == 0 ? std::numbers::pi / 2 : std::atan((b * u2) / (a * u1));
  return std::fabs(a * std::cos(t) * u1 + b * std::sin(t) * u2);
}

void Extend(double box[4], const double p[2]) {
  box[0] = std::min(box[0], p[0]);
  box[1] = std::min(box[1], p[1]);
  box[2] = std::max(box[2], p[0]);
  box[3] = std::max(box[3], p[1]);
}

std::int16_t Pixel(double x) {
  return static_cast<std::int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
}

std::int16_t ResolutionOrDefault(std::int16_t value, std::int16_t least) {
  // A preferences file may hold any value: too few points would make no
  // outline, too many would overflow the point count.
  return std::clamp<std::int16_t>(value, least, 32000);
}

}  // namespace

// ---- EllipseFrame -----------------------------------------------------------------

void EllipseFrame::PointAt(double t, double out[2]) const {
  const double c = std::cos(t), s = std::sin(t);
  out[0] = centre[0] + c * a[0] + s * b[0];
  out[1] = centre[1] + c * a[1] + s * b[1];
}

double EllipseFrame::ParameterOf(const double point[2]) const {
  double mapped[2] = {point[0], point[1]};
  PointToArcFrame(centre, a, b, mapped);
  return SegmentAngle({centre[0], centre[1]}, {mapped[0], mapped[1]}) - 90.0;
}

// ---- TFreeOvalTool ------------------------------------------------------------------

void TFreeOvalTool::ComputeEllipseAxes(const double p1[2], const double p2[2], const double p3[2],
                                       double a[2], double b[2]) const {
  a[0] = p2[0] - p1[0];
  a[1] = p2[1] - p1[1];
  const double length = std::hypot(a[0], a[1]);
  if (!(length > 0) || !std::isfinite(length)) {
    a[0] = a[1] = b[0] = b[1] = 0;
    return;
  }
  const double n[2] = {-a[1] / length, a[0] / length};
  const double h = n[0] * (p3[0] - p1[0]) + n[1] * (p3[1] - p1[1]);
  b[0] = h * n[0];
  b[1] = h * n[1];
}

EllipseFrame TFreeOvalTool::FrameOf(const double p1[2], const double p2[2],
                                    const double p3[2]) const {
  EllipseFrame f;
  f.centre[0] = p1[0];
  f.centre[1] = p1[1];
  ComputeEllipseAxes(p1, p2, p3, f.a, f.b);
  f.lengthA = std::hypot(f.a[0], f.a[1]);
  f.lengthB = std::hypot(f.b[0], f.b[1]);
  if (!std::isfinite(f.lengthA) || !std::isfinite(f.lengthB)) f.lengthA = f.lengthB = 0;
  return f;
}

EllipseFrame TFreeOvalTool::FrameOf(tb::Handle element) const {
  double p[3][2];
  bool all = true;
  for (int i = 0; i < 3; ++i) all = StoredPoint(element, i + 1, p[i]) && all;
  if (!all) return {};
  return FrameOf(p[0], p[1], p[2]);
}

void TFreeOvalTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 3;
  minimumPoints = 3;
  completionCode = 3;
}

void TFreeOvalTool::ConstrainPoint(ToolPoint& point, std::int16_t index) {
  if (index != 3 && index != -3) return;
  const ToolPoint* p = Points();
  if (!p || clickedCount < 2) return;
  const double ax = p[1].v - p[0].v, ay = p[1].h - p[0].h;
  const double length = std::hypot(ax, ay);
  if (!(length > 0)) return;
  const double n[2] = {-ay / length, ax / length};
  const double f = n[0] * (point.v - p[0].v) + n[1] * (point.h - p[0].h);
  point = {p[1].v + f * n[0], p[1].h + f * n[1]};
}

void TFreeOvalTool::FrameViewEllipse(const double p1[2], const double p2[2],
                                     const double p3[2]) const {
  const EllipseFrame f = FrameOf(p1, p2, p3);
  if (!f.Proper()) return;
  // The closed outline of 361 points at whole degrees, in the pen of the
  // rubber band.
  std::vector<tb::Point> points;
  for (int i = 0; i <= 360; ++i) {
    double q[2];
    f.PointAt(i / kDegrees, q);
    points.push_back({Pixel(q[0]), Pixel(q[1])});
  }
  FrameBand(points);
}

void TFreeOvalTool::FrameBand(const std::vector<tb::Point>& points) {
  if (points.empty()) return;
  // As one polygon: its lines meet without their shared pixels being
  // drawn twice, which the XOR pen of a band would take away again.
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(points[0].h, points[0].v);
  for (std::size_t i = 1; i < points.size(); ++i) tb::LineTo(points[i].h, points[i].v);
  tb::ClosePoly();
  tb::FramePoly(poly);
  tb::KillPoly(poly);
}

void TFreeOvalTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                        std::uint8_t& shown, std::uint8_t& drawn,
                                        std::int16_t mode) {
  if (count == 0) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  if (count == 1) {
    // With the measurement preference off, a line shows the first axis.
    if (gPreferences.showVertices != 0) return;
    shown = 1;
    drawn = 1;
    tb::MoveTo(from.h, from.v);
    tb::LineTo(to.h, to.v);
    return;
  }
  if (count != 2 || !layout || !Points()) return;
  shown = 1;
  drawn = 1;
  const ToolPoint* p = Points();
  const RealPair v1 = layout->LayOutWorldToScreenPointF({p[0].v, p[0].h});
  const RealPair v2 = layout->LayOutWorldToScreenPointF({p[1].v, p[1].h});
  const double a[2] = {v1.first, v1.second}, b[2] = {v2.first, v2.second};
  const double c[2] = {double(to.v), double(to.h)};
  FrameViewEllipse(a, b, c);
}

void TFreeOvalTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  if (!e || !drawingContext || !layout) return;
  double p[3][2];
  for (int i = 0; i < 3; ++i) {
    if (!StoredPoint(element, i + 1, p[i])) return;
    const RealPair s = layout->LayOutWorldToScreenPointF({p[i][0], p[i][1]});
    p[i][0] = s.first;
    p[i][1] = s.second;
  }
  const EllipseFrame f = FrameOf(p[0], p[1], p[2]);
  if (!f.Proper()) return;
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  PenRecord pen = e->pen;
  // A closed outline has no ends to carry heads.
  pen.startHead = pen.endHead = 0;
  const PointVH c{f.centre[0], f.centre[1]}, a{f.a[0], f.a[1]}, b{f.b[0], f.b[1]};
  // On the screen the outline takes only the chords its size needs.
  const int chords = CurveChordCount(std::numbers::pi * (f.lengthA + f.lengthB));
  auto draw = [&](std::int16_t index) { drawingContext->DrawEllipse(c, a, b, index, chords); };
  if (fill > 0) {
    tb::RGBForeColor(&fillColour);
    draw(fill);
  }
  tb::RGBForeColor(&penColour);
  drawingContext->ApplyPenRecord(pen);
  draw(0);
}

void TFreeOvalTool::StoreBounds(tb::Handle element, const double box[4]) {
  NoteElementsChanged();  // the element indexes take the new bounds
  ElementRecord* e = ElementHeader(element);
  e->minV = box[0];
  e->minH = box[1];
  e->maxV = box[2];
  e->maxH = box[3];
}

void TFreeOvalTool::EllipseBounds(tb::Handle element, double box[4]) const {
  double p[3][2];
  for (int i = 0; i < 3; ++i) StoredPoint(element, i + 1, p[i]);
  box[0] = box[2] = p[0][0];
  box[1] = box[3] = p[0][1];
  const EllipseFrame f = FrameOf(p[0], p[1], p[2]);
  if (f.Proper()) {
    const double u1[2] = {f.a[0] / f.lengthA, f.a[1] / f.lengthA};
    const double u2[2] = {f.b[0] / f.lengthB, f.b[1] / f.lengthB};
    const double hy = HalfExtent(f.lengthA, u1[1], f.lengthB, u2[1]);
    const double hx = HalfExtent(f.lengthA, u1[0], f.lengthB, u2[0]);
    box[0] = f.centre[0] - hx;
    box[1] = f.centre[1] - hy;
    box[2] = f.centre[0] + hx;
    box[3] = f.centre[1] + hy;
  }
  Extend(box, p[1]);
  Extend(box, p[2]);
}

void TFreeOvalTool::ComputeElementBounds(tb::Handle element) {
  if (!ElementHeader(element)) return;
  double box[4];
  EllipseBounds(element, box);
  StoreBounds(element, box);
}

void TFreeOvalTool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  const EllipseFrame f = FrameOf(element);
  tool.AddSegmentDivisionPoints(f.centre, false);
  if (!layout) return;
  const int s = std::max<int>(0, CurrentLayOutPreferences().divisionCount);
  const int k = 4 * (s + 1);
  for (int i = 0; i < k; ++i) {
    double q[2];
    f.PointAt(i * 2 * std::numbers::pi / k, q);
    layout->LayOutAddReferencePoint({q[0], q[1]}, true);
  }
}

void TFreeOvalTool::MeasureElement(tb::Handle element, bool, double& length, bool, double& area,
                                   double& third) const {
  // Both values whatever was asked; the perimeter is the simple
  // π(a + b), not the exact elliptic one.
  const EllipseFrame f = FrameOf(element);
  area = std::numbers::pi * f.lengthA * f.lengthB;
  length = std::numbers::pi * (f.lengthA + f.lengthB);
  third = 0;
}

double TFreeOvalTool::ElementArea(tb::Handle element) const {
  const EllipseFrame f = FrameOf(element);
  return std::numbers::pi * f.lengthA * f.lengthB;
}

bool TFreeOvalTool::TransformVertices(tb::Handle* element, TransformRecord& record,
                                      BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  if (record.code == 3 || record.code == 4) {
    const double l1 = std::hypot(record.m1, record.m2), l2 = std::hypot(record.m3, record.m4);
    const bool nonUniform = std::fabs(l1 - l2) > 1e-12 * std::max(l1, l2);
    const EllipseFrame f = FrameOf(*element);
    const double scale = PrecisionScaleOfPair(f.a);
    if (nonUniform && std::fabs(f.a[0]) >= scale && std::fabs(f.a[1]) >= scale) {
      // A slanted ellipse under a non-uniform scale is no longer one of
      // these three points: it goes on as its polyline.
      if (before) before(*element, userData);
      ConvertToPolyline(element);
      TTool* converted = ToolOfElement(*element);
      if (!*element || !converted) return false;
      converted->SetSelected(*element, 1);
      return converted->TransformVertices(element, record, NoChange, nullptr);
    }
  }
  return TTool::TransformVertices(element, record, before, userData);
}

bool TFreeOvalTool::HitEllipse(tb::Handle element, PickRecord& record) const {
  const ElementRecord* e = ElementHeader(element);
  const EllipseFrame f = FrameOf(element);
  if (!e || !f.Proper()) return false;
  const double tau = record.pickDistance;
  const double d[2] = {record.pickPoint[0] - f.centre[0], record.pickPoint[1] - f.centre[1]};
  const double d1 = (d[0] * f.a[0] + d[1] * f.a[1]) / f.lengthA;
  const double d2 = (d[0] * f.b[0] + d[1] * f.b[1]) / f.lengthB;
  const double rp = std::hypot(d1, d2);
  bool hit;
  if (rp == 0) {
    // At the centre the ray has no direction: a filled ellipse is hit, an
    // open one only when the whole curve lies within the tolerance.
    hit = e->fillPattern != 0 || (f.lengthA <= 2 * tau && f.lengthB <= 2 * tau);
  } else {
    const double k =
        1 / std::sqrt((d1 / f.lengthA) * (d1 / f.lengthA) + (d2 / f.lengthB) * (d2 / f.lengthB));
    const double re = k * rp;
    hit = e->fillPattern == 0 ? std::fabs(re - rp) < 2 * tau : rp < re + tau;
  }
  if (!hit) return false;
  record.hitFlag = 2;
  record.hitGeometry = kHitEllipticArc;
  record.geometry[0] = f.centre[0];
  record.geometry[1] = f.centre[1];
  record.geometry[2] = f.a[0];
  record.geometry[3] = f.a[1];
  record.geometry[4] = f.b[0];
  record.geometry[5] = f.b[1];
  double angle = 0;
  ArcAngleOfPoint(record.pickPoint, record.geometry, &angle);
  record.geometry[8] = angle;
  return true;
}

bool TFreeOvalTool::HitTest(tb::Handle element, PickRecord& record) {
  return HitEllipse(element, record);
}

bool TFreeOvalTool::GetCentre(tb::Handle element, tb::Point, double centre[2]) const {
  StoredPoint(element, 1, centre);
  return true;
}

void TFreeOvalTool::GetTwoPoints(tb::Handle element, double a[2], double b[2]) const {
  const EllipseFrame f = FrameOf(element);
  a[0] = f.lengthB;
  a[1] = f.lengthA;
  StoredPoint(element, 1, b);
}

bool TFreeOvalTool::MoveEndToPoint(tb::Handle* element, std::int16_t, const double pick[2],
                                   const double newPoint[2], bool) {
  if (!element || !*element || !toolHandler || !layerHandler) return false;
  const EllipseFrame f = FrameOf(*element);
  if (!f.Proper()) return false;
  RealPair q{pick[0], pick[1]};
  NearestPointOnEllipse({f.centre[0], f.centre[1]}, {f.a[0], f.a[1]}, {f.b[0], f.b[1]}, q);
  auto* arcTool = dynamic_cast<TFreeOvalArcTool*>(toolHandler->FindToolById(1872));
  if (!arcTool) return false;
  const double s1[2] = {newPoint[0], newPoint[1]};
  const double s2[2] = {newPoint[2], newPoint[3]};
  // The cut takes away the piece between S1 and S2 that holds Q, as it does
  // for a circle: the arc from S1 to S2 with growing parameter stays when
  // Q's parameter lies off that sweep; otherwise the other way round does.
  const double q2[2] = {q.first, q.second};
  const double ps = f.ParameterOf(s1);
  double pe = f.ParameterOf(s2), pq = f.ParameterOf(q2);
  if (pe < ps) pe += 360;
  if (pq < ps) pq += 360;
  arcTool->direction = pq <= pe ? -1 : 1;
  Point2DRecord points[5] = {};
  double p[3][2];
  for (int i = 0; i < 3; ++i) StoredPoint(*element, i + 1, p[i]);
  for (int i = 0; i < 3; ++i) points[i] = {p[i][0], p[i][1], 0};
  points[3] = {s1[0], s1[1], 0};
  points[4] = {s2[0], s2[1], 0};
  tb::Handle arc = BuildElementWithTool(*layerHandler, *arcTool, 5, points, false, false, false);
  if (!arc) return false;
  CopyElementAttributes(*element, arc);
  DisposeElement(element);
  *element = arc;
  return true;
}

void TFreeOvalTool::IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                                         IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  const EllipseFrame f = FrameOf(element);
  if (!f.Proper()) return;
  RealPoint p1{a.v, a.h}, p2{b.v, b.h}, reference{a.v, a.h};
  IntersectEllipseWithLine({f.centre[0], f.centre[1]}, {f.a[0], f.a[1]}, {f.b[0], f.b[1]}, p1, p2,
                           reference);
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found && count < capacity; ++i) {
    if (entries[i].parameter < -1e-9 || entries[i].parameter > 1 + 1e-9) continue;
    results[count++] = {entries[i].x, entries[i].y, entries[i].parameter};
  }
}

void TFreeOvalTool::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                     IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  const EllipseFrame f = FrameOf(element);
  ArcGeometry other;
  std::memcpy(&other, geometry.geometry, sizeof other);
  if (!f.Proper() || std::hypot(other.axisA[0], other.axisA[1]) == 0 ||
      std::hypot(other.axisB[0], other.axisB[1]) == 0)
    return;
  RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
  IntersectEllipses({f.centre[0], f.centre[1]}, {f.a[0], f.a[1]}, {f.b[0], f.b[1]},
                    {other.centre[0], other.centre[1]}, {other.axisA[0], other.axisA[1]},
                    {other.axisB[0], other.axisB[1]}, reference);
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found && count < capacity; ++i) {
    const double point[2] = {entries[i].x, entries[i].y};
    double angle = 0;
    if (!ArcAngleOfPoint(point, geometry.geometry, &angle)) continue;
    results[count++] = {entries[i].x, entries[i].y, angle};
  }
}

void TFreeOvalTool::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                           IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  const EllipseFrame f = FrameOf(element);
  if (!f.Proper()) return;
  const double* g = geometry.geometry;
  RealPoint q0{g[0], g[1]}, q1{g[2], g[3]}, q2{g[4], g[5]};
  RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
  IntersectEllipseWithQuadratic({f.centre[0], f.centre[1]}, {f.a[0], f.a[1]}, {f.b[0], f.b[1]}, q0,
                                q1, q2, reference);
  const double t =
      std::max(PrecisionScaleOfSegment(g, g + 2), PrecisionScaleOfSegment(g + 2, g + 4));
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found && count < capacity; ++i) {
    if (entries[i].parameter < -t || entries[i].parameter > 1 + t) continue;
    results[count++] = {entries[i].x, entries[i].y, entries[i].parameter};
  }
}

void TFreeOvalTool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !*element || !toolHandler) return;
  ComputeElementBounds(*element);
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->FindToolById(1840));
  if (!polyline) return;
  const std::int16_t m = ResolutionOrDefault(gPreferences.circleSegments, 3);
  const EllipseFrame f = FrameOf(*element);
  tb::OwnedHandle made(tb::NewHandleClear(polyline->ElementHandleSize(m + 1, 1, 0)));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  polyline->InitElementStyle(made.get());
  ElementHeader(made.get())->pointCount = static_cast<std::int16_t>(m + 1);
  CopyElementAttributes(*element, made.get());
  for (std::int16_t i = 1; i <= m; ++i) {
    double q[2];
    f.PointAt((i - 1) * 2 * std::numbers::pi / m, q);
    ElementVertex(made.get(), i)->first = q[0];
    ElementVertex(made.get(), i)->second = q[1];
  }
  *ElementVertex(made.get(), m + 1) = *ElementVertex(made.get(), 1);
  tb::Handle result = made.release();
  polyline->MakeSingleFigure(&result);
  polyline->ComputeElementBounds(result);
  DisposeElement(element);
  *element = result;
}

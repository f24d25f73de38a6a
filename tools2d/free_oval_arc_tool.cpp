#include "tools2d/free_oval_arc_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "context/drawing_context.h"
#include "core/angle_helpers.h"
#include "core/layout.h"
#include "core/preferences.h"
#include "document/element_edits.h"
#include "document/element_index.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/byte_order.h"
#include "tools2d/polyline_tools.h"

ORB_FW_DEFINE_CLASS(TFreeOvalArcTool, TFreeOvalTool)

namespace {

constexpr double kRadians = std::numbers::pi / 180.0;

EllipticalArcElement* ArcRecord(tb::Handle element) {
  if (!element || tb::GetHandleSize(element) < kEllipticalArcRecordSize) return nullptr;
  return reinterpret_cast<EllipticalArcElement*>(tb::Deref(element));
}

void Extend(double box[4], const double p[2]) {
  box[0] = std::min(box[0], p[0]);
  box[1] = std::min(box[1], p[1]);
  box[2] = std::max(box[2], p[0]);
  box[3] = std::max(box[3], p[1]);
}

bool Within(double t, double start, double end) {
  return (t >= start && t <= end) || (t + 360 >= start && t + 360 <= end);
}

std::int16_t Pixel(double x) {
  return static_cast<std::int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
}

}  // namespace

TFreeOvalArcTool::TFreeOvalArcTool() { splittable = 1; }

void TFreeOvalArcTool::InitDefaults() {
  TFreeOvalTool::InitDefaults();
  capacity = 5;
  minimumPoints = 5;
  splittable = 1;
}

void TFreeOvalArcTool::ActivateTool(bool resume, std::int16_t command) {
  TFreeOvalTool::ActivateTool(resume, command);
  if (!resume) direction = lastSweep = 0;
}

void TFreeOvalArcTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                           std::uint8_t& shown, std::uint8_t& drawn,
                                           std::int16_t mode) {
  if (count <= 2) {
    TFreeOvalTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  // While the start point is chosen nothing is drawn.
  if (count != 4 || !layout || !Points()) return;
  const ToolPoint* p = Points();
  double w[3][2];
  for (int i = 0; i < 3; ++i) w[i][0] = p[i].v, w[i][1] = p[i].h;
  const EllipseFrame world = FrameOf(w[0], w[1], w[2]);
  if (!world.Proper()) return;
  const double s[2] = {p[3].v, p[3].h};
  const RealPair m = layout->LayOutScreenToWorldPoint(to);
  const double mouse[2] = {m.first, m.second};
  const int a0 = static_cast<int>(world.ParameterOf(s));
  int a1 = static_cast<int>(world.ParameterOf(mouse));
  if (a0 == a1) return;  // a sweep of 0 shows nothing
  drawn = 1;
  if (a1 < a0) a1 += 360;
  int sweep = a1 - a0;
  if (mode == 2 && sweep != lastSweep) {
    if (lastSweep == 0) {
      direction = sweep < 180 ? 1 : -1;
    } else if (lastSweep > 270 && sweep < 90) {
      direction = 1;  // the mouse crossed the start point forwards
    } else if (sweep > 270 && lastSweep < 90) {
      direction = -1;  // and backwards
    }
  }
  lastSweep = static_cast<std::int16_t>(sweep);
  if (direction != 1) sweep -= 360;
  double v[3][2];
  for (int i = 0; i < 3; ++i) {
    const RealPair q = layout->LayOutWorldToScreenPointF({w[i][0], w[i][1]});
    v[i][0] = q.first;
    v[i][1] = q.second;
  }
  const EllipseFrame view = FrameOf(v[0], v[1], v[2]);
  const int steps = std::abs(sweep);
  std::vector<tb::Point> points;
  for (int i = 0; i <= steps; ++i) {
    double q[2];
    view.PointAt((a0 + (sweep < 0 ? -i : i)) * kRadians, q);
    points.push_back({Pixel(q[0]), Pixel(q[1])});
  }
  FrameBand(points);
}

void TFreeOvalArcTool::GetReferencePoint(ToolPoint& out, std::int16_t which) const {
  if (clickedCount > 2 && Points()) {
    out = Points()[0];
    return;
  }
  TFreeOvalTool::GetReferencePoint(out, which);
}

tb::Handle TFreeOvalArcTool::BuildResult() {
  const ToolPoint* p = Points();
  if (clickedCount <= 0 || !p) return tb::kNoHandle;
  tb::OwnedHandle element(tb::NewHandleClear(kEllipticalArcRecordSize));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(element.get());
  const std::int16_t n = std::min<std::int16_t>(clickedCount, 5);
  ElementHeader(element.get())->pointCount = n;
  for (std::int16_t i = 1; i <= n; ++i) {
    ElementVertex(element.get(), i)->first = p[i - 1].v;
    ElementVertex(element.get(), i)->second = p[i - 1].h;
  }
  ArcRecord(element.get())->direction = direction == 1 ? 1 : 0;
  return element.release();
}

void TFreeOvalArcTool::StoredAngles(tb::Handle element, double& start, double& end) {
  const EllipticalArcElement* r = ArcRecord(element);
  start = r ? r->startAngle : 0;
  end = r ? r->endAngle : 360;
}

void TFreeOvalArcTool::ComputeElementBounds(tb::Handle element) {
  EllipticalArcElement* r = ArcRecord(element);
  if (!r) return;
  const EllipseFrame f = FrameOf(element);
  float start = 0, end = 360;
  if (f.Proper()) {
    const double s[2] = {r->start.first, r->start.second};
    const double e[2] = {r->end.first, r->end.second};
    start = static_cast<float>(f.ParameterOf(s));
    end = static_cast<float>(f.ParameterOf(e));
    if (r->direction == 0) std::swap(start, end);
    if (end < start) end += 360;
    while (start >= 360) start -= 360, end -= 360;
    if (end == start) start = 0, end = 360;
  }
  r->startAngle = start;
  r->endAngle = end;
  double box[4] = {r->centre.first, r->centre.second, r->centre.first, r->centre.second};
  for (const Point2DRecord* v : {&r->axisEnd, &r->third, &r->start, &r->end}) {
    const double q[2] = {v->first, v->second};
    Extend(box, q);
  }
  if (f.Proper()) {
    double q[2];
    f.PointAt(start * kRadians, q);
    Extend(box, q);
    f.PointAt(end * kRadians, q);
    Extend(box, q);
    const double u1[2] = {f.a[0] / f.lengthA, f.a[1] / f.lengthA};
    const double u2[2] = {f.b[0] / f.lengthB, f.b[1] / f.lengthB};
    auto extreme = [&](double num, double den) {
      return den == 0 ? 90.0 : std::atan(num / den) / kRadians;
    };
    const double ty = extreme(f.lengthB * u2[1], f.lengthA * u1[1]);
    const double tx = extreme(f.lengthB * u2[0], f.lengthA * u1[0]);
    for (double t : {ty, ty + 180, tx, tx + 180}) {
      if (!Within(t, start, end)) continue;
      f.PointAt(t * kRadians, q);
      Extend(box, q);
    }
  }
  StoreBounds(element, box);
  AddHeadMarginToBounds(element);
}

void TFreeOvalArcTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const EllipticalArcElement* r = ArcRecord(element);
  if (!r || !drawingContext || !layout) return;
  double v[3][2];
  const Point2DRecord* points[3] = {&r->centre, &r->axisEnd, &r->third};
  for (int i = 0; i < 3; ++i) {
    const RealPair s = layout->LayOutWorldToScreenPointF({points[i]->first, points[i]->second});
    v[i][0] = s.first;
    v[i][1] = s.second;
  }
  const EllipseFrame f = FrameOf(v[0], v[1], v[2]);
  if (!f.Proper() || !FrameOf(element).Proper()) return;
  const double start = r->startAngle, sweep = double(r->endAngle) - double(r->startAngle);
  std::int16_t fill = r->header.fillPattern;
  tb::RGBColor penColour = r->header.penColour, fillColour = r->header.fillColour;
  const PenRecord pen = r->header.pen;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  const PointVH c{f.centre[0], f.centre[1]}, a{f.a[0], f.a[1]}, b{f.b[0], f.b[1]};
  if (fill > 0) {
    tb::RGBForeColor(&fillColour);
    drawingContext->DrawEllipticArc(c, a, b, start, sweep, fill);
  }
  tb::RGBForeColor(&penColour);
  drawingContext->ApplyPenRecord(pen);
  drawingContext->DrawEllipticArc(c, a, b, start, sweep, 0);
}

void TFreeOvalArcTool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !ArcRecord(*element) || !toolHandler) return;
  ComputeElementBounds(*element);
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->FindToolById(1840));
  if (!polyline) return;
  // A preferences file may hold any count: at least both ends, and room
  // for the closing pair within the point count.
  const std::int16_t m = std::clamp<std::int16_t>(gPreferences.arcSegments, 2, 32000);
  const bool filled = ElementHeader(*element)->fillPattern != 0;
  const std::int16_t n = static_cast<std::int16_t>(filled ? m + 2 : m);
  double start = 0, end = 0;
  StoredAngles(*element, start, end);
  const EllipseFrame f = FrameOf(*element);
  tb::OwnedHandle made(tb::NewHandleClear(polyline->ElementHandleSize(n, 1, 0)));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  polyline->InitElementStyle(made.get());
  ElementHeader(made.get())->pointCount = n;
  CopyElementAttributes(*element, made.get());
  for (std::int16_t i = 1; i <= m; ++i) {
    double q[2];
    f.PointAt((start + (i - 1) * (end - start) / (m - 1)) * kRadians, q);
    ElementVertex(made.get(), i)->first = q[0];
    ElementVertex(made.get(), i)->second = q[1];
  }
  if (filled) {
    ElementVertex(made.get(), m + 1)->first = f.centre[0];
    ElementVertex(made.get(), m + 1)->second = f.centre[1];
    *ElementVertex(made.get(), m + 2) = *ElementVertex(made.get(), 1);
  }
  tb::Handle result = made.release();
  polyline->MakeSingleFigure(&result);
  polyline->ComputeElementBounds(result);
  DisposeElement(element);
  *element = result;
}

bool TFreeOvalArcTool::HitTest(tb::Handle element, PickRecord& record) {
  if (!ArcRecord(element)) return false;
  const PickRecord saved = record;
  if (HitEllipse(element, record)) {
    double start = 0, end = 0;
    StoredAngles(element, start, end);
    double s = start + 90, e = end + 90;
    while (s >= 360) s -= 360, e -= 360;
    record.geometry[6] = s;
    record.geometry[7] = e;
    double angle = 0;
    if (ArcAngleOfPoint(record.pickPoint, record.geometry, &angle)) {
      record.geometry[8] = angle;
      return true;
    }
  }
  record = saved;  // a miss leaves no trace
  return false;
}

void TFreeOvalArcTool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  const EllipseFrame f = FrameOf(element);
  tool.AddSegmentDivisionPoints(f.centre, false);
  if (!layout) return;
  layout->LayOutAddReferencePoint({f.centre[0], f.centre[1]}, true);
  double start = 0, end = 0;
  StoredAngles(element, start, end);
  const int s = std::max<int>(0, CurrentLayOutPreferences().divisionCount);
  for (int i = 0; i < s + 2; ++i) {
    double q[2];
    f.PointAt((start + i * (end - start) / (s + 1)) * kRadians, q);
    layout->LayOutAddReferencePoint({q[0], q[1]}, true);
  }
}

bool TFreeOvalArcTool::IsOpenPath(tb::Handle element) const {
  double start = 0, end = 0;
  StoredAngles(element, start, end);
  const double sweep = std::fabs(end - start);
  return sweep != 0 && sweep != 360;
}

bool TFreeOvalArcTool::MoveEndToPoint(tb::Handle* element, std::int16_t, const double pick[2],
                                      const double newPoint[2], bool reverse) {
  if (!element || !ArcRecord(*element)) return false;
  const EllipseFrame f = FrameOf(*element);
  if (!f.Proper()) return false;
  double start = 0, end = 0;
  StoredAngles(*element, start, end);
  double s = start + 90, e = end + 90;
  while (s >= 360) s -= 360, e -= 360;
  auto angleOf = [&](const double point[2]) {
    double a = f.ParameterOf(point) + 90;
    if (a < s - 0.0001 && a + 360 < e + 0.0001) a += 360;
    return a;
  };
  const double aq = angleOf(pick), ap = angleOf(newPoint);
  // The piece with the pick point Q goes, as for circular arcs (the break
  // cuts its gap where the user clicked): when Q comes before P the end at
  // the start angle moves to P, else the end at the end angle. The start
  // angle's end is S for a growing arc and E for a falling one. The reverse
  // flag keeps Q's piece instead (the trim keeps the piece it was shown).
  bool moveEndAngle = !(aq < ap);
  if (reverse) moveEndAngle = !moveEndAngle;
  EllipticalArcElement* r = ArcRecord(*element);
  const bool moveE = moveEndAngle == (r->direction == 1);
  Point2DRecord* moved = moveE ? &r->end : &r->start;
  if (moved->first == newPoint[0] && moved->second == newPoint[1]) return true;
  const double old[2] = {moved->first, moved->second};
  gLastMovedEnd[0] = old[0];
  gLastMovedEnd[1] = old[1];
  moved->first = newPoint[0];
  moved->second = newPoint[1];
  const double before = std::fabs(end - start);
  ComputeElementBounds(*element);
  StoredAngles(*element, start, end);
  const double after = std::fabs(end - start);
  if (after == 360 || after == 0) {
    TLayerG* list = layerHandler ? layerHandler->CurrentList() : nullptr;
    if (!list || !list->ObjectListRemove(element)) DisposeElement(element);
    *element = tb::kNoHandle;
    return false;
  }
  if (gOptionKeyAtMouseDown && after < before && layerHandler) {
    // The option key keeps the cut-off piece as a second element.
    tb::Handle copy = *element;
    DuplicateElement(&copy);
    EllipticalArcElement* c = ArcRecord(copy);
    Point2DRecord* back = moveE ? &c->end : &c->start;
    Point2DRecord* other = moveE ? &c->start : &c->end;
    back->first = old[0];
    back->second = old[1];
    other->first = newPoint[0];
    other->second = newPoint[1];
    ComputeElementBounds(copy);
    layerHandler->AddElement(copy, false, false, false);
    *element = copy;
  }
  return true;
}

void TFreeOvalArcTool::KeepOnArc(tb::Handle element, IntersectionResult* results,
                                 std::int16_t found, std::int16_t& count,
                                 std::int16_t capacity) const {
  const EllipseFrame f = FrameOf(element);
  double s = 0, e = 0;
  StoredAngles(element, s, e);
  while (s >= 360) s -= 360, e -= 360;
  s -= 1e-5;
  e += 1e-5;
  count = 0;
  for (std::int16_t i = 0; i < found && count < capacity; ++i) {
    const double point[2] = {results[i].v, results[i].h};
    double t = f.ParameterOf(point);
    if (t < s) t += 360;
    if (t < s || t > e) continue;
    results[count++] = results[i];
  }
}

void TFreeOvalArcTool::IntersectWithSegment(tb::Handle element, const ToolPoint& a,
                                            const ToolPoint& b, IntersectionResult* results,
                                            std::int16_t& count) {
  const std::int16_t capacity = count;
  IntersectionResult all[4];
  std::int16_t found = 4;
  TFreeOvalTool::IntersectWithSegment(element, a, b, all, found);
  KeepOnArc(element, all, found, count, capacity);
  std::copy(all, all + count, results);
}

void TFreeOvalArcTool::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                        IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  IntersectionResult all[4];
  std::int16_t found = 4;
  TFreeOvalTool::IntersectWithArc(element, geometry, all, found);
  KeepOnArc(element, all, found, count, capacity);
  std::copy(all, all + count, results);
}

void TFreeOvalArcTool::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                              IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  IntersectionResult all[4];
  std::int16_t found = 4;
  TFreeOvalTool::IntersectWithQuadratic(element, geometry, all, found);
  KeepOnArc(element, all, found, count, capacity);
  std::copy(all, all + count, results);
}

void TFreeOvalArcTool::GetEndPoints(tb::Handle element, double first[2], double last[2]) const {
  const EllipseFrame f = FrameOf(element);
  double start = 0, end = 0;
  StoredAngles(element, start, end);
  f.PointAt(start * kRadians, first);
  f.PointAt(end * kRadians, last);
}

void TFreeOvalArcTool::EndDirectionAt(tb::Handle element, const double point[2],
                                      double out[2]) const {
  const EllipseFrame f = FrameOf(element);
  if (!f.Proper()) return;
  double start = 0, end = 0;
  StoredAngles(element, start, end);
  double mapped[2] = {point[0], point[1]};
  PointToArcFrame(f.centre, f.a, f.b, mapped);
  const double g = SegmentAngle({f.centre[0], f.centre[1]}, {mapped[0], mapped[1]});
  const bool atStart =
      std::fabs(g - (start + 90)) < 0.001 || std::fabs(g - (start + 90) - 360) < 0.001;
  const double vx = mapped[0] - f.centre[0], vy = mapped[1] - f.centre[1];
  const double length = std::hypot(vx, vy);
  if (!(length > 0)) return;
  const double v[2] = {vx / length, vy / length};
  const double d[2] = {atStart ? v[1] : -v[1], atStart ? -v[0] : v[0]};
  const double t[2] = {d[0] * f.b[0] + d[1] * f.a[0], d[0] * f.b[1] + d[1] * f.a[1]};
  const double tl = std::hypot(t[0], t[1]);
  if (!(tl > 0)) return;
  out[0] = t[0] / tl;
  out[1] = t[1] / tl;
}

void TFreeOvalArcTool::ReplaceMatchingVertex(tb::Handle element, const double oldPoint[2],
                                             const double newPoint[2]) {
  EllipticalArcElement* r = ArcRecord(element);
  if (!r) return;
  for (Point2DRecord* v : {&r->start, &r->end}) {
    if (v->first == oldPoint[0] && v->second == oldPoint[1]) *v = {newPoint[0], newPoint[1], 0};
  }
  ComputeElementBounds(element);
}

void TFreeOvalArcTool::ReverseSense(tb::Handle element) {
  if (EllipticalArcElement* r = ArcRecord(element)) r->direction = r->direction == 1 ? 0 : 1;
}

void TFreeOvalArcTool::SwapElementByteOrder(tb::Handle element) {
  TTool::SwapElementByteOrder(element);
  if (!ArcRecord(element)) return;
  // As bit patterns: a reversed real may read as a signalling NaN.
  for (std::size_t offset : {200u, 204u}) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, tb::Deref(element) + offset, 4);
    bits = tb::ReverseFourBytes(bits);
    std::memcpy(tb::Deref(element) + offset, &bits, 4);
  }
}

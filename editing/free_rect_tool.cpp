#include "editing/free_rect_tool.h"

#include <algorithm>
#include <cmath>

#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "document/element_edits.h"
#include "document/element_index.h"
#include "document/object_draw_colours.h"
#include "geometry/polygon_crossings.h"
#include "platform/quickdraw/drawing.h"
#include "tools/tool_protocol.h"
#include "tools2d/kind_operations.h"
#include "tools2d/polyline_tools.h"

// The class record names the rectangle kind as parent, as drawing files and
// the tool list know it; in code the kind stands on its own, since none of
// the two-point rectangle's operations fits a record of three points.
ORB_FW_DEFINE_CLASS(TFreeRectTool, TRectangle1Tool)

void RegisterFreeRectTool() { (void)TFreeRectTool::ClassRecord(); }

std::array<RealPair, 4> RotatedRectangleCorners(const RealPair& p1, const RealPair& p2,
                                                const RealPair& p3) {
  const RealPair d{p2.first - p1.first, p2.second - p1.second};
  RealPair f = p2;
  PerpendicularFoot(p3, RealPair{p3.first - d.first, p3.second - d.second}, f);
  return {p1, p2, f, RealPair{f.first - d.first, f.second - d.second}};
}

namespace {

RealPair Vertex(tb::Handle element, std::int32_t i) {
  const Point2DRecord* v = ElementVertex(element, i);
  return {v->first, v->second};
}

std::array<ToolPoint, 5> Outline(const std::array<RealPair, 4>& c) {
  std::array<ToolPoint, 5> q;
  for (int i = 0; i < 4; ++i)
    q[std::size_t(i)] = {c[std::size_t(i)].first, c[std::size_t(i)].second};
  q[4] = q[0];
  return q;
}

}  // namespace

void TFreeRectTool::InitDefaults() {
  TTool::InitDefaults();
  linkable = 0;  // never chained into a linked polyline
  capacity = 3;
  minimumPoints = 3;
  completionCode = 3;
  handleStyle = 3;
  clickedCount = 0;
}

bool TFreeRectTool::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  return e && e->pointCount == 3 && tb::GetHandleSize(element) == kFreeRectRecordSize;
}

bool TFreeRectTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  const std::int16_t count = StoredPointCount(e->pointCount, foreign);
  return count == 3 && tb::GetHandleSize(element) == kFreeRectRecordSize;
}

std::array<RealPair, 4> TFreeRectTool::Corners(tb::Handle element) const {
  return RotatedRectangleCorners(Vertex(element, 1), Vertex(element, 2), Vertex(element, 3));
}

void TFreeRectTool::ConstrainPoint(ToolPoint& point, std::int16_t index) {
  TTool::ConstrainPoint(point, index);
  if ((index != 3 && index != -3) || clickedCount < 2 || !Points()) return;
  const ToolPoint* p = Points();
  const auto c = RotatedRectangleCorners({p[0].v, p[0].h}, {p[1].v, p[1].h}, {point.v, point.h});
  point = {c[2].first, c[2].second};
}

void TFreeRectTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                        std::uint8_t& shown, std::uint8_t& drawn,
                                        std::int16_t mode) {
  if (count == 0 || !layout || !Points()) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  // A piece of the band: the click keeps it, the band's redraw takes it away.
  shown = 0;
  drawn = 1;
  if (count == 1) {
    tb::MoveTo(from.h, from.v);
    tb::LineTo(to.h, to.v);
    return;
  }
  const RealPair p1{Points()[0].v, Points()[0].h}, p2{Points()[1].v, Points()[1].h};
  const auto c = RotatedRectangleCorners(p1, p2, layout->LayOutScreenToWorldPoint(to));
  // The first side is the band's piece of the first two clicks, on the
  // screen already: the other three sides close the rectangle.
  const tb::Point second = layout->LayOutWorldToScreenPoint(c[1]);
  tb::MoveTo(second.h, second.v);
  for (int i = 2; i <= 4; ++i) {
    const tb::Point s = layout->LayOutWorldToScreenPoint(c[std::size_t(i % 4)]);
    tb::LineTo(s.h, s.v);
  }
}

void TFreeRectTool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  if (!ElementHeader(element)) return;
  const std::array<RealPair, 4> c = Corners(element);
  for (int i = 0; i <= 4; ++i) {
    const RealPair& q = c[std::size_t(i % 4)];
    const double point[2] = {q.first, q.second};
    tool.AddSegmentDivisionPoints(point, i > 0);
  }
}

void TFreeRectTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  if (!e || !IsValidElement(element) || !drawingContext || !layout) return;
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  const PenRecord pen = e->pen;
  const auto c = Corners(element);
  PointListScope outline;
  PointVH* screen = outline.get()->Points();
  for (int i = 0; i < 5; ++i) {
    const RealPair s = layout->LayOutWorldToScreenPointF(c[std::size_t(i % 4)]);
    screen[i] = PointVH{s.first, s.second};
  }
  outline.get()->count = 5;
  ComputeBounds(outline.get());
  if (fill > 0) {
    tb::RGBForeColor(&fillColour);
    drawingContext->FillPath(outline.get(), nullptr, fill);
  }
  tb::RGBForeColor(&penColour);
  drawingContext->ApplyPenRecord(pen);
  drawingContext->DrawPolylineWithHeads(outline.get(), 0);
}

void TFreeRectTool::ComputeElementBounds(tb::Handle element) {
  NoteElementsChanged();
  ElementRecord* e = ElementHeader(element);
  if (!e || !IsValidElement(element)) return;
  const auto c = Corners(element);
  const RealPair p3 = Vertex(element, 3);
  double minV = p3.first, maxV = p3.first, minH = p3.second, maxH = p3.second;
  for (const RealPair& p : c) {
    minV = std::min(minV, p.first);
    maxV = std::max(maxV, p.first);
    minH = std::min(minH, p.second);
    maxH = std::max(maxH, p.second);
  }
  e->minV = minV;
  e->maxV = maxV;
  e->minH = minH;
  e->maxH = maxH;
}

void TFreeRectTool::MeasureElement(tb::Handle element, bool wantLength, double& length,
                                   bool wantArea, double& area, double& third) const {
  length = area = third = 0;
  if (!IsValidElement(element)) return;
  const auto c = Corners(element);
  const double a = Distance2D(c[1], c[0]), b = Distance2D(c[2], c[1]);
  if (wantLength) length = 2 * (a + b);
  if (wantArea) area = a * b;
}

bool TFreeRectTool::HitTest(tb::Handle element, PickRecord& record) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !IsValidElement(element)) return false;
  const auto c = Corners(element);
  const RealPair p{record.pickPoint[0], record.pickPoint[1]};
  bool hit = false;
  for (std::int16_t i = 1; i <= 4; ++i) {
    const RealPair& a = c[std::size_t(i - 1)];
    const RealPair& b = c[std::size_t(i % 4)];
    double limit = record.pickDistance, position = 0;
    if (!PointNearSegment2D(p, a, b, limit, position)) continue;
    hit = true;
    record.hitFlag = 1;
    record.hitGeometry = kHitSegment;
    record.hitIndex = i;
    record.geometry[0] = a.first;
    record.geometry[1] = a.second;
    record.geometry[2] = b.first;
    record.geometry[3] = b.second;
    record.geometry[8] = position;
  }
  if (hit || e->fillPattern == 0) return hit;
  Point2DRecord corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = {c[std::size_t(i)].first, c[std::size_t(i)].second, 0};
  return PointInElementPolygon(record.pickPoint, corners, 4);
}

bool TFreeRectTool::GetCentre(tb::Handle element, tb::Point, double centre[2]) const {
  if (!IsValidElement(element)) return false;
  const auto c = Corners(element);
  centre[0] = 0.5 * (c[0].first + c[2].first);
  centre[1] = 0.5 * (c[0].second + c[2].second);
  return true;
}

bool TFreeRectTool::RemapAttributeIndex(tb::Handle element, std::int16_t table,
                                        std::int16_t oldIndex, std::int16_t newIndex,
                                        const tb::RGBColor* colour) {
  if (table == 5) return false;  // a closed outline has no heads
  return TTool::RemapAttributeIndex(element, table, oldIndex, newIndex, colour);
}

bool TFreeRectTool::ProjectPointOnElement(tb::Handle element, const double point[2],
                                          double* tolerance, double best[2]) const {
  return NearestVertex(element, point, tolerance, best);
}

bool TFreeRectTool::NearestVertex(tb::Handle element, const double point[2], double* distance,
                                  double out[2]) const {
  if (!distance || !IsValidElement(element)) return false;
  bool found = false;
  for (const RealPair& c : Corners(element)) {
    const double d = std::hypot(c.first - point[0], c.second - point[1]);
    if (d < *distance) {
      *distance = d;
      out[0] = c.first;
      out[1] = c.second;
      found = true;
    }
  }
  return found;
}

void TFreeRectTool::IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                                         IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const ElementRecord* e = ElementHeader(element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  const double eps = PrecisionScaleOfBox(box);
  const auto q = Outline(Corners(element));
  for (int k = 1; k <= 4 && count < capacity; ++k) {
    const RealPair s1{q[std::size_t(k - 1)].v, q[std::size_t(k - 1)].h};
    const RealPair s2{q[std::size_t(k)].v, q[std::size_t(k)].h};
    RealPair out;
    double alongSide = 0, alongLine = 0;
    if (!IntersectLines2D(s1, s2, {a.v, a.h}, {b.v, b.h}, out, alongLine)) continue;
    RealPair other;
    IntersectLines2D({a.v, a.h}, {b.v, b.h}, s1, s2, other, alongSide);
    if (alongLine < -eps || alongLine > 1 + eps || alongSide < -eps || alongSide > 1 + eps)
      continue;
    results[count++] = {out.first, out.second, alongSide};
  }
}

void TFreeRectTool::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                     IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const ElementRecord* e = ElementHeader(element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  const double t = PrecisionScaleOfBox(box);
  const auto q = Outline(Corners(element));
  for (int k = 1; k <= 4 && count < capacity; ++k)
    AppendSegmentArcResults(q[std::size_t(k - 1)], q[std::size_t(k)], geometry, t, results, count,
                            capacity);
}

void TFreeRectTool::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                           IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const ElementRecord* e = ElementHeader(element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  const double t = PrecisionScaleOfBox(box);
  const auto q = Outline(Corners(element));
  for (int k = 1; k <= 4 && count < capacity; ++k)
    AppendSegmentQuadraticResults(q[std::size_t(k - 1)], q[std::size_t(k)], geometry, t, results,
                                  count, capacity);
}

void TFreeRectTool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !*element || !toolHandler || !IsValidElement(*element)) return;
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->FindToolById(1840));
  if (!polyline) return;
  const auto c = Corners(*element);
  tb::OwnedHandle made(tb::NewHandleClear(polyline->ElementHandleSize(5, 1, 0)));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  polyline->InitElementStyle(made.get());
  ElementHeader(made.get())->pointCount = 5;
  CopyElementAttributes(*element, made.get());
  for (std::int16_t i = 1; i <= 5; ++i) {
    ElementVertex(made.get(), i)->first = c[std::size_t((i - 1) % 4)].first;
    ElementVertex(made.get(), i)->second = c[std::size_t((i - 1) % 4)].second;
    ElementVertex(made.get(), i)->flag = 0;
  }
  tb::Handle result = made.release();
  polyline->MakeSingleFigure(&result);
  polyline->ComputeElementBounds(result);
  DisposeElement(element);
  *element = result;
}

void TFreeRectTool::ExplodeToLines(tb::Handle* element) {
  if (!element || !*element) return;
  ConvertToPolyline(element);
  if (!*element) return;
  if (TTool* polyline = ToolOfElement(*element); polyline && polyline != this)
    polyline->ExplodeToLines(element);
}

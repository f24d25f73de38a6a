#include "tools2d/kind_operations.h"

#include <cmath>
#include <cstdio>

#include "core/layout.h"
#include "core/plane_geometry.h"
#include "geometry/curve_intersections.h"
#include "platform/resources/resource_strings.h"

namespace {

std::string Decimal(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

}  // namespace

void ElementTextWriter::WriteLine(std::string_view label, const std::vector<std::string>& values) {
  text_.append(std::size_t(nesting_), '\t');
  text_ += label;
  for (const std::string& v : values) {
    text_ += '\t';
    text_ += v;
  }
  text_ += '\r';
}

std::string ElementLineLabel(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, 142, item);
  return std::string(text.View());
}

void WriteBasePointLines(ElementTextWriter& writer, tb::Handle element, std::int16_t first,
                         std::int16_t last) {
  const std::string label = ElementLineLabel(10);
  for (std::int16_t i = first; i <= last; ++i) {
    const Point2DRecord* v = ElementVertex(element, i);
    writer.WriteLine(label, {std::to_string(i), Decimal(v->first), Decimal(v->second)});
  }
  writer.WriteLine(ElementLineLabel(28), {});
}

bool TShapeOperations::RemapAttributeIndex(tb::Handle element, std::int16_t attribute,
                                           std::int16_t from, std::int16_t to) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  bool changed = false;
  auto remap = [&](std::int16_t& field) {
    if (field == from) {
      field = to;
      changed = true;
    }
  };
  switch (attribute) {
    case 3:
      remap(e->pen.lineWeight);
      break;
    case 4:
      remap(e->pen.lineType);
      break;
    case 5:
      remap(e->pen.startHead);
      remap(e->pen.endHead);
      break;
    case 7:
      remap(e->fillPattern);
      break;
    default:
      break;
  }
  return changed;
}

void TShapeOperations::WriteTextGeometry(ElementTextWriter& writer, tb::Handle element,
                                         std::int16_t first, std::int16_t last) {
  WriteBasePointLines(writer, element, first, last);
}

TShapeOperations* ShapeOperationsOf(tb::Handle element) {
  return dynamic_cast<TShapeOperations*>(ToolOfElement(element));
}

bool PointInElementPolygon(tb::Handle element, std::int16_t first, std::int16_t last,
                           const double point[2]) {
  if (last - first < 2) return false;
  bool inside = false;
  const double pv = point[0], ph = point[1];
  // The run taken as a closed polygon: the edge from last back to first is
  // included (it has zero length for a closed figure).
  for (std::int32_t i = first, j = last; i <= last; j = i++) {
    const Point2DRecord* a = ElementVertex(element, i);
    const Point2DRecord* b = ElementVertex(element, j);
    if ((a->second > ph) != (b->second > ph)) {
      const double v =
          a->first + (ph - a->second) * (b->first - a->first) / (b->second - a->second);
      if (pv < v) inside = !inside;
    }
  }
  return inside;
}

bool ArcAngleOfPoint(const PickRecord& g, double v, double h, double tolerance, double& angle) {
  const double* c = &g.geometry[kArcCentre];
  const double* a = &g.geometry[kArcAxisA];
  const double* b = &g.geometry[kArcAxisB];
  const double aa = a[0] * a[0] + a[1] * a[1];
  const double bb = b[0] * b[0] + b[1] * b[1];
  if (aa == 0 || bb == 0) return false;
  const double dv = v - c[0], dh = h - c[1];
  const double cosine = (dv * a[0] + dh * a[1]) / aa;
  const double sine = (dv * b[0] + dh * b[1]) / bb;
  angle = std::atan2(sine, cosine) * 180.0 / M_PI;
  if (angle < 0) angle += 360.0;
  if (angle >= 360.0) angle -= 360.0;
  const double start = g.geometry[kArcStartAngle];
  const double end = g.geometry[kArcEndAngle];
  for (double turn : {-360.0, 0.0, 360.0}) {
    const double t = angle + turn;
    if (t >= start - tolerance && t <= end + tolerance) {
      angle = t;
      return true;
    }
  }
  return false;
}

void AppendSegmentArcResults(const ToolPoint& p, const ToolPoint& q, const PickRecord& g, double t,
                             IntersectionResult* results, std::int16_t& count,
                             std::int16_t capacity) {
  if (count >= capacity) return;
  const RealPoint c{g.geometry[kArcCentre], g.geometry[kArcCentre + 1]};
  const RealPoint a{g.geometry[kArcAxisA], g.geometry[kArcAxisA + 1]};
  const RealPoint b{g.geometry[kArcAxisB], g.geometry[kArcAxisB + 1]};
  RealPoint p1{p.v, p.h}, p2{q.v, q.h};
  RealPoint reference{g.pickPoint[0], g.pickPoint[1]};
  IntersectEllipseWithLine(c, a, b, p1, p2, reference);
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found && count < capacity; ++i) {
    const IntersectionEntry& e = entries[i];
    if (e.parameter < -t || e.parameter > 1 + t) continue;
    double angle = 0;
    if (!ArcAngleOfPoint(g, e.x, e.y, 0.0001, angle)) continue;
    results[count++] = {e.x, e.y, angle};
  }
}

void AppendSegmentQuadraticResults(const ToolPoint& p, const ToolPoint& q, const PickRecord& g,
                                   double t, IntersectionResult* results, std::int16_t& count,
                                   std::int16_t capacity) {
  if (count >= capacity) return;
  const RealPoint p1{p.v, p.h}, p2{q.v, q.h};
  const RealPoint q0{g.geometry[0], g.geometry[1]};
  const RealPoint q1{g.geometry[2], g.geometry[3]};
  const RealPoint q2{g.geometry[4], g.geometry[5]};
  RealPoint reference{g.pickPoint[0], g.pickPoint[1]};
  IntersectLineWithQuadratic(p1, p2, q0, q1, q2, reference);
  std::int16_t found = 0;
  const IntersectionEntry* entries = GetIntersectionResults(found);
  for (std::int16_t i = 0; i < found && count < capacity; ++i) {
    const IntersectionEntry& e = entries[i];
    double limit = -1.0, position = 0;
    if (!PointNearSegment2D({e.x, e.y}, {p.v, p.h}, {q.v, q.h}, limit, position)) continue;
    if (e.parameter < -t || e.parameter > 1 + t) continue;
    results[count++] = {e.x, e.y, e.parameter};
  }
}

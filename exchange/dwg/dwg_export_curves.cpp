// The writers of the 2D curves and shapes: LINE, ARC, CIRCLE, ELLIPSE,
// SOLID and POLYLINE with its VERTEX and SEQEND entities. Kinds without a
// writer of their own are written through their polyline form.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "document/element_kind.h"
#include "document/element_record.h"
#include "exchange/dwg/dwg_build.h"
#include "exchange/dwg/dwg_export.h"
#include "tools2d/circle_tools.h"
#include "tools2d/free_oval_tool.h"
#include "tools2d/poly_morph.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/round_rect.h"
#include "tools2d/three_point_arc.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kSameTolerance = 1e-7;

cad::Point3 ToDwg(const TExpImpAD& t, const double p[2]) {
  cad::Point3 out;
  DrawingPoint2DToDwg(t, p, out);
  return out;
}

cad::Point3 ToDwg(const TExpImpAD& t, const Point2DRecord& p) {
  const double d[2] = {p.first, p.second};
  return ToDwg(t, d);
}

bool Same(const Point2DRecord& a, const Point2DRecord& b) {
  return std::fabs(a.first - b.first) < kSameTolerance &&
         std::fabs(a.second - b.second) < kSameTolerance;
}

// The angle in [0, 2 pi).
double Normalized(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// True when the angle m lies on the counter-clockwise run from s to e.
bool OnCounterClockwiseRun(double s, double e, double m) {
  const double span = Normalized(e - s);
  return Normalized(m - s) <= span;
}

void WritePolylineStart(TExpImpAD& t, tb::Handle element, bool closed) {
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, element, cad::kEntPolyline, h, body);
  auto& p = std::get<cad::PolylineData>(body);
  if (closed) p.flags |= 1;
  AppendDwgEntity(t, h, body);
}

void WriteVertex(TExpImpAD& t, tb::Handle element, const cad::Point3& at, double bulge) {
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, element, cad::kEntVertex, h, body);
  auto& v = std::get<cad::VertexData>(body);
  v.location = at;
  v.bulge = bulge;
  AppendDwgEntity(t, h, body);
}

void WriteSeqend(TExpImpAD& t, tb::Handle element) {
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, element, cad::kEntSeqend, h, body);
  AppendDwgEntity(t, h, body);
}

double BulgeOf(const cad::Point3& a, const cad::Point3& b, const cad::Point3& c) {
  double bulge = 0;
  cad::DwgArcBulge({a.x, a.y}, {b.x, b.y}, {c.x, c.y}, bulge);
  return bulge;
}

// An ELLIPSE (with AC1012 and later) of the centre and semi-axis vectors
// (file units); the arc runs counter-clockwise from `start` to `end`
// (points of the curve) through `middle`, or the whole curve when no ends
// are given.
void WriteEllipse(TExpImpAD& t, tb::Handle element, const cad::Point3& centre, cad::Point3 u,
                  cad::Point3 v, const cad::Point3* start, const cad::Point3* middle,
                  const cad::Point3* end) {
  const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
  if (lu == 0 || lv == 0) return;
  const cad::Point3 major = lu >= lv ? u : v;
  const double majorLength = std::max(lu, lv), minorLength = std::min(lu, lv);
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, element, cad::kEntEllipse, h, body);
  auto& e = std::get<cad::EllipseData>(body);
  e.centre = centre;
  e.majorAxis = cad::Point3{major.x, major.y, 0};
  e.ratio = minorLength / majorLength;
  e.startParam = 0;
  e.endParam = kTwoPi;
  if (start && end && middle) {
    // Parameters in the file's frame: the major axis, and the minor axis a
    // quarter turn counter-clockwise from it.
    const double mx = major.x / majorLength, my = major.y / majorLength;
    auto param = [&](const cad::Point3& p) {
      const double dx = p.x - centre.x, dy = p.y - centre.y;
      return Normalized(
          std::atan2((-my * dx + mx * dy) / minorLength, (mx * dx + my * dy) / majorLength));
    };
    double s = param(*start), en = param(*end);
    if (!OnCounterClockwiseRun(s, en, param(*middle))) std::swap(s, en);
    if (en <= s) en += kTwoPi;
    e.startParam = s;
    e.endParam = en;
  }
  AppendDwgEntity(t, h, body);
}

}  // namespace

void WriteDwgLine(tb::Handle element, TExpImpAD& t, const double start[2], const double end[2]) {
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, element, cad::kEntLine, h, body);
  auto& l = std::get<cad::LineData>(body);
  l.start = ToDwg(t, start);
  l.end = ToDwg(t, end);
  AppendDwgEntity(t, h, body);
}

void ExportLineElement(TExpImpAD& t, tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool || tool->VertexCount(element) < 2) return;
  double a[2], b[2];
  tool->GetVertex(element, 1, a);
  tool->GetVertex(element, 2, b);
  WriteDwgLine(element, t, a, b);
}

void ExportArcElement(TExpImpAD& t, tb::Handle element) {
  if (tb::GetHandleSize(element) < kArcRecordSize) return;
  const ArcElementRecord& r = *CircularArcRecord(element);
  const bool byCentre = !ToolOfElement(element)->IsThroughThreePoints();
  const cad::Point3 first = ToDwg(t, r.first), second = ToDwg(t, r.second),
                    third = ToDwg(t, r.third);
  cad::Point3 centre, start, end;
  double radius = 0;
  if (byCentre) {
    // The centre, the start point (it fixes the radius) and the direction
    // in which the arc ends.
    centre = first;
    start = second;
    radius = std::hypot(second.x - first.x, second.y - first.y);
    const double dx = third.x - first.x, dy = third.y - first.y;
    const double l = std::hypot(dx, dy);
    end = l > 0 ? cad::Point3{centre.x + radius * dx / l, centre.y + radius * dy / l, 0} : start;
  } else {
    // The two ends and a point of the arc between them.
    const double p1[2] = {first.x, first.y}, p2[2] = {second.x, second.y},
                 p3[2] = {third.x, third.y};
    double c[2];
    bool collapsed = false;
    CircleThroughThreePoints(p1, p2, p3, c, radius, collapsed);
    if (collapsed) {
      WriteDwgLine(element, t, &r.first.first, &r.second.first);
      return;
    }
    centre = cad::Point3{c[0], c[1], 0};
    start = first;
    end = second;
  }
  if (radius <= 0) return;
  double s = std::atan2(start.y - centre.y, start.x - centre.x);
  double e = std::atan2(end.y - centre.y, end.x - centre.x);
  if (byCentre) {
    // The record's angles grow counter-clockwise on the file's axes: the
    // direction byte 1 runs the arc the other way round.
    if (r.direction == 1) std::swap(s, e);
  } else if (!OnCounterClockwiseRun(s, e, std::atan2(third.y - centre.y, third.x - centre.x))) {
    // The point between the ends lies on the run from the end to the start.
    std::swap(s, e);
  }
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, element, cad::kEntArc, h, body);
  auto& a = std::get<cad::ArcData>(body);
  a.centre = centre;
  a.radius = radius;
  a.startAngle = Normalized(s);
  a.endAngle = Normalized(e);
  AppendDwgEntity(t, h, body);
}

void ExportCircleElement(TExpImpAD& t, tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  // The circle kinds are the ellipse inscribed in their bounds.
  const double c[2] = {(e->minV + e->maxV) / 2, (e->minH + e->maxH) / 2};
  const double halfV = DrawingLengthToDwg(t, (e->maxV - e->minV) / 2);
  const double halfH = DrawingLengthToDwg(t, (e->maxH - e->minH) / 2);
  const cad::Point3 centre = ToDwg(t, c);
  if (std::fabs(halfV - halfH) <= 1e-9 * std::max(halfV, halfH)) {
    cad::EntityHeader h;
    cad::EntityBody body;
    BeginDwgEntity(t, element, cad::kEntCircle, h, body);
    auto& circle = std::get<cad::CircleData>(body);
    circle.centre = centre;
    circle.radius = halfH;
    AppendDwgEntity(t, h, body);
    return;
  }
  // An oval drawn from a rectangle: an ellipse, or its polyline form in
  // files without ELLIPSE.
  if (DwgExportVersion(t) < cad::kVersionAC1012) {
    ExportDwgAsPolyline(t, element);
    return;
  }
  WriteEllipse(t, element, centre, cad::Point3{halfH, 0, 0}, cad::Point3{0, halfV, 0}, nullptr,
               nullptr, nullptr);
}

void ExportOvalElement(TExpImpAD& t, tb::Handle element) {
  auto* tool = dynamic_cast<TFreeOvalTool*>(ToolOfElement(element));
  if (!tool) return;
  if (DwgExportVersion(t) < cad::kVersionAC1012) {
    ExportDwgAsPolyline(t, element);
    return;
  }
  const EllipseFrame f = tool->FrameOf(element);
  if (!f.Proper()) return;
  const double zero[2] = {0, 0};
  const cad::Point3 origin = ToDwg(t, zero);
  cad::Point3 u = ToDwg(t, f.a), v = ToDwg(t, f.b);
  u = cad::Point3{u.x - origin.x, u.y - origin.y, 0};
  v = cad::Point3{v.x - origin.x, v.y - origin.y, 0};
  WriteEllipse(t, element, ToDwg(t, f.centre), u, v, nullptr, nullptr, nullptr);
}

void ExportOvalArcElement(TExpImpAD& t, tb::Handle element) {
  auto* tool = dynamic_cast<TFreeOvalTool*>(ToolOfElement(element));
  if (!tool) return;
  if (DwgExportVersion(t) < cad::kVersionAC1012) {
    ExportDwgAsPolyline(t, element);
    return;
  }
  const EllipseFrame f = tool->FrameOf(element);
  const std::vector<Point2DRecord> outline = dwgimp::OutlinePoints(element);
  if (!f.Proper() || outline.size() < 3) return;
  const double zero[2] = {0, 0};
  const cad::Point3 origin = ToDwg(t, zero);
  cad::Point3 u = ToDwg(t, f.a), v = ToDwg(t, f.b);
  u = cad::Point3{u.x - origin.x, u.y - origin.y, 0};
  v = cad::Point3{v.x - origin.x, v.y - origin.y, 0};
  const cad::Point3 start = ToDwg(t, outline.front()), end = ToDwg(t, outline.back()),
                    middle = ToDwg(t, outline[outline.size() / 2]);
  WriteEllipse(t, element, ToDwg(t, f.centre), u, v, &start, &middle, &end);
}

void ExportHatchLinesElement(TExpImpAD& t, tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  const std::int16_t n = tool->VertexCount(element);
  for (std::int16_t i = 1; i < n; i += 2) {
    double a[2], b[2];
    tool->GetVertex(element, i, a);
    tool->GetVertex(element, static_cast<std::int16_t>(i + 1), b);
    WriteDwgLine(element, t, a, b);
  }
}

void ExportRoundRectElement(TExpImpAD& t, tb::Handle element) {
  if (tb::GetHandleSize(element) < kRoundRectRecordSize) return;
  const auto& rr = *reinterpret_cast<const RoundRectElement*>(tb::Deref(element));
  double r = DrawingLengthToDwg(t, rr.radius);
  if (!(r > 0)) {
    ExportDwgAsPolyline(t, element);
    return;
  }
  const cad::Point3 a = ToDwg(t, rr.p1), b = ToDwg(t, rr.p2);
  const double x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
  const double y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
  r = std::min({r, (x2 - x1) / 2, (y2 - y1) / 2});
  if (!(r > 0)) {
    ExportDwgAsPolyline(t, element);
    return;
  }
  const cad::Point3 p[8] = {{x1, y1 + r, 0}, {x1 + r, y1, 0}, {x2 - r, y1, 0}, {x2, y1 + r, 0},
                            {x2, y2 - r, 0}, {x2 - r, y2, 0}, {x1 + r, y2, 0}, {x1, y2 - r, 0}};
  const cad::Point3 c[4] = {
      {x1 + r, y1 + r, 0}, {x2 - r, y1 + r, 0}, {x2 - r, y2 - r, 0}, {x1 + r, y2 - r, 0}};
  WritePolylineStart(t, element, true);
  for (int i = 0; i < 8; ++i) {
    const double bulge = i % 2 == 0 ? BulgeOf(p[i], p[i + 1], c[i / 2]) : 0;
    WriteVertex(t, element, p[i], bulge);
  }
  WriteSeqend(t, element);
}

void ExportPolyMorphElement(TExpImpAD& t, tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  std::int16_t n = tool->VertexCount(element);
  if (n < 2 || tb::GetHandleSize(element) < PolyMorphRecordSize(n)) return;
  double first[2], last[2];
  tool->GetVertex(element, 1, first);
  tool->GetVertex(element, n, last);
  const bool closed = std::fabs(first[0] - last[0]) < kSameTolerance &&
                      std::fabs(first[1] - last[1]) < kSameTolerance;
  const std::int16_t corners = n;
  if (closed) --n;
  WritePolylineStart(t, element, closed);
  for (std::int16_t i = 1; i <= n; ++i) {
    const PolyMorphCornerRecord& c = *PolyMorphCorner(element, i);
    const std::int16_t kind = (!closed && (i == 1 || i == corners)) ? std::int16_t(0) : c.type;
    if (kind == 0) {
      double v[2];
      tool->GetVertex(element, i, v);
      WriteVertex(t, element, ToDwg(t, v), 0);
    } else if (kind == 1) {
      const cad::Point3 a = ToDwg(t, c.a), b = ToDwg(t, c.b), centre = ToDwg(t, c.c);
      WriteVertex(t, element, a, BulgeOf(a, b, centre));
      WriteVertex(t, element, b, 0);
    } else if (kind >= 2 && kind <= 4) {
      WriteVertex(t, element, ToDwg(t, c.a), 0);
      WriteVertex(t, element, ToDwg(t, c.b), 0);
    }
  }
  WriteSeqend(t, element);
}

void ExportPolylineElement(TExpImpAD& t, tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!dynamic_cast<TMyPolyLine*>(tool)) return;
  const std::int16_t n = tool->VertexCount(element);
  std::vector<FigureEntry> figures;
  const std::int16_t m = PolylineFigureCount(element);
  for (std::int16_t k = 1; k <= m; ++k) figures.push_back(*PolylineFigure(element, k));
  if (figures.empty() && n >= 2) figures.push_back(FigureEntry{1, n});
  auto vertex = [&](std::int16_t i) { return *ElementVertex(element, i); };
  const ElementRecord* header = ElementHeader(element);
  // A filled figure of three or four corners is a SOLID in the versions
  // that have no HATCH.
  if (figures.size() == 1 && header && header->fillPattern == 1 &&
      DwgExportVersion(t) < cad::kVersionAC1014) {
    const FigureEntry f = figures.front();
    const std::int16_t count = static_cast<std::int16_t>(f.last - f.first + 1);
    if (f.first >= 1 && f.last <= n && (count == 4 || count == 5) &&
        Same(vertex(f.first), vertex(f.last))) {
      cad::EntityHeader h;
      cad::EntityBody body;
      BeginDwgEntity(t, element, cad::kEntSolid, h, body);
      auto& s = std::get<cad::FaceData>(body);
      s.corners[0] = ToDwg(t, vertex(static_cast<std::int16_t>(f.first + 1)));
      s.corners[1] = ToDwg(t, vertex(f.first));
      s.corners[2] = ToDwg(t, vertex(static_cast<std::int16_t>(f.first + 2)));
      s.corners[3] =
          count == 5 ? ToDwg(t, vertex(static_cast<std::int16_t>(f.first + 3))) : s.corners[2];
      AppendDwgEntity(t, h, body);
      return;
    }
  }
  for (const FigureEntry& f : figures) {
    if (f.first < 1 || f.last > n || f.last < f.first) continue;
    const bool closed = f.last > f.first && Same(vertex(f.first), vertex(f.last));
    WritePolylineStart(t, element, closed);
    const std::int16_t end = closed ? static_cast<std::int16_t>(f.last - 1) : f.last;
    for (std::int16_t i = f.first; i <= end; ++i) WriteVertex(t, element, ToDwg(t, vertex(i)), 0);
    WriteSeqend(t, element);
  }
}

void ExportDwgAsPolyline(TExpImpAD& t, tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  tb::Handle copy = element;
  tool->DuplicateElement(&copy);
  if (!copy) return;
  tb::ScopeExit release([&] {
    if (copy) {
      if (TTool* kind = ToolOfElement(copy)) kind->DisposeElement(&copy);
    }
  });
  tool->ConvertToPolyline(&copy);
  if (!copy) return;
  ExportPolylineElement(t, copy);
}

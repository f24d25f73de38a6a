#include "tools2d/poly_morph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/angle_helpers.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "core/preferences.h"
#include "document/element_edits.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "geometry/conic_helpers.h"
#include "geometry/curve_intersections.h"
#include "geometry/polygon_crossings.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/byte_order.h"
#include "tools2d/free_oval_tool.h"
#include "tools2d/kind_operations.h"
#include "tools2d/polyline_tools.h"

ORB_FW_DEFINE_CLASS(TPolyMorfa, TTool)

namespace {

constexpr std::int16_t kPolylineCommand = 1840;
constexpr std::int16_t kThreePointArcCommand = 1870;
constexpr std::int16_t kFilletRadiusItem = 19;
constexpr double kDegrees = 180.0 / std::numbers::pi;

std::int32_t CountOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  return e ? e->pointCount : 0;
}

RealPair PairOf(const double p[2]) { return {p[0], p[1]}; }

// A corner record copied out of the element: the record's doubles are not
// aligned for loads through pointers.
struct Corner {
  double a[2], b[2], c[2];
  std::int16_t type;
  float value;
};

Corner CornerAt(tb::Handle element, std::int32_t i) {
  const PolyMorphCornerRecord& r = *PolyMorphCorner(element, i);
  return {{r.a[0], r.a[1]}, {r.b[0], r.b[1]}, {r.c[0], r.c[1]}, r.type, r.value};
}

void VertexOf(tb::Handle element, std::int32_t i, double out[2]) {
  const Point2DRecord* v = ElementVertex(element, i);
  out[0] = v->first;
  out[1] = v->second;
}

bool SameExact(tb::Handle element, std::int32_t i, std::int32_t j) {
  const Point2DRecord* a = ElementVertex(element, i);
  const Point2DRecord* b = ElementVertex(element, j);
  return a->first == b->first && a->second == b->second;
}

bool SameNear(tb::Handle element, std::int32_t i, std::int32_t j) {
  const Point2DRecord* a = ElementVertex(element, i);
  const Point2DRecord* b = ElementVertex(element, j);
  return std::fabs(a->first - b->first) < 1e-7 && std::fabs(a->second - b->second) < 1e-7;
}

// The corner type the outline uses at vertex i: the ends of an open path
// and a stored type outside 0..4 pass as plain corners (the vertex itself,
// since such a record's points were never computed).
std::int16_t OutlineType(tb::Handle element, std::int32_t i, std::int32_t n, bool closed) {
  if (!closed && (i == 1 || i == n)) return 0;
  const std::int16_t t = PolyMorphCorner(element, i)->type;
  return t >= 0 && t <= 4 ? t : 0;
}

void Before(BeforeChangeProc before, tb::Handle element, void* userData) {
  if (before) before(element, userData);
}

// Whether a point at the angle (SegmentAngle about C, degrees) lies on the
// fillet arc that runs from B's angle up to A's, widened by the margin; a
// positive radius takes that range, any other its complement.
bool OnFillet(double angle, const Corner& c, double margin) {
  const double angleB = SegmentAngle(PairOf(c.c), PairOf(c.b));
  double angleA = SegmentAngle(PairOf(c.c), PairOf(c.a));
  if (angleA < angleB) angleA += 360;
  const bool inside = (angle >= angleB - margin && angle <= angleA + margin) ||
                      (angle + 360 >= angleB - margin && angle + 360 <= angleA + margin);
  return SignOfReal(c.value) > 0 ? inside : !inside;
}

void Append(IntersectionResult* results, std::int16_t& count, std::int16_t capacity, double x,
            double y, double parameter) {
  if (count < capacity) results[count++] = {x, y, parameter};
}

// The straight pieces and corners in the order the intersections visit
// them: for i = 1..n the piece B(i)-A(i+1) (i < n), then corner i.
template <class Piece, class Fillet>
void WalkIntersectionParts(tb::Handle element, Piece piece, Fillet fillet) {
  const std::int32_t n = CountOf(element);
  const bool closed = n > 1 && SameNear(element, 1, n);
  for (std::int32_t i = 1; i <= n; ++i) {
    if (i < n) {
      const std::int16_t t0 = OutlineType(element, i, n, closed);
      const std::int16_t t1 = OutlineType(element, i + 1, n, closed);
      double from[2], to[2];
      const Corner c0 = CornerAt(element, i);
      const Corner c1 = CornerAt(element, i + 1);
      if (t0 == 0) {
        VertexOf(element, i, from);
      } else {
        from[0] = c0.b[0], from[1] = c0.b[1];
      }
      if (t1 == 0) {
        VertexOf(element, i + 1, to);
      } else {
        to[0] = c1.a[0], to[1] = c1.a[1];
      }
      piece(from, to);
    }
    const std::int16_t t = OutlineType(element, i, n, closed);
    const Corner c = CornerAt(element, i);
    if (t == 1) {
      fillet(c);
    } else if (t >= 2) {
      piece(c.a, c.b);
    }
  }
}

double NormaliseDegrees(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360 : a;
}

// The fillet arc in screen points, in whole-degree steps from A's angle to
// B's about the centre.
void AddFilletArcToList(const RealPair& centre, const RealPair& a, const RealPair& b, double radius,
                        const TLayOut& layout) {
  if (a == b) return;
  double start = SegmentAngle(centre, a);
  double end = SegmentAngle(centre, b);
  bool increasing = radius > 0;
  if (layout.firstAxisSign == layout.secondAxisSign) increasing = !increasing;
  if (increasing) {
    if (end < start) end += 360;
  } else if (end > start) {
    start += 360;
  }
  double sweep = end - start;
  if (sweep == 0) return;
  sweep = std::clamp(sweep, -360.0, 360.0);
  const double r = std::fabs(radius);
  // The tables count from east; SegmentAngle from south.
  double angle = NormaliseDegrees(start - 90);
  double stop = angle + sweep;
  const double step = sweep > 0 ? 1 : -1;
  double lastH = 0, lastV = 0;
  bool any = false;
  auto add = [&](double degrees) {
    const int k = static_cast<int>(std::lround(degrees));
    const double h = centre.second + r * CosTable[k];
    const double v = centre.first + r * SinTable[k];
    if (any && h == lastH && v == lastV) return;
    AddPointToList(h, v);
    lastH = h, lastV = v, any = true;
  };
  while (step > 0 ? angle <= stop : angle >= stop) {
    add(angle);
    angle += step;
    if (angle > 360) {
      angle -= 360;
      stop -= 360;
    } else if (angle < 0) {
      angle += 360;
      stop += 360;
    }
  }
}

// Appends the screen path of the outline to the current point list.
void BuildPolyMorphScreenPath(tb::Handle element, const TLayOut& layout) {
  const std::int32_t n = CountOf(element);
  const bool closed = n > 1 && SameNear(element, 1, n);
  auto add = [&](const double p[2]) {
    const RealPair s = layout.LayOutWorldToScreenPointF(PairOf(p));
    AddPointToList(s.second, s.first);
  };
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int16_t t = OutlineType(element, i, n, closed);
    const Corner c = CornerAt(element, i);
    if (t == 0) {
      double p[2];
      VertexOf(element, i, p);
      add(p);
      continue;
    }
    add(c.a);
    if (i == n) continue;
    if (t == 1) {
      const double r = static_cast<double>(layout.LayOutWorldToScreenLength(std::fabs(c.value)));
      AddFilletArcToList(layout.LayOutWorldToScreenPointF(PairOf(c.c)),
                         layout.LayOutWorldToScreenPointF(PairOf(c.a)),
                         layout.LayOutWorldToScreenPointF(PairOf(c.b)), c.value > 0 ? r : -r,
                         layout);
    }
    add(c.b);
  }
}

// Resizes the block; the memory failure when it does not take the size.
void ResizeOrFail(tb::Handle h, std::int32_t size) {
  tb::SetHandleSize(h, size);
  if (tb::GetHandleSize(h) != size) tb::Failure(tb::kMemFullErr);
}

}  // namespace

PolyMorphCornerRecord* PolyMorphCorner(tb::Handle element, std::int32_t i) {
  const std::int32_t n = CountOf(element);
  return reinterpret_cast<PolyMorphCornerRecord*>(tb::Deref(element) + 110 + 18 * n + 54 * (i - 1));
}

// ---- Corner geometry ------------------------------------------------------------

void ComputePolyMorphCorner(const double p0[2], const double p[2], const double p1[2],
                            PolyMorphCornerRecord& corner) {
  auto setAll = [&](const double q[2]) {
    for (int k = 0; k < 2; ++k) corner.a[k] = corner.b[k] = corner.c[k] = q[k];
  };
  switch (corner.type) {
    case 0:
      setAll(p);
      corner.value = 0;
      return;
    case 1: {
      const double r = std::fabs(static_cast<double>(corner.value));
      const double cross = (p[0] - p1[0]) * (p[1] - p0[1]) - (p[0] - p0[0]) * (p[1] - p1[1]);
      corner.value = static_cast<float>(cross > 0 ? r : -r);
      const double s = cross > 0 ? r : -r;
      double in[2] = {-(p[1] - p0[1]), p[0] - p0[0]};
      double out[2] = {p[1] - p1[1], -(p[0] - p1[0])};
      const double li = std::hypot(in[0], in[1]), lo = std::hypot(out[0], out[1]);
      if (li == 0 || lo == 0) {
        setAll(p);
        return;
      }
      for (int k = 0; k < 2; ++k) in[k] *= s / li, out[k] *= s / lo;
      RealPair hit;
      double t = 0;
      if (IntersectLines2D({p0[0] + in[0], p0[1] + in[1]}, {p[0] + in[0], p[1] + in[1]},
                           {p[0] + out[0], p[1] + out[1]}, {p1[0] + out[0], p1[1] + out[1]}, hit,
                           t) == 0) {
        setAll(p);
        return;
      }
      corner.c[0] = hit.first, corner.c[1] = hit.second;
      for (int k = 0; k < 2; ++k) {
        corner.a[k] = corner.c[k] - in[k];
        corner.b[k] = corner.c[k] - out[k];
      }
      return;
    }
    case 2:
    case 3:
    case 4: {
      double u0[2] = {p0[0] - p[0], p0[1] - p[1]};
      double u1[2] = {p1[0] - p[0], p1[1] - p[1]};
      const double l0 = std::hypot(u0[0], u0[1]), l1 = std::hypot(u1[0], u1[1]);
      if (l0 > 0) u0[0] /= l0, u0[1] /= l0;
      if (l1 > 0) u1[0] /= l1, u1[1] /= l1;
      const double s = std::min(1.0, std::fabs(u1[0] * u0[1] - u0[0] * u1[1]));
      double g = (s >= 1.0 ? std::numbers::pi / 2 : std::atan(s / std::sqrt(1 - s * s))) * kDegrees;
      if (u0[0] * u1[0] + u0[1] * u1[1] < 0) g = 180 - g;
      const double a = static_cast<double>(corner.value);
      double d0 = 0, d1 = 0;
      if (corner.type == 2) {
        d0 = corner.c[1];
        const double b = 180 - a - g;
        d1 = std::fabs(std::sin(a / kDegrees) / std::sin(b / kDegrees) * d0);
        corner.c[0] = d1;
      } else if (corner.type == 3) {
        d0 = corner.c[1];
        d1 = corner.c[0];
      } else {
        const double len = corner.c[1];
        const double b = 180 - a - g;
        const double sa = std::sin(a / kDegrees), sb = std::sin(b / kDegrees);
        const double ca = std::sqrt(std::max(0.0, 1 - sa * sa));
        const double cb = std::sqrt(std::max(0.0, 1 - sb * sb));
        d0 = std::fabs(len / (cb * sa / sb + ca));
        d1 = std::fabs(sa / sb * d0);
      }
      // Distances that do not fit (or a failed division) collapse the
      // chamfer onto the vertex.
      if (!(d0 <= l0) || !(d1 <= l1) || (corner.type != 3 && a > 180 - g)) d0 = d1 = 0;
      for (int k = 0; k < 2; ++k) {
        corner.a[k] = p[k] + d0 * u0[k];
        corner.b[k] = p[k] + d1 * u1[k];
      }
      return;
    }
    default:
      return;  // left as stored
  }
}

void RecomputePolyMorphCorners(tb::Handle element) {
  const std::int32_t n = CountOf(element);
  if (n < 2) return;
  double p0[2], p[2], p1[2];
  if (!SameExact(element, 1, n)) {
    for (std::int32_t end : {std::int32_t{1}, n}) {
      PolyMorphCornerRecord* c = PolyMorphCorner(element, end);
      VertexOf(element, end, p);
      for (int k = 0; k < 2; ++k) c->a[k] = c->b[k] = c->c[k] = p[k];
    }
    for (std::int32_t i = 2; i < n; ++i) {
      VertexOf(element, i - 1, p0);
      VertexOf(element, i, p);
      VertexOf(element, i + 1, p1);
      ComputePolyMorphCorner(p0, p, p1, *PolyMorphCorner(element, i));
    }
    return;
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    VertexOf(element, i == 1 ? n - 1 : i - 1, p0);
    VertexOf(element, i, p);
    VertexOf(element, i == n ? 2 : i + 1, p1);
    ComputePolyMorphCorner(p0, p, p1, *PolyMorphCorner(element, i));
  }
}

void SetPolyMorphCorners(tb::Handle element, std::int16_t type, double a, double b,
                         TPolyMorfa& tool) {
  if (!element) return;
  TTool* own = ToolOfElement(element);
  const std::int32_t n = CountOf(element);
  if (own != &tool) {
    if (!own || !own->IsPolyline() || PolylineFigureCount(element) != 1 || n <= 2) return;
    // The resize comes first: when it fails the polyline is untouched.
    ResizeOrFail(element, PolyMorphRecordSize(n));
    ElementHeader(element)->tool = tool.GetObjectId();
    std::memset(PolyMorphCorner(element, 1), 0, 54 * static_cast<std::size_t>(n));
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    if (ElementVertex(element, i)->flag == 0) continue;
    PolyMorphCornerRecord& c = *PolyMorphCorner(element, i);
    switch (type) {
      case 1:
        if (a == 0) break;
        c.type = 1;
        c.value = static_cast<float>(a);
        break;
      case 2:
      case 3:
      case 4:
        if (a == 0 || b == 0) break;
        c.type = type;
        if (type == 3) {
          c.c[1] = a;
          c.c[0] = b;
        } else {
          c.value = static_cast<float>(a);
          c.c[1] = b;
          c.c[0] = b;
        }
        break;
      default:
        break;
    }
  }
}

std::int32_t PolyMorphPolylinePoints(tb::Handle element, std::int32_t arcPoints,
                                     Point2DRecord* out) {
  const std::int32_t n = CountOf(element);
  const bool closed = n > 1 && SameExact(element, 1, n);
  const std::int32_t m = std::max(arcPoints, 2);
  std::int32_t count = 0;
  Point2DRecord firstWritten{};
  auto put = [&](double x, double y) {
    if (out) out[count] = Point2DRecord{x, y, 0};
    if (count == 0) firstWritten = Point2DRecord{x, y, 0};
    ++count;
  };
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int16_t t = OutlineType(element, i, n, closed);
    const Corner c = CornerAt(element, i);
    const bool lastOfClosed = closed && i == n;
    if (t == 0) {
      const Point2DRecord* v = ElementVertex(element, i);
      put(v->first, v->second);
    } else if (t >= 2) {
      put(c.a[0], c.a[1]);
      if (!lastOfClosed) put(c.b[0], c.b[1]);
    } else if (lastOfClosed) {
      put(firstWritten.first, firstWritten.second);
    } else {
      // Angles from +y towards +x.
      double start = std::atan2(c.a[0] - c.c[0], c.a[1] - c.c[1]);
      double end = std::atan2(c.b[0] - c.c[0], c.b[1] - c.c[1]);
      if (c.value < 0 && start > end) end += 2 * std::numbers::pi;
      if (c.value >= 0 && start < end) start += 2 * std::numbers::pi;
      const double r = std::fabs(static_cast<double>(c.value));
      for (std::int32_t k = 1; k <= m; ++k) {
        const double a = start + (k - 1) * (end - start) / (m - 1);
        put(c.c[0] + r * std::sin(a), c.c[1] + r * std::cos(a));
      }
    }
  }
  return count;
}

// ---- TPolyMorfa ---------------------------------------------------------------------

void TPolyMorfa::InitDefaults() {
  TTool::InitDefaults();
  splittable = 1;  // the trim and extend tools may move its ends
}

std::int32_t TPolyMorfa::ElementHandleSize(std::int32_t points, std::int32_t, std::int32_t) const {
  return PolyMorphRecordSize(points);
}

bool TPolyMorfa::IsValidElement(tb::Handle element) const {
  const std::int32_t n = CountOf(element);
  return n >= 2 && tb::GetHandleSize(element) == PolyMorphRecordSize(n);
}

bool TPolyMorfa::StoredSizeFits(tb::Handle record, bool foreign) const {
  const ElementRecord* e = ElementHeader(record);
  if (!e) return false;
  std::uint16_t raw = static_cast<std::uint16_t>(e->pointCount);
  if (foreign) raw = tb::SwapTwoBytes(raw);
  const std::int16_t n = static_cast<std::int16_t>(raw);
  return n >= 0 && tb::GetHandleSize(record) == PolyMorphRecordSize(n);
}

bool TPolyMorfa::IsOpenPath(tb::Handle element) const {
  const std::int32_t n = CountOf(element);
  return n >= 2 && !SameExact(element, 1, n);
}

void TPolyMorfa::ComputeElementBounds(tb::Handle element) {
  TTool::ComputeElementBounds(element);
  if (!IsValidElement(element)) return;
  RecomputePolyMorphCorners(element);
  AddHeadMarginToBounds(element);
}

void TPolyMorfa::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  if (!e || !drawingContext || !layout || !IsValidElement(element)) return;
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  const PenRecord pen = e->pen;
  TVQuickDraw& qd = *drawingContext;
  PointListScope list;
  BuildPolyMorphScreenPath(element, *layout);
  PointListBounds();
  if (fill > 0 && qd.fillsEnabled) {
    tb::RGBForeColor(&fillColour);
    qd.FillPath(list.get(), nullptr, fill);
  }
  tb::RGBForeColor(&penColour);
  qd.ApplyPenRecord(pen);
  qd.DrawPolylineWithHeads(list.get(), 0);
}

void TPolyMorfa::AddDivisionPoints(tb::Handle element, TTool& tool) {
  const std::int32_t n = CountOf(element);
  if (!IsValidElement(element)) return;
  const bool closed = SameNear(element, 1, n);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int16_t t = OutlineType(element, i, n, closed);
    const Corner c = CornerAt(element, i);
    if (t == 0) {
      double p[2];
      VertexOf(element, i, p);
      tool.AddSegmentDivisionPoints(p, i != 1);
      continue;
    }
    tool.AddSegmentDivisionPoints(c.a, i != 1);
    // A fillet's arc gets no division points: its far end only moves the
    // running point.
    if (i != n) tool.AddSegmentDivisionPoints(c.b, t != 1);
  }
}

bool TPolyMorfa::NearestVertex(tb::Handle element, const double point[2], double* distance,
                               double out[2]) const {
  const std::int32_t n = CountOf(element);
  if (!IsValidElement(element) || !distance) return false;
  const bool closed = SameNear(element, 1, n);
  bool found = false;
  auto offer = [&](const double q[2]) {
    const double d = std::hypot(q[0] - point[0], q[1] - point[1]);
    if (d < *distance) {
      *distance = d;
      out[0] = q[0], out[1] = q[1];
      found = true;
    }
  };
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int16_t t = OutlineType(element, i, n, closed);
    const Corner c = CornerAt(element, i);
    if (t == 0) {
      double p[2];
      VertexOf(element, i, p);
      offer(p);
    } else if (t == 1) {
      offer(c.a);
      offer(c.b);
    }
  }
  return found;
}

void TPolyMorfa::MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                                double& area, double& third) const {
  length = area = third = 0;
  if (!IsValidElement(element) || !toolHandler) return;
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->FindToolById(kPolylineCommand));
  if (!polyline) return;
  tb::Handle copy = element;
  TPolyMorfa& self = const_cast<TPolyMorfa&>(*this);  // the copy is ours alone
  self.DuplicateElement(&copy);
  self.ConvertToPolyline(&copy);
  if (!copy) return;
  polyline->MeasureElement(copy, wantLength, length, wantArea, area, third);
  if (TTool* t = ToolOfElement(copy)) t->DisposeElement(&copy);
}

void TPolyMorfa::WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                                   std::int16_t last, std::int16_t flags) {
  TTool::WriteTextGeometry(stream, element, first, last, flags);
  if (!IsValidElement(element)) return;
  const std::int32_t n = CountOf(element);
  std::vector<double> radii;
  for (std::int32_t i = 1; i <= n; ++i) {
    const Corner c = CornerAt(element, i);
    const double r = std::fabs(static_cast<double>(c.value));
    if (c.type == 1 && std::find(radii.begin(), radii.end(), r) == radii.end()) radii.push_back(r);
  }
  for (double r : radii) {
    tb::Str255 text;
    if (layout) {
      layout->FormatLength(r, text);
    } else {
      text.Assign(std::to_string(r));
    }
    std::vector<std::string> values{text.Str(), ""};
    std::int32_t count = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
      const Corner c = CornerAt(element, i);
      if (c.type == 1 && std::fabs(static_cast<double>(c.value)) == r) {
        ++count;
        values.push_back(std::to_string(i));
      }
    }
    values[1] = std::to_string(count);
    WriteElementTextLine(stream, kFilletRadiusItem, values);
  }
}

bool TPolyMorfa::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  const std::int16_t code = static_cast<std::int16_t>(std::abs(record.code));
  if (code != 5 && code != 13 && code != 14)
    return TTool::ApplyTransform(element, record, before, userData);
  if (!IsValidElement(*element)) return false;
  Before(before, *element, userData);
  tb::Handle h = *element;
  const std::int32_t n = CountOf(h);
  if (code == 5) {
    std::vector<Point2DRecord> vertices;
    std::vector<PolyMorphCornerRecord> corners;
    for (std::int32_t i = 1; i <= n; ++i) {
      if (ElementVertex(h, i)->flag != 0) continue;
      vertices.push_back(*ElementVertex(h, i));
      corners.push_back(*PolyMorphCorner(h, i));
    }
    const auto kept = static_cast<std::int32_t>(vertices.size());
    if (kept < minimumPoints) {
      DisposeElement(element);
      return true;
    }
    ElementHeader(h)->pointCount = static_cast<std::int16_t>(kept);
    for (std::int32_t i = 1; i <= kept; ++i) *ElementVertex(h, i) = vertices[i - 1];
    std::memcpy(PolyMorphCorner(h, 1), corners.data(), 54 * static_cast<std::size_t>(kept));
    ResizeOrFail(h, PolyMorphRecordSize(kept));  // shrinking
    ComputeElementBounds(h);
    SetSelected(h, 1);
    return true;
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    if (ElementVertex(h, i)->flag == 0) continue;
    PolyMorphCornerRecord& c = *PolyMorphCorner(h, i);
    if (code == 13) {
      c.type = 2;
      c.value = 45.0f;
      c.c[0] = c.c[1] = 1.0;
    } else {
      c.value = static_cast<float>(record.parameter);
      c.type = c.value != 0 ? 1 : 0;
    }
  }
  ComputeElementBounds(h);
  return true;
}

bool TPolyMorfa::HitTest(tb::Handle element, PickRecord& record) {
  if (!IsValidElement(element)) return false;
  const std::int32_t n = CountOf(element);
  const bool closed = SameNear(element, 1, n);
  const bool filled = ElementHeader(element)->fillPattern > 0;
  const RealPair pick{record.pickPoint[0], record.pickPoint[1]};
  const double tolerance = record.pickDistance;
  bool hit = false;
  auto segment = [&](const double a[2], const double b[2], std::int16_t index) {
    double limit = tolerance, position = 0;
    if (!PointNearSegment2D(pick, PairOf(a), PairOf(b), limit, position)) return;
    hit = true;
    record.hitFlag = 1;
    record.hitGeometry = kHitSegment;
    std::fill(std::begin(record.geometry), std::end(record.geometry), 0.0);
    record.geometry[0] = a[0], record.geometry[1] = a[1];
    record.geometry[2] = b[0], record.geometry[3] = b[1];
    record.geometry[8] = position;
    record.hitIndex = index;
  };
  for (std::int32_t i = 1; i < n; ++i) {
    const Corner c0 = CornerAt(element, i);
    const Corner c1 = CornerAt(element, i + 1);
    double from[2], to[2];
    if (OutlineType(element, i, n, closed) == 0) {
      VertexOf(element, i, from);
    } else {
      from[0] = c0.b[0], from[1] = c0.b[1];
    }
    if (OutlineType(element, i + 1, n, closed) == 0) {
      VertexOf(element, i + 1, to);
    } else {
      to[0] = c1.a[0], to[1] = c1.a[1];
    }
    segment(from, to, static_cast<std::int16_t>(i));
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int16_t t = OutlineType(element, i, n, closed);
    const Corner c = CornerAt(element, i);
    if (t >= 2) {
      segment(c.a, c.b, 0);
    } else if (t == 1) {
      const double r = std::fabs(static_cast<double>(c.value));
      const double d = std::hypot(pick.first - c.c[0], pick.second - c.c[1]);
      const bool near = filled ? r >= d - tolerance : std::fabs(r - d) <= tolerance;
      if (!near || !OnFillet(SegmentAngle(PairOf(c.c), pick), c, 1.0)) continue;
      hit = true;
      record.hitFlag = 2;
      record.hitGeometry = kHitEllipticArc;
      std::fill(std::begin(record.geometry), std::end(record.geometry), 0.0);
      record.geometry[0] = c.c[0], record.geometry[1] = c.c[1];
      record.geometry[2] = 0, record.geometry[3] = r;
      record.geometry[4] = r, record.geometry[5] = 0;
      record.hitIndex = 0;
    }
  }
  if (hit || !filled) return hit;
  // The crossings test over A, (fillets) C and B of every corner.
  std::vector<RealPair> polygon;
  for (std::int32_t i = 1; i <= n; ++i) {
    const Corner c = CornerAt(element, i);
    const std::int16_t t = OutlineType(element, i, n, closed);
    if (t == 0) {
      double p[2];
      VertexOf(element, i, p);
      polygon.push_back(PairOf(p));
      continue;
    }
    polygon.push_back(PairOf(c.a));
    if (t == 1) polygon.push_back(PairOf(c.c));
    polygon.push_back(PairOf(c.b));
  }
  const double p[2] = {pick.first, pick.second};
  return PointInClosedPolygon(p, polygon.data(), std::int32_t(polygon.size()));
}

void TPolyMorfa::SwapElementByteOrder(tb::Handle element) {
  TTool::SwapElementByteOrder(element);
  const std::int32_t n = CountOf(element);
  if (n < 0 || tb::GetHandleSize(element) < PolyMorphRecordSize(n)) return;
  for (std::int32_t i = 1; i <= n; ++i) {
    auto* p = reinterpret_cast<std::uint8_t*>(PolyMorphCorner(element, i));
    for (int k = 0; k < 6; ++k) tb::ReverseEightBytesAt(p + 8 * k);
    tb::SwapTwoBytesAt(p + 48);
    tb::ReverseFourBytesAt(p + 50);
  }
}

void TPolyMorfa::IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                                      IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  WalkIntersectionParts(
      element,
      [&](const double p[2], const double q[2]) {
        RealPair out;
        double t = 0;
        if (IntersectSegments2D({a.v, a.h}, {b.v, b.h}, PairOf(p), PairOf(q), out, t))
          Append(results, count, capacity, out.first, out.second, t);
      },
      [&](const Corner& c) {
        const double r = std::fabs(static_cast<double>(c.value));
        RealPoint p1{a.v, a.h}, p2{b.v, b.h}, reference{a.v, a.h};
        IntersectEllipseWithLine({c.c[0], c.c[1]}, {r, 0}, {0, r}, p1, p2, reference);
        std::int16_t found = 0;
        const IntersectionEntry* entries = GetIntersectionResults(found);
        for (std::int16_t i = 0; i < found; ++i) {
          const double p[2] = {entries[i].x, entries[i].y};
          // The kernel answers points of the whole line.
          if (entries[i].parameter < -1e-9 || entries[i].parameter > 1 + 1e-9) continue;
          if (OnFillet(SegmentAngle(PairOf(c.c), PairOf(p)), c, 1e-10))
            Append(results, count, capacity, p[0], p[1], entries[i].parameter);
        }
      });
}

void TPolyMorfa::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                  IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const ElementRecord* e = ElementHeader(element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  const double t = PrecisionScaleOfBox(box);
  ArcGeometry arc;
  std::memcpy(&arc, geometry.geometry, sizeof arc);
  WalkIntersectionParts(
      element,
      [&](const double p[2], const double q[2]) {
        AppendSegmentArcResults({p[0], p[1]}, {q[0], q[1]}, geometry, t, results, count, capacity);
      },
      [&](const Corner& c) {
        const double r = std::fabs(static_cast<double>(c.value));
        RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
        IntersectEllipses({c.c[0], c.c[1]}, {r, 0}, {0, r}, {arc.centre[0], arc.centre[1]},
                          {arc.axisA[0], arc.axisA[1]}, {arc.axisB[0], arc.axisB[1]}, reference);
        std::int16_t found = 0;
        const IntersectionEntry* entries = GetIntersectionResults(found);
        IntersectionEntry copy[kIntersectionRoom];
        found = std::min<std::int16_t>(found, kIntersectionRoom);
        std::copy(entries, entries + found, copy);
        for (std::int16_t i = 0; i < found; ++i) {
          const double p[2] = {copy[i].x, copy[i].y};
          double angle = 0;
          if (!OnFillet(SegmentAngle(PairOf(c.c), PairOf(p)), c, 1e-10)) continue;
          if (!ArcAngleOfPoint(p, geometry.geometry, &angle)) continue;
          Append(results, count, capacity, p[0], p[1], angle);
        }
      });
}

void TPolyMorfa::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                        IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const ElementRecord* e = ElementHeader(element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  const double t = PrecisionScaleOfBox(box);
  const double* g = geometry.geometry;
  WalkIntersectionParts(
      element,
      [&](const double p[2], const double q[2]) {
        AppendSegmentQuadraticResults({p[0], p[1]}, {q[0], q[1]}, geometry, t, results, count,
                                      capacity);
      },
      [&](const Corner& c) {
        const double r = std::fabs(static_cast<double>(c.value));
        RealPoint q0{g[0], g[1]}, q1{g[2], g[3]}, q2{g[4], g[5]};
        RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
        IntersectEllipseWithQuadratic({c.c[0], c.c[1]}, {r, 0}, {0, r}, q0, q1, q2, reference);
        std::int16_t found = 0;
        const IntersectionEntry* entries = GetIntersectionResults(found);
        IntersectionEntry copy[kIntersectionRoom];
        found = std::min<std::int16_t>(found, kIntersectionRoom);
        std::copy(entries, entries + found, copy);
        for (std::int16_t i = 0; i < found; ++i) {
          const double p[2] = {copy[i].x, copy[i].y};
          if (copy[i].parameter < -t || copy[i].parameter > 1 + t) continue;
          if (!OnFillet(SegmentAngle(PairOf(c.c), PairOf(p)), c, 1e-10)) continue;
          Append(results, count, capacity, p[0], p[1], copy[i].parameter);
        }
      });
}

void TPolyMorfa::ConvertToPolyline(tb::Handle* element) {
  if (!element || !IsValidElement(*element) || !toolHandler) return;
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->FindToolById(kPolylineCommand));
  if (!polyline) return;
  const std::int32_t m = std::max<std::int32_t>(gPreferences.arcSegments, 2);
  const std::int32_t count = PolyMorphPolylinePoints(*element, m, nullptr);
  if (count > 32767) tb::Failure(tb::kMemFullErr);
  tb::OwnedHandle made(tb::NewHandleClear(110 + 18 * count));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  toolHandler->InitElementStyleByKind(made.get(), kPolylineCommand);
  ElementHeader(made.get())->pointCount = static_cast<std::int16_t>(count);
  CopyElementAttributes(*element, made.get());
  PolyMorphPolylinePoints(*element, m, ElementVertex(made.get(), 1));
  tb::Handle result = made.release();
  polyline->MakeSingleFigure(&result);
  DisposeElement(element);
  *element = result;
  polyline->ComputeElementBounds(result);
}

void TPolyMorfa::ExplodeToLines(tb::Handle* element) {
  if (!element || !IsValidElement(*element) || !toolHandler || !layerHandler) return;
  TTool* line = toolHandler->FindToolById(kPolylineCommand);
  TTool* arc = toolHandler->FindToolById(kThreePointArcCommand);
  if (!line) return;
  tb::Handle source = *element;
  const std::int32_t n = CountOf(source);
  const bool closed = SameExact(source, 1, n);
  auto emit = [&](TTool& tool, std::vector<Point2DRecord> points) {
    tb::Handle piece =
        BuildElementWithTool(*layerHandler, tool, static_cast<std::int16_t>(points.size()),
                             points.data(), false, false, false);
    if (!piece) return;
    CopyElementAttributes(source, piece);
    layerHandler->AddElement(piece, true, false, true);
  };
  auto lineTo = [&](const double from[2], const double to[2]) {
    emit(*line, {Point2DRecord{from[0], from[1], 0}, Point2DRecord{to[0], to[1], 0}});
  };
  double pen[2];
  VertexOf(source, 1, pen);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int16_t t = OutlineType(source, i, n, closed);
    const Corner c = CornerAt(source, i);
    if (t == 0) {
      double p[2];
      VertexOf(source, i, p);
      if (i != 1) lineTo(pen, p);
      pen[0] = p[0], pen[1] = p[1];
      continue;
    }
    if (closed && i == n) {
      lineTo(pen, c.a);
      continue;
    }
    if (t == 1 && arc) {
      const double r = std::fabs(static_cast<double>(c.value));
      double mid[2] = {c.b[0] - c.c[0] + c.a[0] - c.c[0], c.b[1] - c.c[1] + c.a[1] - c.c[1]};
      const double len = std::hypot(mid[0], mid[1]);
      if (len > 0) mid[0] = c.c[0] + r * mid[0] / len, mid[1] = c.c[1] + r * mid[1] / len;
      emit(*arc, {Point2DRecord{c.a[0], c.a[1], 0}, Point2DRecord{c.b[0], c.b[1], 0},
                  Point2DRecord{mid[0], mid[1], 0}});
    } else if (t >= 2) {
      lineTo(c.a, c.b);
    }
    if (i != 1) lineTo(pen, c.a);
    pen[0] = c.b[0], pen[1] = c.b[1];
  }
  DisposeElement(element);
}

void TPolyMorfa::ScaleElementWidths(tb::Handle element, double ratio) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  const std::int32_t n = e->pointCount;
  for (std::int32_t i = 1; i <= n; ++i) {
    PolyMorphCornerRecord* c = PolyMorphCorner(element, i);
    if (c && c->type == 1) c->value = float(c->value * ratio);
  }
}

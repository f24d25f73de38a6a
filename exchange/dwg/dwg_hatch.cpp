// HATCH entities: one filled polyline per outer boundary, its inner
// boundaries added as further figures (holes), its pattern lines made an
// entry of the drawing's hatch table. Boundaries given as chains of edges
// are built edge by edge as scratch elements, flattened and joined.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "context/attribute_entries.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "exchange/dwg/dwg_build.h"
#include "exchange/dwg/dwg_import.h"
#include "platform/cadkit/toolkit.h"
#include "platform/failures/failures.h"
#include "platform/memory/memory.h"
#include "tools2d/free_oval_arc_tool.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/three_point_arc.h"

using namespace dwgimp;

namespace {

constexpr double kPi = std::numbers::pi;

double Distance(const Point2DRecord& a, const Point2DRecord& b) {
  return std::hypot(a.first - b.first, a.second - b.second);
}

void Dispose(tb::Handle& h) {
  if (!h) return;
  // An element goes back through its own tool, which receives the handle's address; a handle
  // without a tool is freed as plain memory and cleared here.
  if (TTool* kind = ToolOfElement(h)) {
    kind->DisposeElement(&h);
  } else {
    tb::DisposeHandle(h);
    h = tb::kNoHandle;
  }
}

// Appends the vertices of a scratch element to the list, forwards, or
// backwards when the list's last point lies nearer to the element's last
// vertex than to its first; the element is disposed of.
void AppendEdge(std::vector<Point2DRecord>& list, tb::Handle edge, bool first) {
  if (!edge) return;
  std::vector<Point2DRecord> points = OutlinePoints(edge);
  Dispose(edge);
  if (points.empty()) return;
  // The empty test is needed even after the first edge, since earlier edges may have yielded no
  // points and back() needs one. With the list ending at (0, 0), an edge running from (5, 0) to
  // (0, 0) is reversed; a tie keeps the edge's own order.
  if (!first && !list.empty() &&
      Distance(list.back(), points.back()) < Distance(list.back(), points.front())) {
    std::reverse(points.begin(), points.end());
  }
  list.insert(list.end(), points.begin(), points.end());
}

// A scratch element of a bulged or straight segment.
tb::Handle SegmentElement(TExpImpAD& t, const Point2DRecord& a, const Point2DRecord& b,
                          double bulge, bool add) {
  // A bulge is the tangent of a quarter of the arc's sweep: 0 is a straight line, 1 a half circle.
  // The sign gives the side, which the computed middle point carries into the arc.
  if (bulge == 0) return Build(t, kLineKind, {a, b}, add);
  // The arc kind takes its two ends, then a point between them.
  return Build(t, kThreePointArcKind, {a, b, ArcMidPointFromBulge(a, b, bulge)}, add);
}

// An arc edge by centre: the direction setting follows the edge.
tb::Handle CentreArcEdge(TExpImpAD& t, const std::vector<Point2DRecord>& points, bool clockwise) {
  auto* tool = dynamic_cast<T3PtsArcTool*>(Tool(t, kCentreArcKind));
  if (!tool) return tb::kNoHandle;
  // The tool object is shared by later builds, so its setting is put back on every way out,
  // including a failure raised inside Build.
  const std::int16_t saved = tool->directionSetting;
  tool->directionSetting = clockwise ? 1 : 0;
  tb::ScopeExit restore([&] { tool->directionSetting = saved; });
  return Build(t, kCentreArcKind, points, false);
}

// An elliptic arc edge: a counter-clockwise edge runs with the kind's
// growing parameter, a clockwise one against it.
tb::Handle OvalArcEdge(TExpImpAD& t, const std::vector<Point2DRecord>& points, bool clockwise) {
  auto* arc = dynamic_cast<TFreeOvalArcTool*>(Tool(t, kOvalArcKind));
  if (!arc) return tb::kNoHandle;
  const std::int16_t saved = arc->direction;
  arc->direction = clockwise ? -1 : 1;
  tb::ScopeExit restore([&] { arc->direction = saved; });
  return Build(t, kOvalArcKind, points, false);
}

// The outline of one edge path, not added; none when it has no points.
tb::Handle BuildEdgePath(TExpImpAD& t, cad::ChunkReader& in) {
  // Edges lie one after another in the reader without separate lengths. Every field of an edge has
  // to be read, used or not, or the next edge would start at the wrong place.
  std::int32_t edges = 0;
  if (!in.Read4(edges)) return tb::kNoHandle;
  std::vector<Point2DRecord> list;
  for (std::int32_t k = 0; k < edges && !in.Failed(); ++k) {
    std::int16_t type = 0;
    if (!in.Read2(type)) break;
    tb::Handle edge;
    if (type == 1) {
      cad::Point2 a, b;
      in.Read16(a);
      in.Read16(b);
      edge = Build(t, kLineKind, {ToDrawing(t, a.x, a.y), ToDrawing(t, b.x, b.y)}, false);
    } else if (type == 2) {
      cad::Point2 c;
      double r = 0, start = 0, end = 0;
      std::int16_t ccw = 1;
      in.Read16(c);
      in.Read8(r);
      in.Read8(start);
      in.Read8(end);
      in.Read2(ccw);
      start = start * 180 / kPi;
      end = end * 180 / kPi;
      // A full turn has equal start and end points, from which an arc could not be told from
      // nothing, so it becomes a circle given by its centre and a point on it. The tolerance
      // absorbs rounding from the change to degrees.
      if (std::fabs(end - (start + 360)) < 1e-9) {
        edge = Build(t, kCircleKind, {ToDrawing(t, c.x, c.y), ToDrawing(t, c.x + r, c.y)}, false);
      } else {
        // Angles of a clockwise edge are measured clockwise, so they are mirrored before points
        // are computed: 30 to 90 becomes 330 to 270, still run clockwise.
        if (!ccw) {
          start = 360 - start;
          end = 360 - end;
        }
        auto on = [&](double degrees) {
          const double a = degrees * kPi / 180;
          return ToDrawing(t, c.x + r * std::cos(a), c.y + r * std::sin(a));
        };
        edge = CentreArcEdge(t, {ToDrawing(t, c.x, c.y), on(start), on(end)}, !ccw);
      }
    } else if (type == 3) {
      cad::Point2 c, major;
      double ratio = 1, start = 0, end = 0;
      std::int16_t ccw = 1;
      in.Read16(c);
      in.Read16(major);
      in.Read8(ratio);
      in.Read8(start);
      in.Read8(end);
      in.Read2(ccw);
      // The same mirroring as for circular arcs, here in radians.
      if (!ccw) {
        start = 2 * kPi - start;
        end = 2 * kPi - end;
      }
      while (start <= 0) start += 2 * kPi;
      while (end <= 0) end += 2 * kPi;
      // The minor half axis is the major one turned a quarter left and scaled by the ratio: (10,
      // 0) with ratio 0.5 gives (0, 5).
      const double bx = -major.y * ratio, by = major.x * ratio;
      // The argument is the ellipse's parameter, not the angle seen from the centre: 0 gives the
      // end of the major axis, pi/2 the end of the minor one.
      auto at = [&](double p) {
        return ToDrawing(t, c.x + std::cos(p) * major.x + std::sin(p) * bx,
                         c.y + std::cos(p) * major.y + std::sin(p) * by);
      };
      std::vector<Point2DRecord> pts{ToDrawing(t, c.x, c.y),
                                     ToDrawing(t, c.x + major.x, c.y + major.y),
                                     ToDrawing(t, c.x + bx, c.y + by)};
      // A full ellipse from 0 to 2 pi arrives here with both values at 2 pi, because the start was
      // raised by a turn. The difference of 0 then selects the closed oval, which needs just the
      // centre and the two axis ends.
      if (std::fabs(end - start) > 0.001) {
        pts.push_back(at(start));
        pts.push_back(at(end));
        edge = OvalArcEdge(t, pts, !ccw);
      } else {
        edge = Build(t, kOvalKind, pts, false);
      }
    } else if (type == 4) {
      std::int32_t degree = 0, knots = 0, controls = 0;
      std::int16_t rational = 0, periodic = 0;
      in.Read4(degree);
      in.Read2(rational);
      in.Read2(periodic);
      in.Read4(knots);
      // Knots, and the weights further down, are read to move the reader on and then dropped; the
      // spline is built from its control points alone.
      for (std::int32_t i = 0; i < knots; ++i) {
        double knot;
        if (!in.Read8(knot)) break;
      }
      in.Read4(controls);
      std::vector<Point2DRecord> pts;
      for (std::int32_t i = 0; i < controls; ++i) {
        cad::Point2 p;
        if (!in.Read16(p)) break;
        pts.push_back(ToDrawing(t, p.x, p.y));
      }
      if (rational) {
        for (std::int32_t i = 0; i < controls; ++i) {
          double weight;
          if (!in.Read8(weight)) break;
        }
      }
      if (pts.size() >= 2) edge = Build(t, kSplineKind, pts, false);
    } else {
      break;
    }
    AppendEdge(list, edge, k == 0);
  }
  // One point makes no outline. The caller still has to read the path's source handles after this
  // answer.
  if (list.size() < 2) return tb::kNoHandle;
  return Build(t, kPolylineKind, list, false);
}

}  // namespace

tb::Handle BuildHatchPolylinePath(TExpImpAD& t, double elevation,
                                  const std::vector<Point2DRecord>& points,
                                  const std::vector<double>* bulges, bool add, bool asOneOutline) {
  // The elevation stays set on the transfer object after the call, even when no outline is made.
  t.elevation = elevation;
  if (points.size() < 2) return tb::kNoHandle;
  if (!bulges) return Build(t, kPolylineKind, points, add);
  if (!asOneOutline) {
    // Here the segments stay separate elements and the answer is the last one that could be made;
    // a segment that fails does not clear it.
    tb::Handle last;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const double b = i < bulges->size() ? (*bulges)[i] : 0;
      if (tb::Handle made = SegmentElement(t, points[i], points[i + 1], b, add)) last = made;
    }
    return last;
  }
  std::vector<Point2DRecord> list;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    // Bulge i belongs to the segment from point i to point i + 1, and a missing one counts as
    // straight.
    const double b = i < bulges->size() ? (*bulges)[i] : 0;
    tb::Handle segment = SegmentElement(t, points[i], points[i + 1], b, false);
    if (!segment) continue;
    std::vector<Point2DRecord> pts = OutlinePoints(segment);
    Dispose(segment);
    if (pts.empty()) continue;
    // The segment's start is known here, so the direction is judged against it and not against the
    // end of the list. An arc flattened from its far end is turned round before it is joined.
    if (Distance(points[i], pts.back()) < Distance(points[i], pts.front())) {
      std::reverse(pts.begin(), pts.end());
    }
    list.insert(list.end(), pts.begin(), pts.end());
  }
  if (list.size() < 2) return tb::kNoHandle;
  return Build(t, kPolylineKind, list, add);
}

std::int16_t ImportHatchPattern(TExpImpAD& t, const cad::EntityHeader& /*header*/,
                                const cad::HatchData& hatch) {
  // The table entry is filled with four line families at most, so further lines of the pattern are
  // dropped. The answer 0 makes the caller give up the whole hatch.
  const std::int32_t lines = std::min<std::int32_t>(hatch.patternLineCount, 4);
  if (lines <= 0) return 0;
  TAttributeTables* tables = DocumentAttributeTables(*t.document);
  if (!tables) return 0;
  HatchEntry entry{};
  cad::ChunkReader in(hatch.pattern);
  Point2DRecord firstBase{};
  for (std::int32_t k = 0; k < lines; ++k) {
    double angle = 0;
    cad::Point2 base, offset;
    std::int16_t dashCount = 0;
    if (!in.Read8(angle) || !in.Read16(base) || !in.Read16(offset) || !in.Read2(dashCount)) {
      break;
    }
    // All dashes are read, even those past the eight kept below, so that the reader stands at the
    // next pattern line.
    std::vector<double> dashes;
    for (std::int16_t j = 0; j < dashCount; ++j) {
      double dash = 0;
      if (!in.Read8(dash)) break;
      dashes.push_back(dash);
    }
    HatchFamily& family = entry.families[k];
    family.linesPerGroup = 1;
    family.lineWeight = 0;
    family.groupGap = 0;
    family.angle = static_cast<float>(angle * 180 / kPi);
    if (!dashes.empty()) {
      // As a file line type, with at most eight lengths kept.
      LineTypeEntry type{};
      // Stored lengths carry no sign: they alternate between dash and gap, starting with a dash. A
      // pattern that opens with a gap therefore gets a dash of length 0 in front: -2, 3 becomes 0,
      // 2, 3 (before conversion to metres), and that 0 uses up one of the eight places.
      const bool gapFirst = dashes[0] < 0;
      std::int16_t count = 0;
      if (gapFirst) type.lengths[count++] = 0;
      for (double dash : dashes) {
        if (count >= 8) break;
        type.lengths[count++] = static_cast<float>(t.DwgLengthToMetres(std::fabs(dash)));
      }
      type.count = count;
      const std::int16_t index = tables->FindOrAddAttributeEntry(kLineTypesTable, &type, true);
      family.lineType = index > 0 ? index : 0;
    }
    // Spacing: the offset projected on the normal of the line direction;
    // the phase: the distance of this line's base from the first one's
    // along that normal, reduced modulo the spacing.
    const double nx = -std::sin(angle), ny = std::cos(angle);
    // At angle 0 the normal is (0, 1), so an offset of (2, 5) metres gives a spacing of 5; the
    // shift of 2 along the line is not kept.
    const double spacing =
        std::fabs(t.DwgLengthToMetres(offset.x) * nx + t.DwgLengthToMetres(offset.y) * ny);
    const Point2DRecord b = ToDrawing(t, base.x, base.y);
    if (k == 0) firstBase = b;
    // A point record holds the vertical coordinate first and the horizontal one second, hence the
    // crossed pairing with nx and ny. At angle 0, a base 7 above the first with spacing 5 gives a
    // phase of 2.
    const double g = (b.second - firstBase.second) * nx + (b.first - firstBase.first) * ny;
    family.spacing = static_cast<float>(spacing);
    // A spacing of 0 would make fmod answer NaN, so the phase is then set to 0.
    family.offset = spacing > 0 ? static_cast<float>(std::fmod(std::fabs(g), spacing)) : 0.0f;
  }
  const std::int16_t index = tables->FindOrAddAttributeEntry(kHatchesTable, &entry, true);
  // Table entries count from 1, so entry 1 becomes 256 and stays apart from the solid fill's value
  // 1.
  return index > 0 ? static_cast<std::int16_t>(index + 255) : std::int16_t(0);
}

tb::Handle ImportDwgHatch(TExpImpAD& t, const cad::EntityHeader& header,
                          const cad::HatchData& hatch) {
  const double elevation = t.DwgLengthToMetres(hatch.elevation.z);
  const std::int16_t value = hatch.solidFill ? 1 : ImportHatchPattern(t, header, hatch);
  if (value == 0) return tb::kNoHandle;
  TLayerHandler& store = Store(t);
  auto* polyline = dynamic_cast<TMyPolyLine*>(Tool(t, kPolylineKind));
  tb::Handle outline;
  // Until it is added to the store, the current outline belongs to this function, and a failure
  // while later paths are read must release it.
  tb::OnFailure release([&] { Dispose(outline); });
  cad::ChunkReader in(hatch.boundary);
  for (std::int32_t k = 0; k < hatch.pathCount && !in.Failed(); ++k) {
    std::int32_t flags = 0;
    if (!in.Read4(flags)) break;
    tb::Handle made;
    // Bit 2 tells the layout of the path's data: a vertex list when set, a chain of edges
    // otherwise. The wrong branch would misread all that follows.
    if (flags & 2) {
      std::int16_t hasBulges = 0, closed = 0;
      std::int32_t count = 0;
      in.Read2(hasBulges);
      in.Read2(closed);
      in.Read4(count);
      std::vector<Point2DRecord> points;
      std::vector<double> bulges;
      for (std::int32_t i = 0; i < count && !in.Failed(); ++i) {
        cad::Point2 p;
        double bulge = 0;
        in.Read16(p);
        if (hasBulges) in.Read8(bulge);
        points.push_back(ToDrawing(t, p.x, p.y));
        bulges.push_back(bulge);
      }
      // Repeating the first point turns the closing side into an ordinary segment. A triangle
      // arrives as four points, and the third vertex's bulge shapes the side back to the start;
      // the added 0 just keeps both lists equally long.
      if (closed && !points.empty()) {
        points.push_back(points.front());
        bulges.push_back(0);
      }
      made =
          BuildHatchPolylinePath(t, elevation, points, hasBulges ? &bulges : nullptr, false, true);
    } else {
      t.elevation = elevation;
      made = BuildEdgePath(t, in);
    }
    std::int32_t sources = 0;
    // The handles of the source entities end each path's data. They are read past before a failed
    // outline is skipped, so that the next path begins where it should.
    if (in.Read4(sources)) {
      for (std::int32_t i = 0; i < sources; ++i) {
        cad::Handle h;
        if (!in.ReadHandle(h)) break;
      }
    }
    if (!made) continue;
    // An outline is held back from the store until the next outer boundary or the end, because
    // holes are still appended to it. Inner boundaries thus go to the outer one read most
    // recently.
    if (flags & 1) {
      if (outline) store.AddElement(outline, true, false, false);
      outline = made;
      ElementRecord* e = ElementHeader(outline);
      e->fillPattern = value;
      e->fillColour = e->penColour;
    } else if (outline && polyline && (hatch.style == 0 || (hatch.style == 1 && (flags & 16)))) {
      polyline->AppendElementAsFigure(&outline, &made);
    } else {
      Dispose(made);
    }
  }
  // The guard ends here because the last outline is now handed to the store.
  release.Disarm();
  if (outline) store.AddElement(outline, true, false, false);
  return outline;
}

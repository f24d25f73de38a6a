// MLINE entities: each line of the multiline's style becomes a polyline,
// the path offset by the line's distance with mitred corners; joints and end
// caps become lines and half-circle arcs as the style asks.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/geometry_records.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "exchange/dwg/dwg_build.h"
#include "exchange/dwg/dwg_import.h"
#include "platform/cadkit/toolkit.h"

using namespace dwgimp;

namespace {

// Turns one multiline into polylines, lines and arcs in the drawing. ImportDwgMline converts the
// vertices to metres, shifts the path once per style element through OffsetMlinePath, and keeps
// the shifted paths in style order so that joints and caps can then join them by index. Path
// arithmetic stays in (x, y); ToRecord swaps to the drawing's vertical-first order only when an
// element is built. Colour and line type travel through shared pen state on the transfer object,
// so they must be set before the polyline is built.
Point2DRecord ToRecord(const MlinePoint& p) { return Point2DRecord{p.y, p.x, 0}; }

// The pen's line type from the name of a file line type; "BYLAYER" and
// names the import did not take over leave it as it is.
void SetLineTypeFromName(TExpImpAD& t, const std::string& name) {
  if (cad::SameName(name, "BYLAYER") || cad::SameName(name, "BYBLOCK")) return;
  const fw::ArrayIndex at = t.lineTypeList->FindLineTypeEntryByName(name);
  if (at <= 0) return;
  TADLineTypeEntry e;
  t.lineTypeList->GetLineTypeEntry(at, e);
  Store(t).toolHandler->currentPen.lineType = e.lineType;
}

}  // namespace

MlinePoint TurnClockwise90(const MlinePoint& v) { return MlinePoint{v.y, -v.x}; }

// Moves both adjoining segments sideways and intersects them to get the mitre; a positive distance
// lies to the right of travel. For (0,0), (10,0), (10,10) and distance 1, the shifted lines y = -1
// and x = 11 meet at (11,-1).
MlinePoint OffsetVertex(const MlinePoint& previous, const MlinePoint& current,
                        const MlinePoint& next, double distance) {
  auto offsetOf = [distance](MlinePoint from, MlinePoint to, bool& has) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    has = length > 0;
    if (!has) return MlinePoint{};
    return TurnClockwise90(MlinePoint{dx / length * distance, dy / length * distance});
  };
  bool hasU = false, hasW = false;
  const MlinePoint u = offsetOf(previous, current, hasU);
  const MlinePoint w = offsetOf(current, next, hasW);
  // A zero-length side has no direction, so the other side alone gives a square offset. Open path
  // ends rely on this, since OffsetMlinePath passes the end itself as its missing neighbour.
  if (hasU && !hasW) return MlinePoint{current.x + u.x, current.y + u.y};
  if (hasW && !hasU) return MlinePoint{current.x + w.x, current.y + w.y};
  if (!hasU) return current;
  const RealPair a1{previous.x + u.x, previous.y + u.y}, a2{current.x + u.x, current.y + u.y};
  const RealPair b1{current.x + w.x, current.y + w.y}, b2{next.x + w.x, next.y + w.y};
  RealPair out{};
  double t = 0;
  // Without an intersection, as for segments in one straight run, the shifted end of the incoming
  // segment serves.
  if (IntersectLines2D(a1, a2, b1, b2, out, t) == 0) return MlinePoint{a2.first, a2.second};
  return MlinePoint{out.first, out.second};
}

// Slides an offset end parallel to the path so that the ends of all lines fall on one slanted cap.
// The angle is in radians, and a right angle moves nothing. With the offset end 2 to the right and
// an angle of 135 degrees, it moves 2 forward.
void AdjustOffsetEndForCapAngle(const MlinePoint& pathEnd, MlinePoint& offsetEnd, double angle) {
  const double vx = offsetEnd.x - pathEnd.x, vy = offsetEnd.y - pathEnd.y;
  const double d = std::hypot(vx, vy);
  if (d == 0) return;
  // Along v turned counter-clockwise: forward along the path for an end on
  // its right, backward for one on its left.
  const double move = d * std::tan(angle - std::numbers::pi / 2);
  offsetEnd.x += -vy / d * move;
  offsetEnd.y += vx / d * move;
}

std::vector<MlinePoint> OffsetMlinePath(const std::vector<MlinePoint>& path, double distance,
                                        double startAngle, double endAngle) {
  if (distance == 0 || path.empty()) return path;
  const std::size_t n = path.size();
  const bool closed = n > 2 && path.front() == path.back();
  std::vector<MlinePoint> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A closed path repeats its first point at the end, so the neighbour before point 0 is n - 2,
    // not n - 1. Both copies then get the same mitre and the outline meets.
    const MlinePoint& previous = i > 0 ? path[i - 1] : closed ? path[n - 2] : path[i];
    const MlinePoint& next = i + 1 < n ? path[i + 1] : closed ? path[1] : path[i];
    out[i] = OffsetVertex(previous, path[i], next, distance);
  }
  if (!closed) {
    AdjustOffsetEndForCapAngle(path.front(), out.front(), startAngle);
    AdjustOffsetEndForCapAngle(path.back(), out.back(), endAngle);
  }
  return out;
}

tb::Handle ImportDwgMline(TExpImpAD& t, const cad::EntityHeader& /*header*/,
                          const cad::MLineData& mline) {
  if (mline.vertices.empty()) return tb::kNoHandle;
  const bool closed = (mline.flags & 2) != 0;
  t.elevation = t.DwgLengthToMetres(mline.start.z);
  std::vector<MlinePoint> path;
  for (const cad::MLineVertex& v : mline.vertices) {
    path.push_back(
        MlinePoint{t.DwgLengthToMetres(v.location.x), t.DwgLengthToMetres(v.location.y)});
  }
  if (closed) path.push_back(path.front());
  cad::MLineStyleObject style;
  if (!cad::DwgObjectByHandle(*t.drawing, mline.style, style) || style.elements.empty()) {
    return tb::kNoHandle;
  }
  double b = 0;
  // Shifts the offsets so that the extreme line runs on the path itself. With offsets 0.5 and
  // -0.5, justification 0 and scale 1, b is -0.5 and the distances become 0 and 1.
  if (mline.justification == 0 || mline.justification == 2) {
    for (const cad::MLineStyleElement& e : style.elements) {
      b = mline.justification == 0 ? std::max(b, e.offset) : std::min(b, e.offset);
    }
    b = -t.DwgLengthToMetres(b);
  }
  std::vector<std::vector<MlinePoint>> lines;
  tb::Handle last;
  for (const cad::MLineStyleElement& e : style.elements) {
    const double d = (t.DwgLengthToMetres(e.offset) + b) * (mline.scale * -1);
    std::vector<MlinePoint> points = OffsetMlinePath(path, d, style.startAngle, style.endAngle);
    SetPenColourFromIndex(t, e.colour);
    SetLineTypeFromName(t, e.lineType);
    std::vector<Point2DRecord> records;
    for (const MlinePoint& p : points) records.push_back(ToRecord(p));
    if (records.size() >= 2) {
      if (tb::Handle made = Build(t, kPolylineKind, records)) last = made;
    }
    // Kept even when no polyline was built, so that indices still match the style's elements.
    lines.push_back(std::move(points));
  }
  // Joints and caps join the outermost lines, the first and the last.
  const std::vector<MlinePoint>& first = lines.front();
  const std::vector<MlinePoint>& outer = lines.back();
  const std::size_t count = first.size();
  auto line = [&](const MlinePoint& a, const MlinePoint& c) {
    if (tb::Handle made = Build(t, kLineKind, {ToRecord(a), ToRecord(c)})) last = made;
  };
  auto halfCircle = [&](const MlinePoint& a, const MlinePoint& c) {
    const Point2DRecord ra = ToRecord(a), rc = ToRecord(c);
    if (tb::Handle made = Build(t, kThreePointArcKind, {ra, rc, ArcMidPointFromBulge(ra, rc, 1)})) {
      last = made;
    }
  };
  if (style.flags & 2) {
    for (std::size_t k = 1; k + 1 < count; ++k) line(first[k], outer[k]);
  }
  if (!closed && count > 0) {
    const std::size_t e = count - 1;
    if (style.flags & 16) line(first[0], outer[0]);
    if (style.flags & 256) line(first[e], outer[e]);
    if (style.flags & 64) halfCircle(first[0], outer[0]);
    // The ends are swapped compared with the start cap, so that the arc bulges the opposite way.
    if (style.flags & 1024) halfCircle(outer[e], first[e]);
    const std::size_t n = lines.size();
    // Pairs inner lines from the outside in: four lines pair 1 with 2, five pair 1 with 3 and
    // leave the middle one uncapped.
    for (std::size_t i = 1; i + 1 <= n / 2; ++i) {
      if (style.flags & 32) halfCircle(lines[i][0], lines[n - 1 - i][0]);
      if (style.flags & 512) halfCircle(lines[n - 1 - i][e], lines[i][e]);
    }
  }
  return last;
}

#include "core/layout_snapping.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/angle_helpers.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"

namespace {

// The reach of a click to the points of elements (step 5), in screen
// pixels: wider than the four pixels of the other steps, so that a click
// that lands a few pixels from an end, a middle or a corner takes it.
constexpr double kElementSnapPixels = 12.0;

// The platform's conversion of a real to a 32-bit integer: truncation
// toward zero, kept inside the range.
std::int32_t RealToLong(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(x);
}

double DistanceBetween(const RealPair& p, double first, double second) {
  return std::sqrt((p.first - first) * (p.first - first) +
                   (p.second - second) * (p.second - second));
}

}  // namespace

bool TLayOut::LayOutSnapToDrawingPoint(RealPair& point) {
  if (!links || !links->HasToolHandler()) return false;
  double p[2] = {point.first, point.second};
  if (!links->SnapToDrawingPoints(p, gSnapTolerance)) return false;
  point = {p[0], p[1]};
  return true;
}

bool TLayOut::LayOutSnapToCurrentPoint(RealPair& point) {
  if (!links || !links->HasToolHandler() || !toolActive || !firstPointSet) return false;
  double clicked[2];
  if (!links->CurrentToolSnapPoint(clicked)) return false;
  if (!(DistanceBetween(point, clicked[0], clicked[1]) < gSnapTolerance)) return false;
  point = {clicked[0], clicked[1]};
  return true;
}

bool TLayOut::LayOutSnapToFrameCorners(RealPair& point) {
  RealRect frame;
  if (!links || !links->PageFrame(frame)) return false;
  const RealPair corners[4] = {{frame.minFirst, frame.minSecond},
                               {frame.minFirst, frame.maxSecond},
                               {frame.maxFirst, frame.maxSecond},
                               {frame.maxFirst, frame.minSecond}};
  for (const RealPair& c : corners) {
    if (DistanceBetween(point, c.first, c.second) < gSnapTolerance) {
      point = c;
      return true;
    }
  }
  return false;
}

bool TLayOut::LayOutSnapToReferencePoints(RealPair& point) {
  double best = gSnapTolerance;
  bool found = false;
  RealPair candidate;
  for (std::int32_t i = 0; i < referenceCount; ++i) {
    const RealPair r = ReferencePointAt(i);
    if (!(std::fabs(r.first - point.first) < gSnapTolerance) ||
        !(std::fabs(r.second - point.second) < gSnapTolerance))
      continue;
    const double d = DistanceBetween(point, r.first, r.second);
    if (d < best) {
      best = d;
      candidate = r;
      found = true;
    }
  }
  if (found) point = candidate;
  return found;
}

bool TLayOut::LayOutSnapToObjectLists(RealPair& point) {
  if (!links || !links->HasToolHandler() || !snapToElementLists) return false;
  double p[2] = {point.first, point.second};
  if (!links->SnapToElementLists(p, LayOutScreenToWorldLength(kElementSnapPixels))) return false;
  point = {p[0], p[1]};
  return true;
}

bool TLayOut::LayOutSnapToGrid(RealPair& point) {
  if (snapToGrid) {
    const RealPair o = LayOutCurrentPointOnPlane();
    const std::int16_t n = gridPreset >= 1 && gridPreset <= 5 ? gridPreset : 1;
    const double s1 = gridSpacing[n - 1][0], s2 = gridSpacing[n - 1][1];
    // Nearest whole multiple, halves away from zero.
    if (s2 > 0) point.second = std::round((point.second - o.second) / s2) * s2 + o.second;
    if (s1 > 0) point.first = std::round((point.first - o.first) / s1) * s1 + o.first;
    return true;
  }
  tb::Str255 text;
  FormatLength(point.second, text);
  point.second = ParseLength(text);
  FormatLength(point.first, text);
  point.first = ParseLength(text);
  return false;
}

bool TLayOut::LayOutConstrainToLine(RealPair& point) {
  return PerpendicularFoot(constraintPoints[0], constraintPoints[1], point);
}

RealPair TLayOut::LayOutConstrainToEllipse(RealPair& point) {
  return NearestPointOnEllipse(constraintPoints[0], constraintPoints[1], constraintPoints[2],
                               point);
}

bool TLayOut::LayOutConstrainToElement(RealPair& point) {
  const tb::Handle element{static_cast<std::uint32_t>(constraint)};
  if (element != tb::kNoHandle) return SnapPointToElementGeometry(*this, element, point, nullptr);
  return NearestPointOnQuadraticBezier(constraintPoints[0], constraintPoints[1],
                                       constraintPoints[2], point) != -1;
}

bool TLayOut::LayOutSnapAngle(RealPair& point) {
  RealPair r = LayOutCurrentPointOnPlane();
  double last[2];
  if (links && links->NearestPointOfCurrentTool(last)) r = {last[0], last[1]};
  if (point.first == r.first && point.second == r.second) return false;
  const double theta = AngleBetweenPoints(r, point) * kDegreesPerRadian;
  const std::int32_t n = RealToLong(theta + 7.5);
  const std::int32_t alpha = (n / 15) * 15;
  const double beta = -(alpha * kDegreesToRadians);
  double d1 = point.first - r.first, d2 = point.second - r.second;
  const double c = std::cos(beta), s = std::sin(beta);
  if (std::fabs(c) > std::fabs(s))
    d2 = s * d1 / c;
  else
    d1 = c * d2 / s;
  point = {r.first + d1, r.second + d2};
  return true;
}

bool SnapPointToElementGeometry(TLayOut& layout, tb::Handle element, RealPair& point,
                                LayOutPick* given) {
  LayOutPick built;
  LayOutPick* pick = given;
  if (!pick) {
    built.mode = 1;
    built.pass = 2;
    built.point[0] = point.first;
    built.point[1] = point.second;
    built.pickDistance = 1e100;
    Point2DRecord p;
    p.first = point.first;
    p.second = point.second;
    RealRectFromPoints(p, p, built.pickRect);
    GrowRealRect(built.pickRect, 1e100, 1e100);
    pick = &built;
  }
  pick->element = element;
  if (!layout.links || !layout.links->PickElement(element, *pick)) return false;
  const RealPair g0{pick->g0[0], pick->g0[1]}, g1{pick->g1[0], pick->g1[1]},
      g2{pick->g2[0], pick->g2[1]};
  switch (pick->geometryKind) {
    case 1:
      return PerpendicularFoot(g0, g1, point);
    case 2:
      NearestPointOnEllipse(g0, g1, g2, point);
      return true;
    case 3:
      return NearestPointOnQuadraticBezier(g0, g1, g2, point) != -1;
    default:
      return false;
  }
}

bool SnapWorldPoint(TLayOut& layout, RealPair& point) {
  bool result = layout.LayOutSnapToDrawingPoint(point);
  if (!result) result = layout.LayOutSnapToCurrentPoint(point);
  if (!result) result = layout.LayOutSnapToFrameCorners(point);
  if (!result && layout.referenceCount > 0 && layout.referenceSpace == layout.currentSpace &&
      layout.referenceView == layout.view)
    result = layout.LayOutSnapToReferencePoints(point);
  if (!result) result = layout.LayOutSnapToObjectLists(point);
  if (!result) result = layout.LayOutSnapToGrid(point);
  switch (layout.snapState) {
    case 1:
      result = layout.LayOutConstrainToLine(point);
      break;
    case 2:
      layout.LayOutConstrainToEllipse(point);
      result = true;
      break;
    case 3:
      result = layout.LayOutConstrainToElement(point);
      break;
    case 4:
      point = layout.constraintPoints[2];
      result = true;
      break;
    default:
      if (layout.AngleSnapOn() && gLastEventShiftDown == layout.AngleSnapShiftState())
        result = layout.LayOutSnapAngle(point);
      break;
  }
  return result;
}

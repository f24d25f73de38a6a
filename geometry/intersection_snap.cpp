/*
 * Turns two picks of lines, ellipses or quadratic curves into one click at a point where they
 * meet. The public pick functions pack their points into a common form and pass it to one routine,
 * which either stores it in the layout or intersects it with what an earlier pick stored there.
 * The layout's snapState and constraintPoints carry the state between calls, so a first pick must
 * come before one that can click. When a crossing is found, ClickAtWorldPoint reuses the same
 * fields to pin the cursor, then clears the mode.
 */
#include "geometry/intersection_snap.h"

#include "core/layout_links.h"
#include "geometry/conic_helpers.h"
#include "geometry/curve_intersections.h"
#include "geometry/real_point.h"

namespace {

RealPoint ToPoint(const RealPair& p) { return {p.first, p.second}; }
RealPair ToPair(const RealPoint& p) { return {p.x, p.y}; }

// The three points of a pick: a line uses the first two.
struct PickGeometry {
  std::int32_t kind = kSnapNone;
  RealPoint g[3];
};

// The point the crossing is chosen nearest to: the current tool's moving
// point, or the origin on the plane without a tool.
RealPoint ReferencePoint(TLayOut& layout) {
  double p[2];
  if (layout.links && layout.links->CurrentToolPoint(p)) return {p[0], p[1]};
  return ToPoint(layout.LayOutCurrentPointOnPlane());
}

// Where the pending geometry and the new one meet, nearest the reference
// (in `reference`). Every routine gets copies of what it overwrites.
bool IntersectPicks(const PickGeometry& pending, const PickGeometry& added, RealPoint& reference) {
  const RealPoint* p = pending.g;
  const RealPoint* n = added.g;
  // The kinds run from 1 to 3, so multiplying the pending one by 4 keeps the ordered pairs apart:
  // line then ellipse is 6, ellipse then line is 9.
  switch (pending.kind * 4 + added.kind) {
    case kSnapLine * 4 + kSnapLine: {
      RealPoint out;
      if (!IntersectLinesToList(p[0], p[1], n[0], n[1], out)) return false;
      reference = out;
      return true;
    }
    case kSnapLine * 4 + kSnapEllipse: {
      RealPoint l1 = p[0], l2 = p[1];
      return IntersectEllipseWithLine(n[0], n[1], n[2], l1, l2, reference);
    }
    case kSnapLine * 4 + kSnapQuadratic:
      return IntersectLineWithQuadratic(p[0], p[1], n[0], n[1], n[2], reference);
    case kSnapEllipse * 4 + kSnapLine: {
      RealPoint l1 = n[0], l2 = n[1];
      return IntersectEllipseWithLine(p[0], p[1], p[2], l1, l2, reference);
    }
    case kSnapEllipse * 4 + kSnapEllipse:
      return IntersectEllipses(n[0], n[1], n[2], p[0], p[1], p[2], reference);
    case kSnapEllipse * 4 + kSnapQuadratic: {
      RealPoint q0 = n[0], q1 = n[1], q2 = n[2];
      return IntersectEllipseWithQuadratic(p[0], p[1], p[2], q0, q1, q2, reference);
    }
    case kSnapQuadratic * 4 + kSnapLine:
      return IntersectLineWithQuadratic(n[0], n[1], p[0], p[1], p[2], reference);
    case kSnapQuadratic * 4 + kSnapEllipse: {
      RealPoint q0 = p[0], q1 = p[1], q2 = p[2];
      return IntersectEllipseWithQuadratic(n[0], n[1], n[2], q0, q1, q2, reference);
    }
    case kSnapQuadratic * 4 + kSnapQuadratic:
      // A straight first curve finds nothing: the exchanged order does.
      if (IntersectQuadratics(p[0], p[1], p[2], n[0], n[1], n[2], reference)) return true;
      return IntersectQuadratics(n[0], n[1], n[2], p[0], p[1], p[2], reference);
    default:
      return false;
  }
}

bool PickForIntersection(TLayOut& layout, tb::Handle picked, const PickGeometry& added,
                         std::int16_t pickCode) {
  // A click being fed can lead back here. Without this test the nested pick would replace the
  // layout's constraint and pickCode in the middle of that click.
  if (layout.snapState == kSnapFixedPoint) return false;
  layout.constraint = static_cast<std::int32_t>(picked.id);
  layout.pickCode = pickCode;
  if (layout.snapState == kSnapNone) {
    for (int i = 0; i < 3; ++i) layout.constraintPoints[i] = ToPair(added.g[i]);
    layout.snapState = added.kind;
    return false;
  }
  PickGeometry pending;
  pending.kind = layout.snapState;
  for (int i = 0; i < 3; ++i) pending.g[i] = ToPoint(layout.constraintPoints[i]);
  // Filled before the call because the point goes both ways: the curve routines receive it as the
  // place to be near, and the crossing overwrites it.
  RealPoint reference = ReferencePoint(layout);
  // A miss leaves the mode and the stored points as they were, so the next pick is tried against
  // the same first element.
  if (!IntersectPicks(pending, added, reference)) return false;
  ClickAtWorldPoint(layout, ToPair(reference));
  return true;
}

}  // namespace

bool PickLineForIntersection(TLayOut& layout, tb::Handle picked, const RealPair& p1,
                             const RealPair& p2, std::int16_t pickCode) {
  PickGeometry g;
  g.kind = kSnapLine;
  g.g[0] = ToPoint(p1);
  g.g[1] = ToPoint(p2);
  return PickForIntersection(layout, picked, g, pickCode);
}

bool PickEllipseForIntersection(TLayOut& layout, tb::Handle picked, const RealPair& centre,
                                const RealPair& a, const RealPair& b, std::int16_t pickCode) {
  PickGeometry g;
  g.kind = kSnapEllipse;
  // The centre must stay in slot 0: IntersectPicks hands the slots on by position, also after they
  // have been through constraintPoints.
  g.g[0] = ToPoint(centre);
  g.g[1] = ToPoint(a);
  g.g[2] = ToPoint(b);
  return PickForIntersection(layout, picked, g, pickCode);
}

bool PickQuadraticForIntersection(TLayOut& layout, tb::Handle picked, const RealPair& q0,
                                  const RealPair& q1, const RealPair& q2, std::int16_t pickCode) {
  PickGeometry g;
  g.kind = kSnapQuadratic;
  g.g[0] = ToPoint(q0);
  g.g[1] = ToPoint(q1);
  g.g[2] = ToPoint(q2);
  return PickForIntersection(layout, picked, g, pickCode);
}

std::int16_t ClickAtWorldPoint(TLayOut& layout, const RealPair& point) {
  // Overwrites the third pending point, which is no longer needed: the mode ends at 0, so the next
  // pick stores three new ones. Point and mode are both set before the conversion below, which has
  // to see them.
  layout.constraintPoints[2] = point;
  layout.snapState = kSnapFixedPoint;
  // The mode goes back to 0 however the click ends.
  struct Reset {
    TLayOut& layout;
    ~Reset() { layout.snapState = kSnapNone; }
  } reset{layout};
  const tb::Point screen = layout.LayOutWorldToScreenPoint(point);
  if (!layout.links) return 0;
  // The result is computed before `reset` is destroyed, so the mode is still kSnapFixedPoint while
  // the tool handles the click. The vertical coordinate goes first.
  return layout.links->FeedToolClick(screen.v, screen.h);
}

// Only the first axis counts: 5668 pixels per metre gives 2.0, 1417 gives 0.5.
double LayOutReferenceScale(const TLayOut& layout) { return layout.pixelsPerMetreFirst / 2834.0; }

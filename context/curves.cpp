// Curves: arcs, ovals, rounded rectangles, ellipses, elliptic arcs and
// quadratic B-splines, turned into point lists and drawn as paths. In output
// mode a solid framed oval or rounded rectangle inside the clip goes to the
// toolbox as a true shape.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "context/whole_pixels.h"
#include "core/real_rects.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Brings an angle into 0 .. 360 by whole turns.
double NormaliseDegrees(double a) {
  // Zero and 360 stay as they are, so a full turn is not folded into none: 450 gives 90, 720 gives
  // 360 and -90 gives 270. NaN passes through, and an infinite angle becomes NaN in fmod, which
  // the arc methods test for afterwards.
  if (a > 0) {
    if (a > 360) {
      a = std::fmod(a, 360.0);
      if (a == 0) a = 360;
    }
  } else if (a < 0) {
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360;
  }
  return a;
}

// A rectangle that just touches the clip's sides counts as inside.
bool InsideClip(const PixelRect& r, const tb::Rect& clip) {
  return r.minFirst >= clip.top && r.minSecond >= clip.left && r.maxFirst <= clip.bottom &&
         r.maxSecond <= clip.right;
}

PointVH Unit(const PointVH& p) {
  const double len = std::sqrt(p.v * p.v + p.h * p.h);
  // Written as a negated test so that a NaN length also gives the zero vector instead of a
  // division.
  if (!(len > 0)) return {0, 0};
  return {p.v / len, p.h / len};
}

PointVH Mid(const PointVH& a, const PointVH& b) { return {(a.v + b.v) / 2, (a.h + b.h) / 2}; }

// Walks the whole degrees from a over the sweep in steps of `step` degrees
// (as the arc and the elliptic arc do), calling add for each new point and
// the closing point.
template <class PointAt>
void WalkDegrees(double a, double sweep, PointAt pointAt, int step = 1) {
  PointVH previous = pointAt(a);
  AddPointToList(previous.h, previous.v);
  // Angle and end are wrapped together, so the distance left to walk stays right. From 350 over 30
  // degrees, end starts at 380; when t reaches 361 it becomes 1 and end becomes 20.
  double t = a, end = a + sweep;
  auto take = [&](double angle) {
    const PointVH p = pointAt(angle);
    // A point equal to the one before is dropped, which keeps zero-length segments out of tiny
    // arcs.
    if (p.v != previous.v || p.h != previous.h) AddPointToList(p.h, p.v);
    previous = p;
  };
  if (sweep > 0) {
    // The strict comparison leaves the end angle to the closing point below, so a sweep that is no
    // multiple of the step still ends exactly. A zero sweep takes the other branch, does no step
    // and yields just the first and closing points.
    while (t + step < end) {
      t += step;
      if (t > 360) {
        t -= 360;
        end -= 360;
      }
      take(t);
    }
  } else {
    while (t - step > end) {
      t -= step;
      if (t < 0) {
        t += 360;
        end += 360;
      }
      take(t);
    }
  }
  // Normalising makes a full circle meet its start: from 90 over 360 the end is 450, which turns
  // back into 90 and gives the same point.
  const PointVH last = pointAt(NormaliseDegrees(a + sweep));
  AddPointToList(last.h, last.v);
}

// Adds the points of a closed curve, point(cos t, sin t) for `chords` even
// steps of t, back to the first point exactly; 360 or more take the tables.
template <class AddPoint>
void AddClosedCurvePoints(int chords, AddPoint add) {
  if (chords >= 360 || chords < 3) {
    for (int i = 0; i <= 360; ++i) add(CosTable[i], SinTable[i]);
    return;
  }
  // Each point is the one before turned by one step: two products per point
  // in place of a cosine and a sine.
  const double step = 2 * std::numbers::pi / chords;
  // The angle-sum formulas turn (c, s) by one step. Twelve chords turn 30 degrees each and give 13
  // points.
  const double cs = std::cos(step), sn = std::sin(step);
  double c = 1, s = 0;
  for (int i = 0; i < chords; ++i) {
    add(c, s);
    const double next = c * cs - s * sn;
    s = s * cs + c * sn;
    c = next;
  }
  // The last point is set outright, not reached by turning, so rounding gathered over the steps
  // cannot leave the curve open.
  add(1.0, 0.0);
}

}  // namespace

int CurveChordCount(double perimeter) {
  // The negated test sends a NaN perimeter to 360 as well, before the cast to int below could see
  // it. A perimeter of 100 gives 25 chords; one of 20 would give 5 and is raised to 12.
  if (OutputModeFlag || !(perimeter < 360 * 4)) return 360;
  return std::clamp(static_cast<int>(std::ceil(perimeter / 4)), 12, 360);
}

void ArcPoints(const PixelRect& r, std::int32_t firstDegree, std::int32_t lastDegree) {
  const double cx = (r.minSecond + r.maxSecond) * 0.5, cy = (r.minFirst + r.maxFirst) * 0.5;
  const double rx = (r.maxSecond - r.minSecond) * 0.5, ry = (r.maxFirst - r.minFirst) * 0.5;
  // The limits keep the index within the tables' 0 to 360; a first degree beyond the last adds
  // nothing.
  for (std::int32_t i = std::max(firstDegree, 0); i <= std::min(lastDegree, 360); ++i)
    AddPointToList(cx + rx * CosTable[i], cy + ry * SinTable[i]);
}

void TVQuickDraw::DrawCurveHead(std::int16_t index, const PointVH& tip, PointVH along,
                                PointVH across, bool forward) {
  // Head indices count from 1, so 0 means no head.
  if (!lineHeads || index < 1 || index > lineHeads->CountEntries()) return;
  LineHeadEntry entry;
  GetLineHead(index, &entry);
  LineHeadGeometry head;
  head.kind = entry.kind;
  head.length = entry.pixelLength;
  head.width = entry.pixelWidth;
  // Callers pass directions of whatever length falls out of their geometry; only the direction
  // counts, and the entry's pixel sizes set the lengths. A zero direction stays zero.
  along = Unit(along);
  across = Unit(across);
  head.along = {along.v * entry.pixelLength, along.h * entry.pixelLength};
  head.across = {across.v * entry.pixelWidth, across.h * entry.pixelWidth};
  DrawLineHead(head, forward, tip);
}

void TVQuickDraw::DrawArc(PixelRect r, double startAngle, double sweep, std::int16_t fillIndex) {
  // Only a frame is moved in by the pen offset; a fill covers the rectangle as given. The
  // rectangle is a copy, so the caller's stays unchanged.
  if (fillIndex == 0) {
    tb::PenSize(penWidth, penWidth);
    const double inset = double(penOffsetFactor) * halfWidth;
    ShrinkRealRect(r, inset, inset);
  }
  // In the sampling below 0 degrees lies to the right, while callers count from the top: a start
  // angle of 0 becomes 270, where the sine is -1 and the point is uppermost.
  const double a = NormaliseDegrees(startAngle - 90);
  sweep = std::clamp(sweep, -360.0, 360.0);
  // Clamping does not remove NaN, and a NaN would make the step and sample arithmetic meaningless.
  if (std::isnan(sweep) || std::isnan(a)) return;
  const double cx = (r.minSecond + r.maxSecond) * 0.5, cy = (r.minFirst + r.maxFirst) * 0.5;
  const double rx = (r.maxSecond - r.minSecond) * 0.5, ry = (r.maxFirst - r.minFirst) * 0.5;
  auto pointAt = [&](double t) {
    return PointVH{cy + ry * std::sin(t * kRadiansPerDegree),
                   cx + rx * std::cos(t * kRadiansPerDegree)};
  };
  // Whole-degree steps whose chords stay within half a pixel of the
  // curve: small arcs need far fewer points than one a degree.
  const double radius = std::max(std::fabs(rx), std::fabs(ry));
  int step = 1;
  if (radius > 0.5) {
    // A chord over the angle w departs from a circle by radius * (1 - cos(w / 2)); setting that to
    // 0.5 and solving for w gives this formula. A radius of 50 gives about 16.2 degrees, cut to
    // 16. The test above keeps the argument of acos within its domain.
    step = std::clamp(int(2 * std::acos(1 - 0.5 / radius) / kRadiansPerDegree), 1, 30);
  }
  PointListScope list;
  // A filled arc starts and ends at the centre, which closes it into a wedge.
  if (fillIndex != 0) AddPointToList(cx, cy);
  WalkDegrees(a, sweep, pointAt, step);
  if (fillIndex != 0) AddPointToList(cx, cy);
  PointListBounds();
  // The end points are copied before the path is drawn, because stroking clips the list in place
  // and may move or remove them.
  const PointVH first = list->Points()[0];
  const PointVH last = list->Points()[list->count - 1];
  DrawPath(list.get(), fillIndex);
  if (fillIndex != 0) return;
  const double sign = sweep < 0 ? -1 : 1;
  // Perpendicular to the radius and pointing back against the direction of travel. On a clockwise
  // arc a point to the right of the centre gets an upward vector, as the arc runs downwards there;
  // a negative sweep turns it round.
  auto alongAt = [&](const PointVH& t) { return PointVH{sign * (cx - t.h), sign * (t.v - cy)}; };
  auto acrossAt = [&](const PointVH& t) { return PointVH{sign * (t.v - cy), sign * (t.h - cx)}; };
  DrawCurveHead(startHead, first, alongAt(first), acrossAt(first), false);
  DrawCurveHead(endHead, last, alongAt(last), acrossAt(last), true);
}

void TVQuickDraw::DrawOvalInRect(PixelRect& r, std::int16_t fillIndex, int chords) {
  // A rectangle without height or width has no oval and is drawn as a line between its corners.
  if (r.minFirst == r.maxFirst || r.minSecond == r.maxSecond) {
    DrawLine(r.minSecond, r.minFirst, r.maxSecond, r.maxFirst);
    return;
  }
  tb::PenSize(penWidth, penWidth);
  const double inset = double(penOffsetFactor) * halfWidth;
  // The rectangle is a reference, so the caller's own rectangle comes back shrunk.
  ShrinkRealRect(r, inset, inset);
  if (OutputModeFlag && fillIndex == 0 && dashCount == 0 && InsideClip(r, clipRect)) {
    // QuickDraw keeps the pen's stroke inside the box of a framed shape, so the box grows by half
    // the pen width to centre the stroke on the path. With halfWidth 1, a top of 10 becomes 9.
    const tb::Rect box{static_cast<std::int16_t>(WholePixel(r.minFirst) - halfWidth),
                       static_cast<std::int16_t>(WholePixel(r.minSecond) - halfWidth),
                       static_cast<std::int16_t>(WholePixel(r.maxFirst) + halfWidth),
                       static_cast<std::int16_t>(WholePixel(r.maxSecond) + halfWidth)};
    tb::FrameOval(&box);
    return;
  }
  const double cx = (r.minSecond + r.maxSecond) * 0.5, cy = (r.minFirst + r.maxFirst) * 0.5;
  const double rx = (r.maxSecond - r.minSecond) * 0.5, ry = (r.maxFirst - r.minFirst) * 0.5;
  PointListScope list;
  AddClosedCurvePoints(chords,
                       [&](double c, double s) { AddPointToList(cx + rx * c, cy + ry * s); });
  if (fillIndex == 0) {
    // A frame is clipped before anything else reads the bounds, and the clip
    // leaves the exact ones: a box sure to hold every point does until then.
    const double bv = std::fabs(ry) + 1, bh = std::fabs(rx) + 1;
    list->bounds[0] = cy - bv;
    list->bounds[1] = cx - bh;
    list->bounds[2] = cy + bv;
    list->bounds[3] = cx + bh;
  } else {
    PointListBounds();
  }
  // The rectangle is already shrunk: the path is drawn without offset.
  struct FactorScope {
    // The reference and the old value are both taken before the factor is cleared below, and the
    // destructor puts the value back on leaving the method.
    float& factor;
    float saved;
    ~FactorScope() { factor = saved; }
  } keep{penOffsetFactor, penOffsetFactor};
  penOffsetFactor = 0;
  DrawPath(list.get(), fillIndex);
}

void TVQuickDraw::DrawRoundRect(PixelRect& r, double cornerWidth, double cornerHeight,
                                std::int16_t fillIndex) {
  if (r.minFirst == r.maxFirst || r.minSecond == r.maxSecond) {
    DrawLine(r.minSecond, r.minFirst, r.maxSecond, r.maxFirst);
    return;
  }
  if (OutputModeFlag && fillIndex == 0 && dashCount == 0 && InsideClip(r, clipRect)) {
    // With factor 1 this is 0 and the stroke lies within the rectangle; with factor 0 it is
    // -halfWidth and the box grows so that the stroke is centred on the edge. The cast drops any
    // fraction of the factor.
    const int inset = halfWidth * static_cast<int>(penOffsetFactor) - halfWidth;
    const tb::Rect box{static_cast<std::int16_t>(WholePixel(r.minFirst) + inset),
                       static_cast<std::int16_t>(WholePixel(r.minSecond) + inset),
                       static_cast<std::int16_t>(WholePixel(r.maxFirst) - inset),
                       static_cast<std::int16_t>(WholePixel(r.maxSecond) - inset)};
    tb::PenSize(penWidth, penWidth);
    tb::FrameRoundRect(&box, WholePixel(cornerWidth), WholePixel(cornerHeight));
    return;
  }
  const double inset = double(penOffsetFactor) * halfWidth;
  ShrinkRealRect(r, inset, inset);
  // Together the two calls move each side in by (factor - 1) * halfWidth, the same inset as the
  // toolbox box above; with factor 1 they cancel out.
  ShrinkRealRect(r, -halfWidth, -halfWidth);
  r.maxFirst -= 1;
  r.maxSecond -= 1;
  const double top = r.minFirst, left = r.minSecond, bottom = r.maxFirst, right = r.maxSecond;
  // A corner larger than the rectangle is cut to its size: 60 wide in a rectangle 40 wide gives
  // 40, so the two half corners of 20 meet in the middle.
  const double cw = std::min(cornerWidth, right - left), ch = std::min(cornerHeight, bottom - top);
  const double rw = cw * 0.5, rh = ch * 0.5;
  // On the screen each corner takes a quarter of the chords its oval needs;
  // output takes every whole degree.
  const int steps = std::max(1, CurveChordCount(std::numbers::pi * (rw + rh)) / 4);
  const double turn = std::numbers::pi / 2 / steps;
  const double cs = std::cos(turn), sn = std::sin(turn);
  auto corner = [&](const PixelRect& oval, std::int32_t firstDegree) {
    if (steps >= 90) {
      ArcPoints(oval, firstDegree, firstDegree + 90);
      return;
    }
    const double cx = (oval.minSecond + oval.maxSecond) * 0.5;
    const double cy = (oval.minFirst + oval.maxFirst) * 0.5;
    // Each corner starts afresh from the tables, so rounding does not carry over from one corner
    // to the next.
    double c = CosTable[firstDegree], s = SinTable[firstDegree];
    for (int k = 0; k <= steps; ++k) {
      AddPointToList(cx + rw * c, cy + rh * s);
      const double next = c * cs - s * sn;
      s = s * cs + c * sn;
      c = next;
    }
  };
  PointListScope list;
  // The outline runs clockwise on the screen from the left end of the top left corner. Degree 180
  // is left, 270 top, 0 right and 90 bottom, and the points between corners are the exact ends of
  // the straight sides.
  corner({top, left, top + ch, left + cw}, 180);
  AddPointToList(left + rw, top);
  AddPointToList(right - rw, top);
  corner({top, right - cw, top + ch, right}, 270);
  AddPointToList(right, top + rh);
  AddPointToList(right, bottom - rh);
  corner({bottom - ch, right - cw, bottom, right}, 0);
  AddPointToList(right - rw, bottom);
  AddPointToList(left + rw, bottom);
  corner({bottom - ch, left, bottom, left + cw}, 90);
  AddPointToList(left, bottom - rh);
  AddPointToList(left, top + rh);
  // The left side already ends on the first point. Repeating the second makes the outline run over
  // its first segment again, so the start is a joint like the others and not two loose ends.
  if (list->count >= 2) AddPointToList(list->Points()[1].h, list->Points()[1].v);
  PointListBounds();
  DrawPath(list.get(), fillIndex);
}

void TVQuickDraw::DrawEllipse(const PointVH& centre, const PointVH& u, const PointVH& v,
                              std::int16_t fillIndex, int chords) {
  PointListScope list;
  AddClosedCurvePoints(chords, [&](double c, double s) {
    // u and v are half axes given as vectors from the centre and need not be perpendicular, so
    // turned and skewed ellipses take the same path.
    AddPointToList(centre.h + c * u.h + s * v.h, centre.v + c * u.v + s * v.v);
  });
  PointListBounds();
  DrawPolylineWithHeads(list.get(), fillIndex);
}

void TVQuickDraw::DrawEllipticArc(const PointVH& centre, const PointVH& u, const PointVH& v,
                                  double startAngle, double sweep, std::int16_t fillIndex) {
  // Angle 0 is the tip of u and 90 the tip of v; there is no quarter-turn shift as in DrawArc.
  const double a = NormaliseDegrees(startAngle);
  sweep = std::clamp(sweep, -360.0, 360.0);
  if (std::isnan(sweep) || std::isnan(a)) return;
  auto pointAt = [&](double t) {
    const double c = std::cos(t * kRadiansPerDegree), s = std::sin(t * kRadiansPerDegree);
    return PointVH{centre.v + c * u.v + s * v.v, centre.h + c * u.h + s * v.h};
  };
  PointListScope list;
  if (fillIndex != 0) AddPointToList(centre.h, centre.v);
  WalkDegrees(a, sweep, pointAt);
  if (fillIndex != 0) AddPointToList(centre.h, centre.v);
  PointListBounds();
  const PointVH first = list->Points()[0];
  const PointVH last = list->Points()[list->count - 1];
  DrawPath(list.get(), fillIndex);
  if (fillIndex != 0) return;
  auto alongAt = [&](double t) {
    const double c = std::cos(t * kRadiansPerDegree), s = std::sin(t * kRadiansPerDegree);
    return PointVH{s * u.v - c * v.v, s * u.h - c * v.h};
  };
  const double sign = sweep < 0 ? -1 : 1;
  auto acrossAt = [&](const PointVH& t) {
    return PointVH{sign * (t.v - centre.v), sign * (t.h - centre.h)};
  };
  DrawCurveHead(startHead, first, alongAt(a), acrossAt(first), false);
  DrawCurveHead(endHead, last, alongAt(a + sweep), acrossAt(last), true);
}

double QuadraticPieceLength(const PointVH& s, const PointVH& c, const PointVH& e) {
  // The piece is written as s + d t + a t * t, with a and d worked out here for each axis.
  const double av = s.v - 2 * c.v + e.v, ah = s.h - 2 * c.h + e.h;
  const double dv = 2 * c.v - 2 * s.v, dh = 2 * c.h - 2 * s.h;
  // The root of the mean squared speed over t from 0 to 1, which is never below the true length.
  // For an even straight piece from 0 to 10 with its control at 5, a is 0, d is 10 and the result
  // is exactly 10. The max absorbs a slightly negative sum from rounding.
  double length = std::sqrt(std::max(
      0.0, 4.0 / 3.0 * (av * av + ah * ah) + 2 * (av * dv + ah * dh) + (dv * dv + dh * dh)));
  while (length > 32000) length /= 2;
  return length;
}

void QuadraticPiecePoints(const PointVH& s, const PointVH& c, const PointVH& e, double step) {
  const double length = QuadraticPieceLength(s, c, e);
  if (!(length > 0)) {
    AddPointToList(s.h, s.v);
    AddPointToList(c.h, c.v);
    AddPointToList(e.h, e.v);
    return;
  }
  // Steps below 1, and NaN, become 1, which bounds the number of samples.
  if (!(step >= 1)) step = 1;
  const double av = s.v - 2 * c.v + e.v, ah = s.h - 2 * c.h + e.h;
  const double dv = 2 * c.v - 2 * s.v, dh = 2 * c.h - 2 * s.h;
  AddPointToList(s.h, s.v);
  // Sampling stops while at least one whole step is left, so no sliver precedes the end point.
  // Length 10 and step 3 give t = 0, 0.3 and 0.6, then the end. A piece shorter than the step
  // gives only its two ends.
  for (std::int32_t k = 0; k + 1 <= length / step; ++k) {
    const double t = k * step / length;
    AddPointToList(s.h + dh * t + ah * t * t, s.v + dv * t + av * t * t);
  }
  AddPointToList(e.h, e.v);
}

void TVQuickDraw::DrawSpline(ScratchPointList* controls, std::int16_t step,
                             std::int16_t fillIndex) {
  if (fillIndex != 0 && (colourByWeight || !fillsEnabled)) return;
  const std::int32_t n = controls->count;
  if (n < 2) return;
  const PointVH* P = controls->Points();
  const bool closed = controls->Closed();
  // The pieces (start, control, end) and the fixed points, in order; a
  // fixed point has no control. Walked twice, without storing them.
  struct Item {
    bool fixed;
    PointVH s, c, e;
  };
  auto forEachItem = [&](auto&& visit) {
    auto fixed = [&](const PointVH& p) { visit(Item{true, p, p, p}); };
    auto piece = [&](const PointVH& s, const PointVH& c, const PointVH& e) {
      visit(Item{false, s, c, e});
    };
    if (n == 2) {
      fixed(P[0]);
      fixed(P[1]);
    } else if (n == 3) {
      fixed(P[0]);
      piece(P[0], P[1], P[2]);
    } else if (!closed) {
      // Inner pieces run between the midpoints of neighbouring control legs, so adjoining pieces
      // share a point and a tangent. The first and last pieces reach out to the end points
      // themselves.
      fixed(P[0]);
      piece(P[0], P[1], Mid(P[1], P[2]));
      for (std::int32_t i = 2; i <= n - 3; ++i)
        piece(Mid(P[i - 1], P[i]), P[i], Mid(P[i], P[i + 1]));
      piece(Mid(P[n - 3], P[n - 2]), P[n - 2], P[n - 1]);
    } else {
      // The last control repeats the first, so the curve starts and ends midway between P[n - 2]
      // and P[0], and each distinct control shapes one piece.
      const PointVH m = Mid(P[n - 2], P[0]);
      fixed(m);
      piece(m, P[0], Mid(P[0], P[1]));
      for (std::int32_t i = 1; i <= n - 3; ++i)
        piece(Mid(P[i - 1], P[i]), P[i], Mid(P[i], P[i + 1]));
      piece(Mid(P[n - 3], P[n - 2]), P[n - 2], m);
    }
  };
  // A quadratic piece stays within the triangle of its three points, so a box around them that
  // misses the clip proves that the curve misses it too.
  auto meetsClip = [&](const Item& it) {
    const double minV = std::min({it.s.v, it.c.v, it.e.v}),
                 maxV = std::max({it.s.v, it.c.v, it.e.v});
    const double minH = std::min({it.s.h, it.c.h, it.e.h}),
                 maxH = std::max({it.s.h, it.c.h, it.e.h});
    return !(clipRect.bottom < minV || clipRect.top > maxV || clipRect.right < minH ||
             clipRect.left > maxH);
  };
  // First pass: a step that keeps the spline near 3000 points.
  double total = 0;
  std::int32_t fixedPoints = 0;
  forEachItem([&](const Item& it) {
    if (it.fixed) {
      ++fixedPoints;
    } else if (meetsClip(it)) {
      total += QuadraticPieceLength(it.s, it.c, it.e);
      fixedPoints += 3;
    }
  });
  double usedStep = step;
  // A total of 60000 with 31 fixed points gives about 20.2, and so a step of 21. The max keeps the
  // divisor positive when the fixed points alone use up the 3000.
  const double wanted = total / std::max(1, 3000 - fixedPoints);
  if (wanted > usedStep) usedStep = std::trunc(wanted + 1);
  PointListScope list;
  forEachItem([&](const Item& it) {
    if (it.fixed) {
      AddPointToList(it.s.h, it.s.v);
    } else if (!meetsClip(it)) {
      // An unseen piece is reduced to its control legs, which lie beyond the same side of the
      // clip; the path stays connected without costly samples.
      AddPointToList(it.s.h, it.s.v);
      AddPointToList(it.c.h, it.c.v);
      AddPointToList(it.e.h, it.e.v);
    } else {
      QuadraticPiecePoints(it.s, it.c, it.e, usedStep);
    }
  });
  PointListBounds();
  DrawPath(list.get(), fillIndex);
  // The heads take their direction from the control points, since the curve leaves P[0] towards
  // P[1] and arrives along the last leg. The control list is also untouched by the clipping of the
  // drawn list.
  if (fillIndex == 0 && !closed) DrawHeadsOfOpenPath(P[0], P[1], P[n - 2], P[n - 1]);
}

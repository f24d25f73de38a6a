// Hatch fills: up to four families of parallel lines laid across a path,
// placed only over the part of the path the clip rectangle can show.
#include <algorithm>
#include <cmath>

#include "context/drawing_context.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"

// One list shared by all hatching, emptied and refilled for every hatch line, so its contents are
// valid only until the next line is worked out.
HatchCrossingList HatchCrossings;

namespace {

// Integer division: 781250 / 8 gives 97656 points.
constexpr std::int32_t kMaxHatchPathPoints = kPolygonBufferBytes / sizeof(double);

// A NaN spacing also fails the comparison, so such a family is skipped.
bool ActiveFamily(const HatchFamily& f) { return f.linesPerGroup >= 1 && f.spacing > 0; }

// Exchange sort of the crossings by h or by v.
void SortHatchCrossings(bool byH) {
  PointVH* c = HatchCrossings.points;
  const std::int32_t n = HatchCrossings.count;
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = i + 1; j < n; ++j) {
      const bool later = byH ? c[j].h < c[i].h : c[j].v < c[i].v;
      if (later) std::swap(c[i], c[j]);
    }
}

}  // namespace

// Joins the chosen subpaths into one scratch list, so that a hatch line pairs its crossings over
// all of them together and holes stay empty.
void FillPathWithHatch(TVQuickDraw* context, ScratchPointList* list, const std::int16_t* subPaths,
                       std::int16_t firstSubPath, std::int16_t lastSubPath,
                       const HatchEntry& hatch) {
  PointListScope joined;
  const PointVH* p = list->Points();
  bool any = false;
  PointVH start;
  for (std::int16_t k = firstSubPath; k <= lastSubPath; ++k) {
    std::int32_t first = 1, last = list->count;
    if (subPaths) {
      // Subpath k keeps its first and last point numbers at 2k - 1 and 2k, and these count from 1,
      // hence the i - 1 below.
      first = subPaths[2 * k - 1];
      last = subPaths[2 * k];
    }
    if (first < 1 || last < first || last > list->count) continue;
    for (std::int32_t i = first; i <= last; ++i) AddPointToList(p[i - 1].h, p[i - 1].v);
    if (p[last - 1].v != p[first - 1].v || p[last - 1].h != p[first - 1].h)
      AddPointToList(p[first - 1].h, p[first - 1].v);
    // Returning to the first start retraces the link that led to this subpath. A hatch line
    // therefore meets the link twice at the same place, which leaves the covered spans unchanged.
    if (any) AddPointToList(start.h, start.v);
    if (!any) start = p[first - 1];
    any = true;
  }
  if (!any) return;
  PointListBounds();
  context->DrawHatchFamilies(joined.get(), hatch);
}

// All families are checked for density before any is drawn, so a single dense one turns the whole
// hatch into one fill. A spacing of 0.5 at scale 3 is 1.5 pixels and fills.
void TVQuickDraw::DrawHatchFamilies(ScratchPointList* path, const HatchEntry& hatch) {
  for (const HatchFamily& f : hatch.families) {
    if (ActiveFamily(f) && f.spacing * sizeScale < 2.0) {
      // Lines closer than 2 pixels would only make a grey: fill instead.
      DrawPath(path, 1);
      return;
    }
  }
  for (const HatchFamily& f : hatch.families) {
    if (!ActiveFamily(f)) continue;
    SetLineTypeIndex(f.lineType);
    SetLineWeightIndex(f.lineWeight);
    SetLineHeads(0, 0);
    // As v grows downwards, the negated angle makes positive angles turn counterclockwise on
    // screen.
    DrawHatchFamily(this, f.linesPerGroup, f.offset * sizeScale, f.groupGap * sizeScale,
                    f.spacing * sizeScale, -double(f.angle), path);
  }
}

void DrawHatchFamily(TVQuickDraw* context, std::int16_t linesPerGroup, double offset,
                     double groupGap, double spacing, double angle, ScratchPointList* path) {
  const std::int32_t n = path->count;
  // One distance per point must fit the buffer; longer paths are not hatched.
  if (n < 2 || n > kMaxHatchPathPoints || linesPerGroup < 1 || !(spacing > 0)) return;
  if (!std::isfinite(offset) || !std::isfinite(groupGap) || !std::isfinite(spacing) ||
      !std::isfinite(angle))
    return;
  PolygonBufferScope buffer;
  auto* d = reinterpret_cast<double*>(buffer.get());
  tb::PenNormal();
  tb::PenPat(&tb::kBlackPat);
  const PointVH* p = path->Points();
  ComputeBounds(path);
  const PointVH o{(path->bounds[0] + path->bounds[2]) / 2, (path->bounds[1] + path->bounds[3]) / 2};
  // The normal to the lines: angle 0 gives nh near 0 and nv = 1, so horizontal lines that advance
  // down the view.
  const double a = (angle + 90) * 0.017453292519943295;
  const double nh = std::cos(a), nv = std::sin(a);
  double lo = 1e300, hi = -1e300;
  for (std::int32_t i = 0; i < n; ++i) {
    d[i] = nh * (p[i].h - o.h) + nv * (p[i].v - o.v);
    lo = std::min(lo, d[i]);
    hi = std::max(hi, d[i]);
  }
  // From here d[i] is the signed distance of point i from the current line, and position is that
  // line's distance from the path's near side. Every step must change both together. With
  // distances -10 and 10 and offset 2, d becomes -2 and 18.
  for (std::int32_t i = 0; i < n; ++i) d[i] = d[i] - lo - offset;
  double position = offset;
  const tb::Rect& clip = context->clipRect;
  double cmin = 1e20, cmax = -1e20;
  for (const PointVH& c :
       {PointVH{double(clip.top), double(clip.left)}, PointVH{double(clip.top), double(clip.right)},
        PointVH{double(clip.bottom), double(clip.left)},
        PointVH{double(clip.bottom), double(clip.right)}}) {
    // Uses the same origin and normal as the points, so the clip's extent can be compared with lo
    // and hi.
    const double dc = nh * (c.h - o.h) + nv * (c.v - o.v);
    cmin = std::min(cmin, dc);
    cmax = std::max(cmax, dc);
  }
  // Whole groups before the clip are skipped arithmetically; the lines keep
  // their places.
  const double period = linesPerGroup * spacing + groupGap;
  if (cmin > lo && period > 0) {
    const double k = std::trunc((cmin - lo - offset) / period);
    if (k > 0) {
      position += k * period;
      for (std::int32_t i = 0; i < n; ++i) d[i] -= k * period;
    }
  }
  // Lines past the far side of either the path or the clip cannot show, so the nearer one ends the
  // loop.
  const double limit = cmax < hi ? cmax - lo : hi - lo;
  // Sorts along the axis on which the lines run furthest, where their crossings are best
  // separated.
  const bool byH = std::fabs(nv) > std::fabs(nh);
  bool firstGroup = true;
  while (position < limit) {
    if (!firstGroup) {
      position += groupGap;
      for (std::int32_t i = 0; i < n; ++i) d[i] -= groupGap;
    }
    firstGroup = false;
    if (position > limit) break;
    for (std::int16_t line = 0; line < linesPerGroup; ++line) {
      // The step comes before the drawing, so the first line lies at offset + spacing, not at
      // offset.
      position += spacing;
      for (std::int32_t i = 0; i < n; ++i) d[i] -= spacing;
      if (position > limit) return;
      HatchCrossings.count = 0;
      for (std::int32_t j = 1; j < n && HatchCrossings.count < kMaxHatchCrossings; ++j) {
        const double d0 = d[j - 1], d1 = d[j];
        // A point exactly on the line counts for the segment arriving at it and not for the one
        // leaving, so distances -3, 0, 4 give one crossing. The opposite signs also keep the
        // divisor below from being zero.
        if ((d0 < 0 && d1 >= 0) || (d0 > 0 && d1 <= 0)) {
          // t is the share of the way back from p[j] to p[j - 1]: distances -2 and 6 give 6 / 8 =
          // 0.75.
          const double t = d1 / (d1 - d0);
          HatchCrossings.points[HatchCrossings.count++] = {p[j].v + t * (p[j - 1].v - p[j].v),
                                                           p[j].h + t * (p[j - 1].h - p[j].h)};
        }
      }
      SortHatchCrossings(byH);
      // Crossings 0-1, 2-3 and so on bound the inside spans; an unpaired last one draws nothing.
      for (std::int32_t c = 0; c + 1 < HatchCrossings.count; c += 2) {
        PointVH s = HatchCrossings.points[c], e = HatchCrossings.points[c + 1];
        if (!ClipSegment(s, e, clip, context->clipPolygon)) continue;
        context->ResetDash();
        // Spans of at most half a pixel both ways are dropped, among them the empty ones from
        // retraced links.
        if (std::fabs(s.h - e.h) > 0.5 || std::fabs(s.v - e.v) > 0.5)
          context->DrawDashedSegment(s.h, s.v, e.h, e.v);
      }
    }
  }
}

/*
 * Places the scroll bars of two scrollers along their outer edges and, for TWorkScroller, governs
 * how far and in what steps the view scrolls. Both classes go through PlaceBars and
 * ScrollBarFrame, with bars 16 or 12 thick before scaling, once after creation and again at each
 * UpdateScrollBars. Most calculations run once per axis through Get and Set, so that one formula
 * serves both directions.
 */
#include "views/work_scroller.h"

#include <algorithm>
#include <cstdint>

#include "platform/framework/adorner.h"
#include "views/view_globals.h"

using fw::TScroller;

ORB_FW_DEFINE_CLASS(TWorkScroller, TScroller)
ORB_FW_DEFINE_CLASS(TScroller12, TScroller)

namespace {

// Axis 0 is vertical and 1 horizontal, so 1 - axis is the other one.
fw::VCoordinate Get(const fw::VPoint& p, int axis) { return axis == 0 ? p.v : p.h; }
void Set(fw::VPoint& p, int axis, fw::VCoordinate value) { (axis == 0 ? p.v : p.h) = value; }

void PlaceBars(fw::TScroller& scroller, const fw::VRect& inset, fw::VCoordinate thickness,
               bool redraw) {
  const fw::VPoint it{inset.top, inset.left};
  const fw::VPoint ib{inset.bottom, inset.right};
  for (int axis = 0; axis < 2; ++axis) {
    fw::TScrollBar* bar = scroller.GetScrollBar(axis);
    if (!bar) continue;
    // The bars lie in the scroller's superview, as its siblings.
    const fw::VRect frame =
        ScrollBarFrame(scroller.GetLocation(), scroller.GetSize(), it, ib, axis, thickness);
    // The frame is in the superview's coordinates and would be wrong for a bar in another view, so
    // such a bar is left alone.
    if (bar->GetSuperView() != scroller.GetSuperView()) continue;
    bar->SetFrame(frame, redraw);
  }
}

}  // namespace

// The bar overlaps the scroller's border by 1 at either end. For a vertical bar with location 10,
// height 200, top inset 5 and bottom inset -15, it starts at 14 and is 182 long; a negative bottom
// inset shortens it.
fw::VRect ScrollBarFrame(const fw::VPoint& location, const fw::VPoint& size, const fw::VPoint& it,
                         const fw::VPoint& ib, int axis, fw::VCoordinate thickness) {
  const int other = 1 - axis;
  fw::VPoint at = location;
  Set(at, axis, Get(at, axis) + Get(it, axis) - 1);
  Set(at, other, Get(at, other) + Get(size, other));
  const fw::VCoordinate length = Get(size, axis) - Get(it, axis) + Get(ib, axis) + 2;
  fw::VPoint extent;
  Set(extent, axis, length);
  Set(extent, other, thickness);
  return fw::VRect::FromPointSize(at, extent);
}

// Rounds the distance to the nearest multiple of the unit, but to one unit at least and the limit
// at most. With unit 16, 23 gives 16, 24 gives 32 and 3 gives 16; a limit of 10 cuts each to 10.
fw::VCoordinate AutoScrollDistance(fw::VCoordinate d, fw::VCoordinate u, fw::VCoordinate limit) {
  // A unit of 0 means no scrolling and would divide by zero below.
  if (u == 0) return 0;
  fw::VCoordinate step = u * ((d + u / 2) / u);
  step = std::max(step, u);
  return std::min(step, limit);
}

// ---- TWorkScroller -------------------------------------------------------------------

void TWorkScroller::UpdateScrollBars(bool redraw) {
  const fw::VRect inset{Scaled(barInset.top), Scaled(barInset.left), Scaled(barInset.bottom),
                        Scaled(barInset.right)};
  PlaceBars(*this, inset, Scaled(16), redraw);
}

void TWorkScroller::ChangeScrollLimits(const fw::VPoint& limits, bool redraw) {
  // The limits are kept whole in 32 bits; the maximum translation is what
  // does not fit, and a translation beyond it scrolls back. Scrolling back
  // always redraws: the pixels that were shown belong to another place now,
  // whatever the caller asked of the bars.
  const fw::VPoint size = GetSize();
  const fw::VPoint current = GetTranslation();
  fw::VPoint target = current;
  for (int axis = 0; axis < 2; ++axis) {
    // Subtracted in 64 bits so that extreme limits cannot overflow. Limits of 1000 with a size of
    // 300 leave 700, so a translation of 800 goes back to 700; limits smaller than the view leave
    // 0.
    const std::int64_t room = std::int64_t{Get(limits, axis)} - Get(size, axis);
    const auto max = static_cast<fw::VCoordinate>(std::clamp<std::int64_t>(room, 0, INT32_MAX));
    if (max < Get(current, axis)) Set(target, axis, max);
  }
  if (!(target == current)) ScrollTo(target, true);
  fw::TScroller::ChangeScrollLimits(limits, redraw);
}

fw::VPoint TWorkScroller::ScrollStep(const fw::VPoint& where) {
  fw::VPoint delta;
  const fw::VRect area = GetExtent().Inset(2, 2);
  const fw::VPoint start{area.top, area.left};
  const fw::VPoint end{area.bottom, area.right};
  const fw::VPoint unit = GetScrollUnit();
  const fw::VPoint current = GetTranslation();
  const fw::VPoint max = GetMaxTranslation();
  for (int axis = 0; axis < 2; ++axis) {
    const fw::VCoordinate p = Get(where, axis);
    const fw::VCoordinate u = Get(unit, axis);
    if (p < Get(start, axis)) {
      // The limit is the present translation, so scrolling back stops at 0: from 10 with unit 16
      // the step is -10. Forward, the limit is what remains up to the maximum.
      Set(delta, axis, -AutoScrollDistance(Get(start, axis) - p, u, Get(current, axis)));
    } else if (p > Get(end, axis)) {
      Set(delta, axis,
          AutoScrollDistance(p - Get(end, axis), u, Get(max, axis) - Get(current, axis)));
    }
  }
  return delta;
}

void TWorkScroller::DoPostCreate() {
  fw::TScroller::DoPostCreate();
  UpdateScrollBars(false);
}

// ---- TScroller12 ----------------------------------------------------------------------

void TScroller12::DoPostCreate() {
  fw::TScroller::DoPostCreate();
  // Repeated until no eraser is left, since one call may not remove them all; the white background
  // then takes their place.
  while (RemoveAdorner(fw::kEraseAdornerId)) {
  }
  AddAdorner(new fw::TWhiteBackgroundAdorner(), fw::kBackgroundAdornerPriority);
  UpdateScrollBars(false);
}

void TScroller12::UpdateScrollBars(bool redraw) { PlaceBars(*this, barInset, Scaled(12), redraw); }

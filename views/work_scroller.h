// The scrollers of the drawing window (TWorkScroller, bars 16 pixels thick
// at view scale 1, 32-bit limits, auto-scroll in whole units) and of the
// other views (TScroller12: bars 12 pixels thick, a white background).
#pragma once

#include "platform/framework/scroller.h"

class TWorkScroller : public fw::TScroller {
  ORB_FW_DECLARE_CLASS(TWorkScroller)
 public:
  TWorkScroller() = default;
  TWorkScroller(const TWorkScroller& other) : fw::TScroller(other) {}

  // The inset of the bars from the scroller's edges (top, left, bottom,
  // right), before the view scale.
  fw::VRect barInset{0, 0, 0, 0};

  void UpdateScrollBars(bool redraw) override;
  void ChangeScrollLimits(const fw::VPoint& limits, bool redraw) override;
  fw::VPoint ScrollStep(const fw::VPoint& where) override;
  void DoPostCreate() override;
};

class TScroller12 : public fw::TScroller {
  ORB_FW_DECLARE_CLASS(TScroller12)
 public:
  TScroller12() = default;
  TScroller12(const TScroller12& other) : fw::TScroller(other) {}

  fw::VRect barInset{0, 0, 0, 0};

  void DoPostCreate() override;
  void UpdateScrollBars(bool redraw) override;
};

// The frame of the bar along axis a (0 vertical, 1 horizontal) of a scroller
// at `location` with `size`, inset top-left `it` and bottom-right `ib`, and
// the bar's thickness.
fw::VRect ScrollBarFrame(const fw::VPoint& location, const fw::VPoint& size, const fw::VPoint& it,
                         const fw::VPoint& ib, int axis, fw::VCoordinate thickness);
// The auto-scroll distance along one axis: 0 without a unit; else the
// distance rounded to whole units, at least one unit and at most `limit`.
fw::VCoordinate AutoScrollDistance(fw::VCoordinate distance, fw::VCoordinate unit,
                                   fw::VCoordinate limit);

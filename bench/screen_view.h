// The benchmarks' drawing view: a view of a full-HD screen with no window,
// scroller or focus behind it, and an escape key that is never pressed.
#pragma once

#include "core/layout.h"

namespace bench {

inline constexpr int kScreenWidth = 1920;
inline constexpr int kScreenHeight = 1080;

class ScreenView : public TLayOutView {
 public:
  tb::Point ViewSize() const override { return {kScreenHeight, kScreenWidth}; }
  Coord3 ReferencePoint() const override { return {}; }
  void SetReferencePoint(const Coord3&) override {}
  tb::Point PortOrigin() const override { return {0, 0}; }
  bool HasSuperView() const override { return false; }
  tb::Point SuperViewSize() const override { return {kScreenHeight, kScreenWidth}; }
  bool IsShownOnScreen() const override { return true; }
  void ApplySizeRules() override {}
  tb::Point ScrollTranslation() const override { return {0, 0}; }
  tb::Rect ViewBoundsInWindow() const override { return {0, 0, kScreenHeight, kScreenWidth}; }
  void FocusView() override {}
  void RestoreFocus() override {}
  bool HasScroller() const override { return false; }
  tb::Point ScrollerSize() const override { return {0, 0}; }
  void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
  void SetVerticalScroll(std::int32_t, bool) override {}
  void SetHorizontalScroll(std::int32_t, bool) override {}
  void InvalidateVisible() override {}
};

inline bool NoEscape() { return false; }

}  // namespace bench

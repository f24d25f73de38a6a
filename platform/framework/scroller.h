// TScroller: a view whose subviews are shifted by its translation, so that a
// large view shows through it one part at a time. The translation runs from
// 0 to the maximum translation (32-bit, per direction), in steps of the
// scroll unit. Scroll bars bound to it show and set the translation; their
// native range is 16-bit, so large ranges are shown scaled and the ends map
// exactly to 0 and the maximum.
//
// TScrollBar: a scroll bar control with 32-bit minimum, maximum and value;
// arrows step by the unit, the track by a page, the thumb drags.
#pragma once

#include "platform/framework/control.h"

namespace fw {

class TScrollBar;

class TScroller : public TView {
  ORB_FW_DECLARE_CLASS(TScroller)
 public:
  TScroller() = default;
  TScroller(const TScroller& other) : TView(other) {}
  ~TScroller() override;

  VPoint GetTranslation() const override { return translation_; }
  VPoint GetMaxTranslation() const { return maxTranslation_; }
  VPoint GetScrollUnit() const { return scrollUnit_; }
  // The scroll limits last given to ChangeScrollLimits (the content's size).
  VPoint GetScrollLimits() const { return scrollLimits_; }
  void SetScrollUnit(const VPoint& unit) { scrollUnit_ = unit; }
  // The translation limits (negative values count as 0); the translation
  // and the bars follow.
  void SetScrollLimits(const VPoint& maxTranslation, bool redraw);
  // The limits for a content of `contentSize`: what does not fit.
  virtual void ChangeScrollLimits(const VPoint& contentSize, bool redraw);
  // Places the scroll bars after the scroller's frame changed; the base
  // leaves them where the template put them.
  virtual void UpdateScrollBars(bool redraw) { (void)redraw; }
  // The distance AutoScroll moves for a drag at `where` (this view's
  // coordinates); the base steps by the unit towards the mouse.
  virtual VPoint ScrollStep(const VPoint& where);
  // Scrolls by `delta`, pinned to the limits. Answers whether it moved.
  bool ScrollBy(const VPoint& delta, bool redraw);
  bool ScrollTo(const VPoint& translation, bool redraw);
  // Scrolls the least so that `area` (in the scrolled contents' coordinates,
  // i.e. this view's plus the translation) is visible, as much as fits.
  bool RevealRect(const VRect& area, bool redraw);
  bool ScrollToPosition(const VRect& area, bool redraw) { return RevealRect(area, redraw); }
  // While a drag is outside the extent: one step towards `where` (this view's
  // coordinates). Answers whether it scrolled.
  virtual bool AutoScroll(const VPoint& where);
  // The step of AutoScroll per direction: the unit, at least 1.
  VPoint GetAutoScrollStep() const;

  // Binds (null: unbinds) the vertical and horizontal bars.
  void AttachScrollBar(TScrollBar* bar, int dir);
  void DetachScrollBar(int dir) { AttachScrollBar(nullptr, dir); }
  TScrollBar* GetScrollBar(int dir) const { return bars_[dir]; }
  // The bars' values and pages after the translation or the limits changed.
  void SynchScrollBars(bool redraw);

  void Resize(const VPoint& size, bool invalidate) override;
  // Fields: i32 vertical, horizontal maximum translation; i16 vertical,
  // horizontal scroll unit; u32 identifiers of the vertical and horizontal
  // bars (four blanks: none), bound after creation.
  void ReadFields(TemplateReader& reader) override;
  void DoPostCreate() override;

 protected:
  // Called after the translation changed.
  virtual void DoScroll(const VPoint& delta, bool redraw);

 private:
  friend class TScrollBar;
  VPoint translation_;
  VPoint maxTranslation_;
  VPoint scrollUnit_{16, 16};
  VPoint scrollLimits_;
  TScrollBar* bars_[2] = {nullptr, nullptr};
  IDType barIds_[2] = {kNoIdentifier, kNoIdentifier};
};

// The nearest scroller that `view` lies in (itself included), or null.
TScroller* FindScrollerOf(TView* view);

// Parts of a scroll bar.
enum class ScrollBarPart : std::int16_t {
  kNone = 0,
  kUpArrow = 20,
  kDownArrow = 21,
  kPageUp = 22,
  kPageDown = 23,
  kThumb = 129
};

class TScrollBar : public TControl {
  ORB_FW_DECLARE_CLASS(TScrollBar)
 public:
  TScrollBar() = default;
  TScrollBar(const TScrollBar& other) : TControl(other) {}
  ~TScrollBar() override;

  bool IsVertical() const { return GetSize().v >= GetSize().h; }
  int Direction() const { return IsVertical() ? vSel : hSel; }
  std::int32_t GetMinimum() const { return min_; }
  std::int32_t GetMaximum() const { return max_; }
  std::int32_t GetValue() const override { return value_; }
  void SetValue(std::int32_t value, bool redraw) override;
  void SetLimits(std::int32_t minimum, std::int32_t maximum, bool redraw);
  void SetSteps(std::int32_t unit, std::int32_t page) {
    unit_ = unit;
    page_ = page;
  }
  TScroller* GetScroller() const { return scroller_; }

  // The native (16-bit) range the bar shows: its maximum, and the value
  // scaled into it. The ends stay exact.
  std::int16_t NativeMaximum() const;
  std::int16_t NativeValue() const;
  // The right shift that brings the bar's range into 16 bits.
  int NativeShift() const;
  bool HasNativeControl() const override { return true; }
  std::int32_t ValueFromNative(std::int32_t native) const;

  ScrollBarPart PartAt(const VPoint& where) const;
  VRect ThumbRect() const;
  bool DoMouseCommand(const VPoint& where, const tb::EventRecord& event) override;
  void Draw(const VRect& area) override;
  // Fields: i32 minimum, maximum, value.
  void ReadFields(TemplateReader& reader) override;

 protected:
  // The value changed by the user: the scroller follows, then the event.
  virtual void ValueChangedByUser(const tb::EventRecord& event);

 private:
  void DrawScrollBar(const tb::Rect& r, std::int16_t depth);
  friend class TScroller;
  VCoordinate ArrowLength() const;
  std::int32_t min_ = 0;
  std::int32_t max_ = 0;
  std::int32_t value_ = 0;
  std::int32_t unit_ = 16;
  std::int32_t page_ = 0;
  TScroller* scroller_ = nullptr;
};

// The scroll bar class the program names for bars bound to scrollers.
class TScrollerScrollBar : public TScrollBar {
  ORB_FW_DECLARE_CLASS(TScrollerScrollBar)
};

}  // namespace fw

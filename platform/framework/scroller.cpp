/*
 * Keeps a view's translation, its limits and up to two scroll bars in agreement. Scrolling by call
 * pins the wanted translation to the limits, stores it, calls DoScroll and then hands the result
 * to the bars in SynchScrollBars. Scrolling by mouse runs the other way: DoMouseCommand changes
 * the bar's own value, and ValueChangedByUser passes it to ScrollTo before it sends the event.
 * SetValue on a bar does not call the scroller, so the two directions do not loop. Scroller and
 * bar point at each other with plain pointers, which both destructors take part in clearing.
 */
#include "platform/framework/scroller.h"

#include "platform/win32/windows_api.h"

#include <algorithm>

#include "platform/events/events.h"
#include "platform/framework/control_look.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/theme.h"

namespace fw {

namespace theme = tb::theme;

ORB_FW_DEFINE_CLASS(TScroller, TView)
ORB_FW_DEFINE_CLASS(TScrollBar, TControl)
ORB_FW_DEFINE_CLASS(TScrollerScrollBar, TScrollBar)

namespace {

VCoordinate Clamp(VCoordinate v, VCoordinate lo, VCoordinate hi) {
  // The lower bound is applied last and so wins if hi lies below lo, a case that std::clamp leaves
  // undefined.
  return std::max(lo, std::min(v, hi));
}

}  // namespace

TScroller* FindScrollerOf(TView* view) {
  for (; view; view = view->GetSuperView()) {
    if (auto* scroller = dynamic_cast<TScroller*>(view)) return scroller;
  }
  return nullptr;
}

// ---- TScroller ------------------------------------------------------------------------------

TScroller::~TScroller() {
  // A bar can outlive its scroller; without this its destructor and ValueChangedByUser would
  // follow a dead pointer.
  for (TScrollBar* bar : bars_) {
    if (bar) bar->scroller_ = nullptr;
  }
}

void TScroller::SetScrollLimits(const VPoint& maxTranslation, bool redraw) {
  maxTranslation_ = VPoint{std::max<VCoordinate>(0, maxTranslation.v),
                           std::max<VCoordinate>(0, maxTranslation.h)};
  const VPoint pinned{Clamp(translation_.v, 0, maxTranslation_.v),
                      Clamp(translation_.h, 0, maxTranslation_.h)};
  // Lower limits can leave the translation out of range: at 250 with a new maximum of 200 it
  // becomes 200, and DoScroll gets -50.
  if (!(pinned == translation_)) {
    const VPoint delta = pinned - translation_;
    translation_ = pinned;
    DoScroll(delta, redraw);
  }
  // Needed even when the translation stays, since the bars' range, page and dimming depend on the
  // limits.
  SynchScrollBars(redraw);
}

void TScroller::ChangeScrollLimits(const VPoint& contentSize, bool redraw) {
  scrollLimits_ = contentSize;
  // Taken in 64 bits so that the difference cannot overflow. Content of 1000 in a view of 300
  // leaves 700 to scroll; content that fits gives a negative number, which becomes 0.
  const std::int64_t v = std::int64_t{contentSize.v} - GetSize().v;
  const std::int64_t h = std::int64_t{contentSize.h} - GetSize().h;
  SetScrollLimits(VPoint{static_cast<VCoordinate>(std::clamp<std::int64_t>(v, 0, INT32_MAX)),
                         static_cast<VCoordinate>(std::clamp<std::int64_t>(h, 0, INT32_MAX))},
                  redraw);
  // Each native scroll bar with room to scroll gets its range, page and
  // position: the page is the scroller's size in the bar's native units.
  for (int dir : {vSel, hSel}) {
    TScrollBar* bar = bars_[dir];
    const VCoordinate maximum = dir == vSel ? maxTranslation_.v : maxTranslation_.h;
    if (!bar || maximum <= 0) continue;
    const VCoordinate size = dir == vSel ? GetSize().v : GetSize().h;
    const int page = size >> bar->NativeShift();
    w32::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = w32::SIF_RANGE | w32::SIF_PAGE | w32::SIF_POS;
    info.nMin = 0;
    // A native bar stops at nMax - nPage + 1, so the page is added to the range. With a maximum of
    // 700 and a page of 300, nMax is 999 and the last position is 700. NativeMaximum is current
    // here because SetScrollLimits has already updated the bar.
    info.nMax = bar->NativeMaximum() + page - 1;
    info.nPage = static_cast<w32::UINT>(page);
    info.nPos = bar->NativeValue();
    w32::SetScrollInfo(w32::NativeControlWindow(bar), w32::SB_CTL, &info, w32::TRUE);
  }
}

bool TScroller::ScrollTo(const VPoint& translation, bool redraw) {
  const VPoint target{Clamp(translation.v, 0, maxTranslation_.v),
                      Clamp(translation.h, 0, maxTranslation_.h)};
  if (target == translation_) return false;
  const VPoint delta = target - translation_;
  // Stored before the calls below, so that an overridden DoScroll already sees the new translation
  // and gets the difference as its delta.
  translation_ = target;
  ResetFocus();
  DoScroll(delta, redraw);
  SynchScrollBars(redraw);
  return true;
}

bool TScroller::ScrollBy(const VPoint& delta, bool redraw) {
  // The sum is made in 64 bits so that a huge delta cannot wrap round. The clamp below only makes
  // it fit the type; ScrollTo applies the real limits.
  const std::int64_t v = std::int64_t{translation_.v} + delta.v;
  const std::int64_t h = std::int64_t{translation_.h} + delta.h;
  return ScrollTo(VPoint{static_cast<VCoordinate>(std::clamp<std::int64_t>(v, 0, INT32_MAX)),
                         static_cast<VCoordinate>(std::clamp<std::int64_t>(h, 0, INT32_MAX))},
                  redraw);
}

bool TScroller::RevealRect(const VRect& area, bool redraw) {
  VPoint target = translation_;
  const VPoint size = GetSize();
  for (int dir = 0; dir < 2; ++dir) {
    const VCoordinate lo = dir == vSel ? area.top : area.left;
    const VCoordinate hi = dir == vSel ? area.bottom : area.right;
    // An area at least as large as the view, or one that starts before the visible part, is
    // aligned at its start. Otherwise its end is brought just into view: with a size of 100 and
    // translation 0, an area from 150 to 180 gives 80. An area already visible changes nothing.
    if (hi - lo >= size[dir] || lo < target[dir]) {
      target[dir] = lo;
    } else if (hi > target[dir] + size[dir]) {
      target[dir] = hi - size[dir];
    }
  }
  return ScrollTo(target, redraw);
}

VPoint TScroller::GetAutoScrollStep() const {
  // A scroll unit of 0 would leave a drag outside the view without movement, hence the minimum of
  // 1.
  return VPoint{std::max<VCoordinate>(1, scrollUnit_.v), std::max<VCoordinate>(1, scrollUnit_.h)};
}

VPoint TScroller::ScrollStep(const VPoint& where) {
  const VPoint step = GetAutoScrollStep();
  VPoint delta;
  // The far edge counts as outside: with a height of 100 and a step of 16, v = 99 gives 0 and v =
  // 100 gives 16. Both directions are tested separately, so a drag past a corner scrolls
  // diagonally.
  if (where.v < 0) delta.v = -step.v;
  if (where.v >= GetSize().v) delta.v = step.v;
  if (where.h < 0) delta.h = -step.h;
  if (where.h >= GetSize().h) delta.h = step.h;
  return delta;
}

bool TScroller::AutoScroll(const VPoint& where) {
  const VPoint delta = ScrollStep(where);
  if (delta == VPoint{}) return false;
  return ScrollBy(delta, true);
}

void TScroller::DoScroll(const VPoint&, bool redraw) {
  // The base has no use for the delta and redraws the whole view; an override can use it to move
  // what is already drawn.
  if (redraw) ForceRedraw();
}

void TScroller::AttachScrollBar(TScrollBar* bar, int dir) {
  // The old bar is released first, so that it no longer moves this scroller. Attaching the same
  // bar again also works, as its pointer is set anew below.
  if (bars_[dir]) bars_[dir]->scroller_ = nullptr;
  bars_[dir] = bar;
  if (bar) bar->scroller_ = this;
  SynchScrollBars(true);
}

void TScroller::SynchScrollBars(bool redraw) {
  for (int dir = 0; dir < 2; ++dir) {
    TScrollBar* bar = bars_[dir];
    if (!bar) continue;
    // A page is the view's size less one unit, so that a strip of the old contents stays visible:
    // 300 with a unit of 16 pages by 284. In a very small view it is still one unit.
    bar->SetSteps(scrollUnit_[dir],
                  std::max<VCoordinate>(scrollUnit_[dir], GetSize()[dir] - scrollUnit_[dir]));
    // The limits must come before the value, because SetValue clamps to them and would cut a new
    // value that lies above the old maximum.
    bar->SetLimits(0, maxTranslation_[dir], false);
    bar->SetValue(translation_[dir], redraw);
    bar->DimState(maxTranslation_[dir] == 0, redraw);
  }
}

void TScroller::Resize(const VPoint& size, bool invalidate) {
  // Read before the base call changes it. A view that grows from 300 to 350 lowers a maximum of
  // 700 to 650.
  const VPoint old = GetSize();
  TView::Resize(size, invalidate);
  // The same content: the limits grow or shrink by what the size changed.
  SetScrollLimits(maxTranslation_ - (GetSize() - old), invalidate);
  UpdateScrollBars(invalidate);
}

void TScroller::ReadFields(TemplateReader& reader) {
  maxTranslation_.v = reader.I32();
  maxTranslation_.h = reader.I32();
  // The limits are stored here without going through SetScrollLimits, so negative values have to
  // be refused at this point.
  if (maxTranslation_.v < 0 || maxTranslation_.h < 0) reader.BadField("maximum translation");
  scrollUnit_.v = reader.I16();
  scrollUnit_.h = reader.I16();
  // Only the identifiers are kept for now; DoPostCreate turns them into bars.
  barIds_[vSel] = reader.U32();
  barIds_[hSel] = reader.U32();
}

void TScroller::DoPostCreate() {
  // The bars need not lie inside the scroller, so the search starts at the outermost view. An
  // identifier that finds no view, or a view that is not a scroll bar, leaves that direction
  // without one.
  TView* root = this;
  while (root->GetSuperView()) root = root->GetSuperView();
  for (int dir = 0; dir < 2; ++dir) {
    if (barIds_[dir] == kNoIdentifier || barIds_[dir] == 0) continue;
    if (auto* bar = dynamic_cast<TScrollBar*>(root->FindSubviewById(barIds_[dir])))
      AttachScrollBar(bar, dir);
  }
}

// ---- TScrollBar -----------------------------------------------------------------------------

TScrollBar::~TScrollBar() {
  w32::ForgetNativeControlWindow(this);
  // The slot is compared first so that a different bar bound there is left alone.
  if (scroller_ && scroller_->GetScrollBar(Direction()) == this)
    scroller_->bars_[Direction()] = nullptr;
}

void TScrollBar::SetValue(std::int32_t value, bool redraw) {
  // The inner max keeps the upper bound from falling below the lower one, as std::clamp requires.
  // An unchanged value returns before any redraw.
  value = std::clamp(value, min_, std::max(min_, max_));
  if (value == value_) return;
  value_ = value;
  if (redraw) ForceRedraw();
}

void TScrollBar::SetLimits(std::int32_t minimum, std::int32_t maximum, bool redraw) {
  // A maximum below the minimum is raised to it, giving an empty range. The value is pulled inside
  // without telling the scroller or sending an event.
  min_ = minimum;
  max_ = std::max(minimum, maximum);
  value_ = std::clamp(value_, min_, max_);
  if (redraw) ForceRedraw();
}

int TScrollBar::NativeShift() const {
  // The difference of two 32-bit values may need 33 bits. A range of 100000 is halved to 50000 and
  // then 25000, so the shift is 2.
  std::int64_t range = std::int64_t{max_} - min_;
  int shift = 0;
  while (range > 32767) {
    range >>= 1;
    ++shift;
  }
  return shift;
}

std::int16_t TScrollBar::NativeMaximum() const {
  const std::int64_t range = std::int64_t{max_} - min_;
  return static_cast<std::int16_t>(std::min<std::int64_t>(range, 32767));
}

std::int16_t TScrollBar::NativeValue() const {
  const std::int64_t range = std::int64_t{max_} - min_;
  // Small ranges map one to one. Larger ones are scaled and rounded down: 50000 in a range of 0 to
  // 100000 gives 16383, and the maximum gives exactly 32767.
  if (range <= 32767) return static_cast<std::int16_t>(value_ - min_);
  return static_cast<std::int16_t>((std::int64_t{value_} - min_) * 32767 / range);
}

std::int32_t TScrollBar::ValueFromNative(std::int32_t native) const {
  const std::int64_t range = std::int64_t{max_} - min_;
  const std::int64_t nmax = NativeMaximum();
  native = std::clamp<std::int32_t>(native, 0, static_cast<std::int32_t>(nmax));
  if (range <= 32767) return min_ + native;
  // Going back is exact only at the ends. In a range of 0 to 100000, native 16383 gives 49998, not
  // the 50000 it may have come from.
  if (native == nmax) return max_;
  return static_cast<std::int32_t>(min_ + native * range / nmax);
}

VCoordinate TScrollBar::ArrowLength() const {
  const VCoordinate across = IsVertical() ? GetSize().h : GetSize().v;
  const VCoordinate along = IsVertical() ? GetSize().v : GetSize().h;
  // Arrow boxes are square until the bar gets too short for two of them: 16 across and 20 long
  // gives 10 each.
  return std::min(across, along / 2);
}

VRect TScrollBar::ThumbRect() const {
  const int dir = Direction();
  const VCoordinate arrow = ArrowLength();
  const VCoordinate along = GetSize()[dir];
  const VCoordinate thumb = arrow;
  // The track is the distance the thumb's start can travel. A bar of 200 by 16 has 200 - 32 - 16 =
  // 152, so a value halfway puts the thumb at 16 + 76 = 92. With no room or no range the rectangle
  // is empty.
  const VCoordinate track = along - 2 * arrow - thumb;
  if (track <= 0 || max_ <= min_) return VRect{};
  const std::int64_t range = std::int64_t{max_} - min_;
  const VCoordinate at =
      arrow + static_cast<VCoordinate>((std::int64_t{value_} - min_) * track / range);
  return IsVertical() ? VRect{at, 0, at + thumb, GetSize().h}
                      : VRect{0, at, GetSize().v, at + thumb};
}

ScrollBarPart TScrollBar::PartAt(const VPoint& where) const {
  if (!GetExtent().Contains(where) || max_ <= min_) return ScrollBarPart::kNone;
  const int dir = Direction();
  const VCoordinate arrow = ArrowLength();
  const VCoordinate pos = where[dir];
  if (pos < arrow) return ScrollBarPart::kUpArrow;
  if (pos >= GetSize()[dir] - arrow) return ScrollBarPart::kDownArrow;
  const VRect thumb = ThumbRect();
  if (thumb.Contains(where)) return ScrollBarPart::kThumb;
  return pos < (dir == vSel ? thumb.top : thumb.left) ? ScrollBarPart::kPageUp
                                                      : ScrollBarPart::kPageDown;
}

void TScrollBar::ValueChangedByUser(const tb::EventRecord& event) {
  if (scroller_) {
    VPoint t = scroller_->GetTranslation();
    // Only this bar's direction is replaced, so the other one keeps its translation. The scroller
    // moves before the event is sent, and handlers therefore see the new position.
    t[Direction()] = value_;
    scroller_->ScrollTo(t, true);
  }
  DoEvent(GetEventNumber() ? GetEventNumber() : DefaultEventNumber(), &event);
}

bool TScrollBar::DoMouseCommand(const VPoint& where, const tb::EventRecord& event) {
  if (IsDimmed()) return false;
  const ScrollBarPart part = PartAt(where);
  // A dimmed bar answers false, but a click that hits no part answers true and changes nothing.
  if (part == ScrollBarPart::kNone) return true;
  const int dir = Direction();
  auto readMouse = [this] {
    // GetMouse answers in the local coordinates of the current port. A step may have drawn other
    // views, so the focus is set again before each reading.
    Focus();
    tb::Point pt;
    tb::GetMouse(&pt);
    return QDToViewPt(pt);
  };
  if (part == ScrollBarPart::kThumb) {
    // The distance from the thumb's start to the click is kept through the drag, so that the thumb
    // does not jump to the mouse.
    const VCoordinate grab = where[dir] - ThumbRect().TopLeft()[dir];
    const VCoordinate arrow = ArrowLength();
    // Two arrows and the thumb, which is as long as an arrow; this must match the track in
    // ThumbRect.
    const VCoordinate track = GetSize()[dir] - 3 * arrow;
    auto follow = [&](const VPoint& mouse) {
      // With an arrow of 16, a track of 152 and a grab of 4, a mouse at 96 gives 76, and a native
      // maximum of 100 then gives 50.
      const VCoordinate at = std::clamp<VCoordinate>(mouse[dir] - grab - arrow, 0, track);
      // The position along the track, as a native value: the ends are exact.
      const std::int32_t native = static_cast<std::int32_t>(std::int64_t{at} * NativeMaximum() /
                                                            std::max<VCoordinate>(1, track));
      const std::int32_t value = at == track ? max_ : ValueFromNative(native);
      if (value != value_) {
        SetValue(value, true);
        ValueChangedByUser(event);
      }
    };
    while (tb::StillDown()) follow(readMouse());
    tb::WaitMouseUp();
    // One more reading after the release, so that the thumb ends where the button was let go.
    follow(readMouse());
    return true;
  }
  auto step = [&] {
    std::int64_t delta = part == ScrollBarPart::kUpArrow     ? -std::int64_t{unit_}
                         : part == ScrollBarPart::kDownArrow ? std::int64_t{unit_}
                         : part == ScrollBarPart::kPageUp    ? -std::int64_t{page_}
                                                             : std::int64_t{page_};
    // The sum is made in 64 bits and pinned, so a step near an end goes only as far as the end. At
    // the end itself nothing changes and no event is sent.
    const std::int64_t next = std::clamp<std::int64_t>(value_ + delta, min_, max_);
    if (next != value_) {
      SetValue(static_cast<std::int32_t>(next), true);
      ValueChangedByUser(event);
    }
  };
  SetHilite(true, true);
  step();
  while (tb::StillDown()) {
    // Steps repeat only while the mouse is over the part first pressed. Paging therefore pauses
    // once the thumb arrives under the mouse, because PartAt then answers the thumb.
    if (PartAt(readMouse()) == part) step();
  }
  tb::WaitMouseUp();
  SetHilite(false, true);
  return true;
}

void TScrollBar::Draw(const VRect&) {
  const tb::Rect r = ViewToQDRect(GetExtent());
  look::DrawPerDevice(r, [&](std::int16_t depth) { DrawScrollBar(r, depth); });
}

void TScrollBar::DrawScrollBar(const tb::Rect& r, std::int16_t depth) {
  // Below the colour look's depth: a black frame, the track in the 50 %
  // gray pattern (white while dimmed), white arrow boxes and thumb in black
  // frames, black arrows (dimmed, thinned with the pattern).
  const bool colour = depth >= look::kColourLookDepth;
  if (colour) {
    look::Fill(r, theme::kLight);
  } else {
    look::EraseWhite(r);
    if (!IsDimmed()) {
      // The gray pattern is painted in the foreground colour, which has to be black here. Pen and
      // colour are saved first and put back afterwards for the drawing that follows.
      tb::PenState pen;
      tb::GetPenState(&pen);
      tb::RGBColor fore;
      tb::GetForeColor(&fore);
      const tb::RGBColor black{0, 0, 0};
      tb::RGBForeColor(&black);
      tb::PenNormal();
      tb::PenPat(&tb::kGrayPat);
      tb::PaintRect(&r);
      tb::SetPenState(&pen);
      tb::RGBForeColor(&fore);
    }
    look::FrameBlack(r);
  }
  const VCoordinate arrow = ArrowLength();
  const VRect first =
      IsVertical() ? VRect{0, 0, arrow, GetSize().h} : VRect{0, 0, GetSize().v, arrow};
  const VPoint shift =
      IsVertical() ? VPoint{GetSize().v - arrow, 0} : VPoint{0, GetSize().h - arrow};
  bool towardsEnd = false;
  for (const VRect& a : {first, first.Offset(shift)}) {
    const tb::Rect ar = ViewToQDRect(a);
    if (colour) {
      look::Fill(ar, theme::kFace);
      look::Bevel(ar, true);
    } else {
      look::EraseWhite(ar);
      look::FrameBlack(ar);
    }
    // A small triangle pointing up/left on the first arrow, down/right on the second.
    const tb::RGBColor ink =
        theme::ToRGB(colour && IsDimmed() ? theme::kGrayText : theme::kWindowText);
    tb::RGBForeColor(&ink);
    const int ch = (ar.left + ar.right) / 2, cv = (ar.top + ar.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
      // Row i is 2i + 1 pixels wide, from 1 to 7. The first arrow runs from offset -2 to 1 and the
      // second from 1 to -2, so the narrow row is at the outer end of both.
      const int d = towardsEnd ? 1 - i : i - 2;  // rows from the tip outwards
      if (IsVertical()) {
        tb::MoveTo(static_cast<std::int16_t>(ch - i), static_cast<std::int16_t>(cv + d));
        tb::LineTo(static_cast<std::int16_t>(ch + i), static_cast<std::int16_t>(cv + d));
      } else {
        tb::MoveTo(static_cast<std::int16_t>(ch + d), static_cast<std::int16_t>(cv - i));
        tb::LineTo(static_cast<std::int16_t>(ch + d), static_cast<std::int16_t>(cv + i));
      }
    }
    if (!colour && IsDimmed()) {
      tb::Rect inside = ar;
      // The inset keeps the black frame solid while the inside is thinned.
      tb::InsetRect(&inside, 1, 1);
      look::DimWithGrayPattern(inside);
    }
    towardsEnd = true;
  }
  if (!IsDimmed()) {
    const VRect thumb = ThumbRect();
    if (!thumb.IsEmpty()) {
      const tb::Rect tr = ViewToQDRect(thumb);
      if (colour) {
        look::Fill(tr, theme::kFace);
        look::Bevel(tr, true);
      } else {
        look::EraseWhite(tr);
        look::FrameBlack(tr);
      }
    }
  }
}

void TScrollBar::ReadFields(TemplateReader& reader) {
  TControl::ReadFields(reader);
  min_ = reader.I32();
  max_ = reader.I32();
  value_ = reader.I32();
  // The drawing and scaling code relies on minimum <= value <= maximum, so a template that breaks
  // this order is refused.
  if (max_ < min_ || value_ < min_ || value_ > max_) reader.BadField("scroll bar range");
}

}  // namespace fw

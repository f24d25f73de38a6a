// The window manager's state, the geometry of frames and the computation of
// what each window shows.
#include <algorithm>
#include <map>

#include "platform/failures/failures.h"
#include "platform/host/host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_notices.h"
#include "platform/windows/wm_internal.h"

namespace tb::wm {

Rgn::Rgn() : h_(NewRgn()) {
  if (!h_) Failure(kMemFullErr);
}
Rgn::Rgn(const Rect& r) : Rgn() { RectRgn(h_, &r); }
Rgn::~Rgn() { DisposeRgn(h_); }

State& S() {
  static State s;
  return s;
}

void RequireReady() {
  if (!S().ready) Failure(kParamErr, 0, "the window manager is not set up");
}

void CheckWindow(WindowPtr w) {
  if (!w || std::find(S().list.begin(), S().list.end(), w) == S().list.end()) {
    Failure(kParamErr, 0, "not a window");
  }
}

Rect ScreenRect() {
  Rect r = GetPortBounds(GetScreenPort());
  return r;
}

Rect LayerClipRect(const WindowRecord& w) {
  Rect screen = ScreenRect();
  switch (w.layer) {
    case WindowLayer::kDocument:
      return GetDesktopClientRect();
    case WindowLayer::kPopup:
      return screen;
    default:
      screen.top = std::min<std::int16_t>(screen.bottom, GetMBarHeight());
      return screen;
  }
}

Rect FrameInsets(const WindowRecord& w) {
  using namespace theme;
  Rect in{};  // top, left, bottom, right: widths of the frame on each side
  switch (w.layer) {
    case WindowLayer::kDocument:
      in = Rect{static_cast<std::int16_t>(kFrameWidth + kCaptionHeight), kFrameWidth, kFrameWidth,
                kFrameWidth};
      break;
    case WindowLayer::kFloating:
      // A plain box floats without a caption: a bar docked to the frame.
      if (w.procID == plainDBox) {
        in = Rect{kBorder, kBorder, kBorder, kBorder};
        break;
      }
      in = Rect{static_cast<std::int16_t>(kDialogFrameWidth + kSmallCaptionHeight),
                kDialogFrameWidth, kDialogFrameWidth, kDialogFrameWidth};
      break;
    case WindowLayer::kModal:
      in = Rect{kDialogFrameWidth, kDialogFrameWidth, kDialogFrameWidth, kDialogFrameWidth};
      if (w.procID == movableDBoxProc || w.goAwayFlag) in.top += kCaptionHeight;
      break;
    case WindowLayer::kPopup:
      in = Rect{kBorder, kBorder, kBorder, kBorder};
      break;
  }
  return in;
}

Rect StructureRect(const WindowRecord& w) {
  Rect in = FrameInsets(w);
  Rect c = w.contentRect;
  return Rect{static_cast<std::int16_t>(c.top - in.top),
              static_cast<std::int16_t>(c.left - in.left),
              static_cast<std::int16_t>(c.bottom + in.bottom),
              static_cast<std::int16_t>(c.right + in.right)};
}

CaptionParts GetCaptionParts(const WindowRecord& w) {
  using namespace theme;
  CaptionParts p{};
  Rect in = FrameInsets(w);
  Rect s = StructureRect(w);
  std::int16_t side = in.left;
  std::int16_t capH = static_cast<std::int16_t>(in.top - side);
  if (capH <= 0) return p;
  p.caption =
      Rect{static_cast<std::int16_t>(s.top + side), static_cast<std::int16_t>(s.left + side),
           static_cast<std::int16_t>(s.top + side + capH - 1),
           static_cast<std::int16_t>(s.right - side)};
  bool small = w.layer == WindowLayer::kFloating;
  std::int16_t bw = small ? kSmallButtonSize : kCaptionButtonWidth;
  std::int16_t bh = small ? kSmallButtonSize : kCaptionButtonHeight;
  std::int16_t top =
      static_cast<std::int16_t>(p.caption.top + (p.caption.bottom - p.caption.top - bh) / 2);
  std::int16_t right = static_cast<std::int16_t>(p.caption.right - 2);
  auto next = [&](std::int16_t gap) {
    Rect r{top, static_cast<std::int16_t>(right - bw), static_cast<std::int16_t>(top + bh), right};
    right = static_cast<std::int16_t>(right - bw - gap);
    return r;
  };
  if (w.goAwayFlag) p.close = next(2);
  if (w.spareFlag) p.zoom = next(0);
  if (w.hasMinimize) p.minimize = next(0);
  return p;
}

Rect GrowBoxRect(const WindowRecord& w) {
  if (!w.hasGrow || w.iconic) return Rect{};
  Rect c = w.contentRect;
  return Rect{static_cast<std::int16_t>(c.bottom - theme::kGrowBoxSize),
              static_cast<std::int16_t>(c.right - theme::kGrowBoxSize), c.bottom, c.right};
}

Point LocalOffset(const WindowRecord& w) {
  const PixMap* pm = DerefAs<PixMap>(w.port.portPixMap);
  return Point{pm ? pm->bounds.top : std::int16_t{0}, pm ? pm->bounds.left : std::int16_t{0}};
}

void OffsetToLocal(const WindowRecord& w, RgnHandle rgn) {
  Point o = LocalOffset(w);
  OffsetRgn(rgn, o.h, o.v);
}

void OffsetToGlobal(const WindowRecord& w, RgnHandle rgn) {
  Point o = LocalOffset(w);
  OffsetRgn(rgn, static_cast<std::int16_t>(-o.h), static_cast<std::int16_t>(-o.v));
}

void RecalcRegions() {
  State& s = S();
  Rgn covered;
  Rgn clip;
  Rgn tmp;
  for (WindowPtr w : s.list) {
    if (!w->visible) {
      SetEmptyRgn(w->strucRgn);
      SetEmptyRgn(w->contRgn);
      SetEmptyRgn(w->visStrucRgn);
      SetEmptyRgn(w->port.visRgn);
      continue;
    }
    Rect sr = StructureRect(*w);
    RectRgn(w->strucRgn, &sr);
    RectRgn(w->contRgn, &w->contentRect);
    Rect lc = LayerClipRect(*w);
    RectRgn(clip, &lc);
    SectRgn(w->strucRgn, clip, tmp);
    DiffRgn(tmp, covered, w->visStrucRgn);
    UnionRgn(covered, tmp, covered);
    // The port sees the uncovered content.
    SectRgn(w->visStrucRgn, w->contRgn, w->port.visRgn);
    OffsetToLocal(*w, w->port.visRgn);
  }
  Rect client = GetDesktopClientRect();
  RectRgn(clip, &client);
  DiffRgn(clip, covered, s.desktopVis);
}

void Relayout(const std::function<void()>& change, const std::set<WindowPtr>& whole) {
  State& s = S();
  std::map<WindowPtr, RgnHandle> before;
  for (WindowPtr w : s.list) {
    RgnHandle r = NewRgn();
    CopyRgn(w->visStrucRgn, r);
    before[w] = r;
  }
  Rgn deskBefore;
  CopyRgn(s.desktopVis, deskBefore);
  struct Cleanup {
    std::map<WindowPtr, RgnHandle>& m;
    ~Cleanup() {
      for (auto& [w, r] : m) DisposeRgn(r);
    }
  } cleanup{before};

  change();
  RecalcRegions();

  Rgn exposed;
  Rgn content;
  for (auto it = s.list.rbegin(); it != s.list.rend(); ++it) {
    WindowPtr w = *it;
    if (!w->visible) continue;
    auto old = before.find(w);
    if (whole.count(w) || old == before.end()) {
      CopyRgn(w->visStrucRgn, exposed);
    } else {
      DiffRgn(w->visStrucRgn, old->second, exposed);
    }
    if (EmptyRgn(exposed)) continue;
    DrawFrame(*w, exposed);
    // Uncovered content is erased and waits for the program's drawing.
    SectRgn(exposed, w->contRgn, content);
    if (!EmptyRgn(content)) {
      UnionRgn(w->updateRgn, content, w->updateRgn);
      Rgn local;
      CopyRgn(content, local);
      OffsetToLocal(*w, local);
      ScopedPort sp(&w->port);
      Rgn saveClip;
      GetClip(saveClip);
      Rect big{-32767, -32767, 32767, 32767};
      ClipRect(&big);
      EraseRgn(local);
      SetClip(saveClip);
    }
  }
  Rgn deskExposed;
  DiffRgn(s.desktopVis, deskBefore, deskExposed);
  if (!EmptyRgn(deskExposed)) PaintDesktop(deskExposed);
  // The hint strip is small: drawn again wherever it is not covered.
  PaintHintBar();
}

void UpdateActivation() {
  State& s = S();
  WindowPtr target = FrontNonFloatingWindow();
  std::set<WindowPtr> redraw;
  WindowPtr deactivated = nullptr;
  WindowPtr activated = nullptr;
  if (target != s.activeWindow) {
    if (s.activeWindow && std::find(s.list.begin(), s.list.end(), s.activeWindow) != s.list.end()) {
      deactivated = s.activeWindow;
      s.activates.emplace_back(s.activeWindow->id, false);
      if (s.activeWindow->hilited) {
        s.activeWindow->hilited = false;
        redraw.insert(s.activeWindow);
      }
    }
    if (target) {
      activated = target;
      s.activates.emplace_back(target->id, true);
      if (!target->hilited) {
        target->hilited = true;
        redraw.insert(target);
      }
    }
    s.activeWindow = target;
  }
  for (WindowPtr w : s.list) {
    if (w->layer != WindowLayer::kFloating) continue;
    bool on = s.floatingEnabled;
    if (w->hilited != on) {
      w->hilited = on;
      redraw.insert(w);
    }
  }
  for (WindowPtr w : redraw) {
    if (w->visible) DrawFrame(*w, w->visStrucRgn);
  }
  // The Windows-call layer's windows hear of it after the frames are drawn.
  if (deactivated) NoteWindow(deactivated, WindowNotice::kDeactivated);
  if (activated && activated == s.activeWindow) NoteWindow(activated, WindowNotice::kActivated);
}

}  // namespace tb::wm

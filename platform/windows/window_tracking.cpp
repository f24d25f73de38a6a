// Hit testing and the mouse trackers for moving, sizing and the caption
// buttons.
#include <algorithm>

#include "platform/failures/failures.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_notices.h"
#include "platform/windows/wm_internal.h"

namespace tb {

using wm::S;

namespace {
// Maps a screen point to a window part and runs the mouse loops that follow a press. Hit testing
// relies on the front-to-back window list and each window's uncovered region. A press on a frame
// edge is reported as the same part as the grow box, so GrowWindow runs the edge test again from
// its start point; that point must be the original press. The trackers block until the button is
// up and draw XOR outlines straight on the screen. Sums are made in int and clamped to 16 bits
// here.
std::int16_t I16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32767, 32767)); }

// Shared by the edge test and the grow-box test, so both refuse modal, pop-up, zoomed and
// minimised windows even when hasGrow is set.
bool Resizable(const WindowRecord& w) {
  return w.hasGrow && !w.iconic && !w.zoomed &&
         (w.layer == WindowLayer::kDocument || w.layer == WindowLayer::kFloating);
}

}  // namespace

WindowEdge FindWindowEdge(WindowPtr w, Point pt) {
  if (!w || !Resizable(*w)) return WindowEdge::kNone;
  Rect s = wm::StructureRect(*w);
  if (!PtInRect(pt, &s)) return WindowEdge::kNone;
  const int grip = 12;  // corners reach this far along the edges
  // The left inset is the edge thickness on all four sides. With an inset of 4 and a structure
  // starting at 100,100, a press at h 102, v 109 is on the left edge and within 12 of the top,
  // giving kTopLeft; at v 115 it is kLeft.
  int side = wm::FrameInsets(*w).left;
  bool left = pt.h < s.left + side, right = pt.h >= s.right - side;
  bool top = pt.v < s.top + side, bottom = pt.v >= s.bottom - side;
  // Must come before the final return, which takes whatever is left as the bottom edge.
  if (!left && !right && !top && !bottom) return WindowEdge::kNone;
  bool nearLeft = pt.h < s.left + grip, nearRight = pt.h >= s.right - grip;
  bool nearTop = pt.v < s.top + grip, nearBottom = pt.v >= s.bottom - grip;
  if ((top && nearLeft) || (left && nearTop)) return WindowEdge::kTopLeft;
  if ((top && nearRight) || (right && nearTop)) return WindowEdge::kTopRight;
  if ((bottom && nearLeft) || (left && nearBottom)) return WindowEdge::kBottomLeft;
  if ((bottom && nearRight) || (right && nearBottom)) return WindowEdge::kBottomRight;
  if (left) return WindowEdge::kLeft;
  if (right) return WindowEdge::kRight;
  if (top) return WindowEdge::kTop;
  return WindowEdge::kBottom;
}

std::int16_t FindWindow(Point pt, WindowPtr* which) {
  if (which) *which = nullptr;
  if (!S().ready) return inDesk;
  // Pop-ups lie over the menu strip; everything else under it.
  for (WindowPtr w : S().list) {
    if (!w->visible || w->layer != WindowLayer::kPopup) continue;
    if (PtInRgn(pt, w->visStrucRgn)) {
      if (which) *which = w;
      return PtInRgn(pt, w->contRgn) ? inContent : inDrag;
    }
  }
  Rect mb = GetMBarRect();
  if (PtInRect(pt, &mb)) return inMenuBar;
  for (WindowPtr w : S().list) {
    if (!w->visible || !PtInRgn(pt, w->visStrucRgn)) continue;
    if (which) *which = w;
    if (PtInRgn(pt, w->contRgn)) {
      Rect grow = wm::GrowBoxRect(*w);
      if (Resizable(*w) && PtInRect(pt, &grow)) return inGrow;
      return inContent;
    }
    // Caption boxes are tested before the edges, so a box that overlaps the edge band still gets
    // its press.
    wm::CaptionParts parts = wm::GetCaptionParts(*w);
    if (PtInRect(pt, &parts.close)) return inGoAway;
    if (PtInRect(pt, &parts.zoom)) return w->zoomed ? inZoomIn : inZoomOut;
    if (PtInRect(pt, &parts.minimize)) return inCollapseBox;
    if (FindWindowEdge(w, pt) != WindowEdge::kNone) return inGrow;
    return inDrag;
  }
  return inDesk;
}

void DragWindow(WindowPtr w, Point start, const Rect* boundsRect) {
  wm::CheckWindow(w);
  // With the command key held, the window is dragged without being selected.
  if (!(GetCurrentModifiers() & cmdKey)) SelectWindow(w);
  NoteWindow(w, WindowNotice::kEnterSizeMove);
  Rect limit = boundsRect ? *boundsRect : wm::LayerClipRect(*w);
  Rect outline = wm::StructureRect(*w);
  Point last = start;
  bool drawn = false;
  auto clampPt = [&](Point p) {
    // The right and bottom limits are exclusive: a right of 640 lets the pointer reach 639. The
    // limit must hold at least one pixel, as clamp needs ordered bounds.
    p.h = std::clamp(p.h, limit.left, I16(limit.right - 1));
    p.v = std::clamp(p.v, limit.top, I16(limit.bottom - 1));
    return p;
  };
  while (WaitMouseUp()) {
    Point p = clampPt(GetGlobalMouse());
    if (p == last) continue;
    // Drawing the XOR outline a second time removes it, so this must happen before the rectangle
    // is shifted.
    if (drawn) wm::XorOutline(outline);
    OffsetRect(&outline, I16(p.h - last.h), I16(p.v - last.v));
    wm::XorOutline(outline);
    drawn = true;
    last = p;
    PresentScreen();
  }
  if (drawn) wm::XorOutline(outline);
  // The pointer is read again because it may have moved since the last outline. The move is
  // measured from the press: from h 200 to 230, a content left of 100 becomes 130.
  Point end = clampPt(GetGlobalMouse());
  int dh = end.h - start.h, dv = end.v - start.v;
  if (dh != 0 || dv != 0) {
    MoveWindow(w, I16(w->contentRect.left + dh), I16(w->contentRect.top + dv), false);
  }
  NoteWindow(w, WindowNotice::kExitSizeMove);
}

// Only a left or top edge drag changes the window here, by moving it; the new size is just
// returned, and the caller has to apply it.
std::int32_t GrowWindow(WindowPtr w, Point start, const Rect* sizeRect) {
  wm::CheckWindow(w);
  WindowEdge edge = FindWindowEdge(w, start);
  if (edge == WindowEdge::kNone) edge = WindowEdge::kBottomRight;  // the grow box
  bool moveLeft =
      edge == WindowEdge::kLeft || edge == WindowEdge::kTopLeft || edge == WindowEdge::kBottomLeft;
  bool moveTop =
      edge == WindowEdge::kTop || edge == WindowEdge::kTopLeft || edge == WindowEdge::kTopRight;
  bool growsH = edge != WindowEdge::kTop && edge != WindowEdge::kBottom;
  bool growsV = edge != WindowEdge::kLeft && edge != WindowEdge::kRight;
  Rect d = GetDesktopClientRect();
  int minW = w->minWidth, minH = w->minHeight;
  int maxW = w->maxWidth > 0 ? w->maxWidth : d.right - d.left;
  int maxH = w->maxHeight > 0 ? w->maxHeight : d.bottom - d.top;
  if (sizeRect) {
    minW = sizeRect->left > 0 ? sizeRect->left : minW;
    minH = sizeRect->top > 0 ? sizeRect->top : minH;
    maxW = sizeRect->right > 0 ? std::min<int>(sizeRect->right, 32767) : maxW;
    maxH = sizeRect->bottom > 0 ? std::min<int>(sizeRect->bottom, 32767) : maxH;
  }
  // The sizing loop: the Windows-call layer may narrow the limits.
  NoteWindow(w, WindowNotice::kEnterSizeMove);
  WindowNoticeData limits;
  // Rect takes top, left, bottom, right, so heights come before widths. A limit the hook leaves at
  // zero or below keeps the earlier value.
  limits.limits = Rect{I16(minH), I16(minW), I16(maxH), I16(maxW)};
  NoteWindow(w, WindowNotice::kSizeLimits, &limits);
  minW = limits.limits.left > 0 ? limits.limits.left : minW;
  minH = limits.limits.top > 0 ? limits.limits.top : minH;
  maxW = limits.limits.right > 0 ? limits.limits.right : maxW;
  maxH = limits.limits.bottom > 0 ? limits.limits.bottom : maxH;
  const Rect c0 = w->contentRect;
  auto sized = [&](Point p) {
    int dh = growsH ? p.h - start.h : 0, dv = growsV ? p.v - start.v : 0;
    int width = (c0.right - c0.left) + (moveLeft ? -dh : dh);
    int height = (c0.bottom - c0.top) + (moveTop ? -dv : dv);
    // Clamp needs ordered bounds, so a maximum below the minimum wins: minimum 300 with maximum
    // 200 gives 200.
    width = std::clamp(width, std::min(minW, maxW), std::max(maxW, 1));
    height = std::clamp(height, std::min(minH, maxH), std::max(maxH, 1));
    Rect c = c0;
    // The opposite edge stays fixed even when the size is clamped. For content from 100 to 400
    // with minimum 64, dragging the left edge right by 280 gives width 64 and left 336.
    if (moveLeft)
      c.left = I16(c0.right - width);
    else
      c.right = I16(c0.left + width);
    if (moveTop)
      c.top = I16(c0.bottom - height);
    else
      c.bottom = I16(c0.top + height);
    return c;
  };
  auto frameOf = [&](const Rect& c) {
    Rect in = wm::FrameInsets(*w);
    return Rect{I16(c.top - in.top), I16(c.left - in.left), I16(c.bottom + in.bottom),
                I16(c.right + in.right)};
  };
  Rect outline = frameOf(c0);
  bool drawn = false;
  while (WaitMouseUp()) {
    Rect next = frameOf(sized(GetGlobalMouse()));
    if (drawn && EqualRect(&next, &outline)) continue;
    if (drawn) wm::XorOutline(outline);
    outline = next;
    wm::XorOutline(outline);
    drawn = true;
    PresentScreen();
  }
  if (drawn) wm::XorOutline(outline);
  Rect c = sized(GetGlobalMouse());
  // The exit notice is sent on this path too, so each enter notice has its match.
  if (EqualRect(&c, &c0)) {
    NoteWindow(w, WindowNotice::kExitSizeMove);
    return 0;
  }
  if (moveLeft || moveTop) MoveWindow(w, c.left, c.top, false);
  NoteWindow(w, WindowNotice::kExitSizeMove);
  // A content 300 wide and 200 high gives (200 << 16) | 300 = 13107500.
  return (static_cast<std::int32_t>(c.bottom - c.top) << 16) | (c.right - c.left);
}

namespace {

// Only the release point counts: the pointer may leave the box and come back.
bool TrackRect(const Rect& r) {
  while (WaitMouseUp()) {
  }
  return PtInRect(GetGlobalMouse(), &r);
}

}  // namespace

bool TrackGoAway(WindowPtr w, Point) {
  wm::CheckWindow(w);
  return TrackRect(wm::GetCaptionParts(*w).close);
}

bool TrackBox(WindowPtr w, Point, std::int16_t part) {
  wm::CheckWindow(w);
  wm::CaptionParts parts = wm::GetCaptionParts(*w);
  // Any part other than inCollapseBox tracks the zoom box.
  return TrackRect(part == inCollapseBox ? parts.minimize : parts.zoom);
}

}  // namespace tb

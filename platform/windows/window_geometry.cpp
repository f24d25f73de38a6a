// Moving, sizing, zooming and minimising windows; the frame's layout.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_notices.h"
#include "platform/windows/wm_internal.h"

namespace tb {

using wm::S;

namespace {

std::int16_t I16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32767, 32767)); }

// Clamps a content size to the window's limits (0 = the desktop's size).
void ClampSize(const WindowRecord& w, int* width, int* height) {
  Rect d = GetDesktopClientRect();
  int maxW = w.maxWidth > 0 ? w.maxWidth : d.right - d.left;
  int maxH = w.maxHeight > 0 ? w.maxHeight : d.bottom - d.top;
  *width = std::clamp(*width, std::min<int>(w.minWidth, maxW), std::max<int>(maxW, 1));
  *height = std::clamp(*height, std::min<int>(w.minHeight, maxH), std::max<int>(maxH, 1));
}

// Puts the content at `r` (global) and keeps the port in step.
void PlaceContent(WindowRecord& w, const Rect& r) {
  Point before{w.contentRect.top, w.contentRect.left};
  w.contentRect = r;
  ScopedPort sp(&w.port);
  PortSize(I16(r.right - r.left), I16(r.bottom - r.top));
  MovePortTo(r.left, r.top);
  OffsetRgn(w.updateRgn, I16(r.left - before.h), I16(r.top - before.v));
}

// Tells the Windows-call layer how the content changed from `before`.
void NoteGeometry(WindowPtr w, const Rect& before) {
  const Rect& now = w->contentRect;
  if (now.left != before.left || now.top != before.top) NoteWindow(w, WindowNotice::kMoved);
  if (now.right - now.left != before.right - before.left ||
      now.bottom - now.top != before.bottom - before.top)
    NoteWindow(w, WindowNotice::kSized);
}

}  // namespace

void MoveWindow(WindowPtr w, std::int16_t h, std::int16_t v, bool front) {
  wm::CheckWindow(w);
  Rect r = w->contentRect;
  OffsetRect(&r, I16(h - r.left), I16(v - r.top));
  if (!EqualRect(&r, &w->contentRect)) {
    const Rect before = w->contentRect;
    wm::Relayout([&] { PlaceContent(*w, r); }, {w});
    NoteGeometry(w, before);
  }
  if (front) SelectWindow(w);
}

void SizeWindow(WindowPtr w, std::int16_t width, std::int16_t height, bool update) {
  wm::CheckWindow(w);
  int cw = width, ch = height;
  ClampSize(*w, &cw, &ch);
  Rect r = w->contentRect;
  r.right = I16(r.left + cw);
  r.bottom = I16(r.top + ch);
  if (EqualRect(&r, &w->contentRect)) return;
  Rect old = w->contentRect;
  wm::Relayout([&] { PlaceContent(*w, r); }, {w});
  if (!update) {
    // Only what the window gained waits for drawing.
    wm::Rgn kept(old);
    SectRgn(kept, w->contRgn, kept);
    DiffRgn(w->updateRgn, kept, w->updateRgn);
  }
  NoteGeometry(w, old);
}

Rect GetWindowContentRect(WindowPtr w) {
  wm::CheckWindow(w);
  return w->contentRect;
}

Rect GetWindowStructureRect(WindowPtr w) {
  wm::CheckWindow(w);
  return wm::StructureRect(*w);
}

void GetWindowFrameInsets(WindowPtr w, Rect* insets) {
  wm::CheckWindow(w);
  *insets = wm::FrameInsets(*w);
}

void SetWindowSizeLimits(WindowPtr w, std::int16_t minWidth, std::int16_t minHeight,
                         std::int16_t maxWidth, std::int16_t maxHeight) {
  wm::CheckWindow(w);
  w->minWidth = std::max<std::int16_t>(minWidth, 1);
  w->minHeight = std::max<std::int16_t>(minHeight, 1);
  w->maxWidth = std::max<std::int16_t>(maxWidth, 0);
  w->maxHeight = std::max<std::int16_t>(maxHeight, 0);
}

namespace {

// The content of a maximised window: its frame fills the client area.
Rect ZoomedContent(const WindowRecord& w) {
  Rect d = GetDesktopClientRect();
  Rect in = wm::FrameInsets(w);
  Rect target{I16(d.top + in.top), I16(d.left + in.left), I16(d.bottom - in.bottom),
              I16(d.right - in.right)};
  int cw = target.right - target.left, ch = target.bottom - target.top;
  ClampSize(w, &cw, &ch);
  target.right = I16(target.left + cw);
  target.bottom = I16(target.top + ch);
  return target;
}

}  // namespace

void ZoomWindow(WindowPtr w, std::int16_t part, bool front) {
  wm::CheckWindow(w);
  Rect target;
  if (part == inZoomOut) {
    if (!w->zoomed) w->state.userState = w->contentRect;
    target = ZoomedContent(*w);
    w->state.stdState = target;
  } else if (part == inZoomIn) {
    target = w->state.userState;
  } else {
    return;
  }
  const Rect before = w->contentRect;
  wm::Relayout(
      [&] {
        w->zoomed = part == inZoomOut;
        PlaceContent(*w, target);
      },
      {w});
  NoteGeometry(w, before);
  if (front) SelectWindow(w);
}

bool IsWindowZoomed(WindowPtr w) { return w && w->zoomed; }

namespace wm {

void RefitZoomedWindows() {
  // A copy: the notices may make the program change the list.
  const std::vector<WindowPtr> windows = S().list;
  for (WindowPtr w : windows) {
    if (!IsOurWindow(w) || !w->zoomed || w->iconic) continue;
    const Rect target = ZoomedContent(*w);
    if (EqualRect(&target, &w->contentRect)) continue;
    const Rect before = w->contentRect;
    w->state.stdState = target;
    Relayout([&] { PlaceContent(*w, target); }, {w});
    NoteGeometry(w, before);
  }
}

}  // namespace wm

void CollapseWindow(WindowPtr w, bool collapse) {
  wm::CheckWindow(w);
  if (w->iconic == collapse) return;
  Rect target;
  if (collapse) {
    w->restoreRect = w->contentRect;
    // A caption strip at the bottom of the client area, after the other icons.
    Rect d = GetDesktopClientRect();
    Rect in = wm::FrameInsets(*w);
    int slot = 0;
    for (WindowPtr o : S().list) slot += (o != w && o->iconic) ? 1 : 0;
    int left = d.left + slot * theme::kIconicWidth + in.left;
    int top = d.bottom - in.bottom;
    target =
        Rect{I16(top), I16(left), I16(top), I16(left + theme::kIconicWidth - in.left - in.right)};
  } else {
    target = w->restoreRect;
  }
  wm::Relayout(
      [&] {
        w->iconic = collapse;
        PlaceContent(*w, target);
      },
      {w});
  wm::UpdateActivation();
}

bool IsWindowCollapsed(WindowPtr w) { return w && w->iconic; }

Rect GetMBarRect() {
  Rect s = wm::ScreenRect();
  return Rect{s.top, s.left, std::min<std::int16_t>(s.bottom, theme::kMenuBarHeight), s.right};
}

std::int16_t GetMBarHeight() { return theme::kMenuBarHeight; }

void SetFrameMargins(std::int16_t top, std::int16_t bottom) {
  wm::State& s = S();
  if (top == s.topMargin && bottom == s.bottomMargin) return;
  wm::Relayout([&] {
    s.topMargin = std::max<std::int16_t>(top, 0);
    s.bottomMargin = std::max<std::int16_t>(bottom, 0);
  });
  wm::RefitZoomedWindows();
}

Rect GetDesktopClientRect() {
  Rect s = wm::ScreenRect();
  Rect r{I16(GetMBarHeight() + S().topMargin), s.left, I16(s.bottom - S().bottomMargin), s.right};
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

Rect GetHintBarRect() {
  const Rect s = wm::ScreenRect();
  const Rect client = GetDesktopClientRect();
  return S().bottomMargin > 0 ? Rect{client.bottom, s.left, s.bottom, s.right} : Rect{};
}

void SetHintBarPainter(std::function<void(const Rect&)> painter) {
  S().hintBarPainter = std::move(painter);
  if (S().ready) wm::PaintHintBar();
}

void RedrawHintBar() {
  wm::RequireReady();
  wm::PaintHintBar();
}

void SetMenuBarPainter(std::function<void(const Rect&)> painter) {
  S().menuBarPainter = std::move(painter);
}

void RedrawMenuBar() {
  wm::RequireReady();
  wm::PaintMenuBar();
}

namespace {

std::vector<WindowPtr> TileableDocuments() {
  std::vector<WindowPtr> docs;
  for (WindowPtr w : S().list) {
    if (w->visible && w->layer == WindowLayer::kDocument && !w->iconic) docs.push_back(w);
  }
  return docs;  // front to back
}

// Places a document window so that its frame fills `frame` (global); a
// maximised window is restored first.
void PlaceFrame(WindowPtr w, const Rect& frame) {
  Rect in = wm::FrameInsets(*w);
  w->zoomed = false;
  Rect c{I16(frame.top + in.top), I16(frame.left + in.left), I16(frame.bottom - in.bottom),
         I16(frame.right - in.right)};
  int cw = c.right - c.left, ch = c.bottom - c.top;
  ClampSize(*w, &cw, &ch);
  c.right = I16(c.left + cw);
  c.bottom = I16(c.top + ch);
  PlaceContent(*w, c);
}

// Tells the Windows-call layer of every arranged window's new place, once
// the arrangement is drawn.
struct Arranged {
  std::vector<std::pair<WindowPtr, Rect>> before;
  explicit Arranged(const std::vector<WindowPtr>& docs) {
    for (WindowPtr w : docs) before.emplace_back(w, w->contentRect);
  }
  void Note() {
    for (auto& [w, r] : before) {
      if (IsOurWindow(w)) NoteGeometry(w, r);
    }
  }
};

}  // namespace

void TileWindows(bool vertical) {
  auto docs = TileableDocuments();
  if (docs.empty()) return;
  Rect d = GetDesktopClientRect();
  int n = static_cast<int>(docs.size());
  // Lines of windows (columns with `vertical`, where the windows stand side
  // by side; rows otherwise), `across` windows in a line: up to three
  // windows make one line each, four a grid of two by two. The last line
  // may hold fewer windows, which share its length; together they cover
  // the client area.
  int across = 1;
  while ((across + 1) * (across + 1) <= n) ++across;
  int lines = (n + across - 1) / across;
  const int along = vertical ? d.right - d.left : d.bottom - d.top;
  const int side = vertical ? d.bottom - d.top : d.right - d.left;
  std::set<WindowPtr> all(docs.begin(), docs.end());
  Arranged arranged(docs);
  wm::Relayout(
      [&] {
        for (int i = 0; i < n; ++i) {
          const int line = i / across, k = i % across;
          const int inLine = std::min(across, n - line * across);
          const int a0 = line * along / lines, a1 = (line + 1) * along / lines;
          const int s0 = k * side / inLine, s1 = (k + 1) * side / inLine;
          const Rect f =
              vertical ? Rect{I16(d.top + s0), I16(d.left + a0), I16(d.top + s1), I16(d.left + a1)}
                       : Rect{I16(d.top + a0), I16(d.left + s0), I16(d.top + a1), I16(d.left + s1)};
          PlaceFrame(docs[static_cast<std::size_t>(i)], f);
        }
      },
      all);
  arranged.Note();
}

void CascadeWindows() {
  auto docs = TileableDocuments();
  if (docs.empty()) return;
  Rect d = GetDesktopClientRect();
  int n = static_cast<int>(docs.size());
  int step = theme::kCascadeStep;
  // The windows take 2/3 of the client area, stepping down and right; a
  // column wraps after 9/10 of the height.
  int width = (d.right - d.left) * 2 / 3, height = (d.bottom - d.top) * 2 / 3;
  int perColumn = std::max(1, ((d.bottom - d.top) * 9 / 10 - height) / step + 1);
  std::set<WindowPtr> all(docs.begin(), docs.end());
  Arranged arranged(docs);
  wm::Relayout(
      [&] {
        for (int i = 0; i < n; ++i) {
          // The back window first, at the top left.
          WindowPtr w = docs[static_cast<std::size_t>(n - 1 - i)];
          int k = i % perColumn;
          int left = d.left + k * step + (i / perColumn) * step;
          Rect f{I16(d.top + k * step), I16(left), I16(d.top + k * step + height),
                 I16(left + width)};
          PlaceFrame(w, f);
        }
      },
      all);
  arranged.Note();
}

void ArrangeIcons() {
  std::vector<WindowPtr> icons;
  for (WindowPtr w : S().list) {
    if (w->iconic) icons.push_back(w);
  }
  for (WindowPtr w : icons) {
    CollapseWindow(w, false);
  }
  for (auto it = icons.rbegin(); it != icons.rend(); ++it) CollapseWindow(*it, true);
}

}  // namespace tb

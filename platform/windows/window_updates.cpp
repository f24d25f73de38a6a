// Update regions, update and activate events, and showing the screen.
#include <algorithm>
#include <cstring>

#include "platform/failures/failures.h"
#include "platform/host/host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/theme.h"
#include "platform/windows/wm_internal.h"

namespace tb {

using wm::S;

namespace {

// The window whose port is the current port (raises when it is none).
WindowPtr CurrentWindow() {
  GrafPtr port = GetQDPort();
  for (WindowPtr w : S().list) {
    if (&w->port == port) return w;
  }
  Failure(kParamErr, 0, "the current port is not a window's");
}

}  // namespace

void InvalWindowRgn(WindowPtr w, RgnHandle rgn) {
  wm::CheckWindow(w);
  wm::Rgn global;
  CopyRgn(rgn, global);
  wm::OffsetToGlobal(*w, global);
  SectRgn(global, w->contRgn, global);
  UnionRgn(w->updateRgn, global, w->updateRgn);
}

void InvalWindowRect(WindowPtr w, const Rect* r) {
  wm::Rgn rgn(*r);
  InvalWindowRgn(w, rgn);
}

void ValidWindowRect(WindowPtr w, const Rect* r) {
  wm::CheckWindow(w);
  wm::Rgn global(*r);
  wm::OffsetToGlobal(*w, global);
  DiffRgn(w->updateRgn, global, w->updateRgn);
}

void InvalRect(const Rect* r) { InvalWindowRect(CurrentWindow(), r); }
void InvalRgn(RgnHandle rgn) { InvalWindowRgn(CurrentWindow(), rgn); }
void ValidRect(const Rect* r) { ValidWindowRect(CurrentWindow(), r); }

void ValidRgn(RgnHandle rgn) {
  WindowPtr w = CurrentWindow();
  wm::Rgn global;
  CopyRgn(rgn, global);
  wm::OffsetToGlobal(*w, global);
  DiffRgn(w->updateRgn, global, w->updateRgn);
}

void GetWindowUpdateRgn(WindowPtr w, RgnHandle into) {
  wm::CheckWindow(w);
  CopyRgn(w->updateRgn, into);
}

void BeginUpdate(WindowPtr w) {
  wm::CheckWindow(w);
  if (w->updatePending) return;
  // Kept in global coordinates: the port's origin may move before the
  // update ends (views focus by moving it), and the visible region must
  // come back in the coordinates the port has then.
  CopyRgn(w->port.visRgn, w->savedVis);
  wm::OffsetToGlobal(*w, w->savedVis);
  wm::Rgn local;
  CopyRgn(w->updateRgn, local);
  wm::OffsetToLocal(*w, local);
  SectRgn(w->port.visRgn, local, w->port.visRgn);
  SetEmptyRgn(w->updateRgn);
  w->updatePending = true;
}

void EndUpdate(WindowPtr w) {
  wm::CheckWindow(w);
  if (!w->updatePending) return;
  CopyRgn(w->savedVis, w->port.visRgn);
  wm::OffsetToLocal(*w, w->port.visRgn);
  w->updatePending = false;
}

int DrawPendingUpdateNow(const std::function<void(const EventRecord&)>& handler, int limit) {
  int handled = 0;
  EventRecord ev;
  while (handled < limit && GetNextEvent(updateMask | activMask, &ev)) {
    handler(ev);
    ++handled;
  }
  return handled;
}

void DrawGrowIcon(WindowPtr w) {
  wm::CheckWindow(w);
  Rect g = wm::GrowBoxRect(*w);
  if (EmptyRect(&g)) return;
  Point o = wm::LocalOffset(*w);
  OffsetRect(&g, o.h, o.v);
  ScopedPort sp(&w->port);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  RGBColor face = theme::ToRGB(theme::kFace);
  RGBForeColor(&face);
  PaintRect(&g);
  // Three pairs of diagonal strokes, the size grip.
  for (int i = 0; i < 3; ++i) {
    int off = 4 * i + 3;
    RGBColor light = theme::ToRGB(theme::kHighlight), dark = theme::ToRGB(theme::kShadow);
    RGBForeColor(&light);
    MoveTo(static_cast<std::int16_t>(g.right - off - 1), static_cast<std::int16_t>(g.bottom - 1));
    LineTo(static_cast<std::int16_t>(g.right - 1), static_cast<std::int16_t>(g.bottom - off - 1));
    RGBForeColor(&dark);
    MoveTo(static_cast<std::int16_t>(g.right - off), static_cast<std::int16_t>(g.bottom - 1));
    LineTo(static_cast<std::int16_t>(g.right - 1), static_cast<std::int16_t>(g.bottom - off));
  }
  RGBForeColor(&fore);
  RGBBackColor(&back);
}

namespace {

// Copies the screen into the host's frame buffer and shows it; with
// `onlyChanged` the host is asked to show it only when a pixel changed.
void Present(bool onlyChanged) {
  if (!S().ready || !host::HasCurrent()) return;
  host::Host& h = host::Current();
  host::FrameBuffer& fb = h.Screen();
  PixMapHandle pm = GetPortPixMap(GetScreenPort());
  Ptr base = GetPixBaseAddr(pm);
  if (!base || GetPixDepth(pm) != 32) return;
  std::int32_t rowBytes = GetPixRowBytes(pm);
  Rect b = GetPixBounds(pm);
  int w = std::min(fb.width(), b.right - b.left);
  int hgt = std::min(fb.height(), b.bottom - b.top);
  // Screen pixels are B, G, R, x bytes: 0x00RRGGBB as a little-endian word.
  bool changed = !onlyChanged;
  for (int y = 0; y < hgt; ++y) {
    const Ptr row = base + static_cast<std::ptrdiff_t>(y) * rowBytes;
    const std::size_t bytes = static_cast<std::size_t>(w) * 4;
    if (onlyChanged && !changed && std::memcmp(fb.Row(y), row, bytes) == 0) continue;
    changed = true;
    std::memcpy(fb.Row(y), row, bytes);
  }
  if (changed) h.Present();
}

}  // namespace

void PresentScreen() { Present(false); }

void PresentScreenChanges() { Present(true); }

void ResizeScreen(int width, int height) {
  wm::RequireReady();
  width = std::clamp(width, 1, 32767);
  height = std::clamp(height, 1, 32767);
  Rect old = GetPortBounds(GetScreenPort());
  if (old.right - old.left == width && old.bottom - old.top == height) return;
  GrafPtr current = GetQDPort();
  bool currentIsWindow = false;
  for (WindowPtr w : S().list) currentIsWindow = currentIsWindow || &w->port == current;
  InitGraf(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
  // Every window port draws into the new screen, at the same place.
  const PixMap* screen = DerefAs<PixMap>(GetPortPixMap(GetScreenPort()));
  for (WindowPtr w : S().list) {
    PixMap* pm = DerefAs<PixMap>(w->port.portPixMap);
    if (!pm || !screen) continue;
    pm->baseAddr = screen->baseAddr;
    pm->rowBytes = screen->rowBytes;
    pm->pmTable = screen->pmTable;
    pm->bounds.right = static_cast<std::int16_t>(pm->bounds.left + width);
    pm->bounds.bottom = static_cast<std::int16_t>(pm->bounds.top + height);
  }
  if (currentIsWindow) SetPort(current);
  // Everything is drawn again: frames now, contents through update events.
  wm::RecalcRegions();
  wm::PaintMenuBar();
  wm::PaintDesktop(S().desktopVis);
  wm::PaintHintBar();
  for (WindowPtr w : S().list) {
    if (!w->visible) continue;
    wm::DrawFrame(*w, w->visStrucRgn);
    wm::Rgn content;
    SectRgn(w->visStrucRgn, w->contRgn, content);
    UnionRgn(w->updateRgn, content, w->updateRgn);
    ScopedPort sp(&w->port);
    wm::Rgn saveClip;
    GetClip(saveClip);
    Rect wide{-32767, -32767, 32767, 32767};
    ClipRect(&wide);
    Rect local = w->port.portRect;
    EraseRect(&local);
    SetClip(saveClip);
  }
  wm::RefitZoomedWindows();
}

void SetHostEventFilter(std::function<bool(const host::InputEvent&)> filter) {
  S().hostEventFilter = std::move(filter);
}

namespace wm {

bool EventSource::NextActivateEvent(EventRecord* ev, bool remove) {
  auto& q = S().activates;
  while (!q.empty()) {
    auto [id, active] = q.front();
    WindowPtr w = WindowFromId(id);
    if (!w) {
      q.pop_front();  // the window is gone
      continue;
    }
    *ev = EventRecord{};
    ev->what = activateEvt;
    ev->message = id;
    ev->when = TickCount();
    ev->where = GetGlobalMouse();
    ev->modifiers = static_cast<std::uint16_t>((GetCurrentModifiers() & ~activeFlag) |
                                               (active ? activeFlag : 0));
    if (remove) q.pop_front();
    return true;
  }
  return false;
}

bool EventSource::NextUpdateEvent(EventRecord* ev) {
  const auto& list = S().list;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    WindowPtr w = *it;
    if (!w->visible || EmptyRgn(w->updateRgn)) continue;
    *ev = EventRecord{};
    ev->what = updateEvt;
    ev->message = w->id;
    ev->when = TickCount();
    ev->where = GetGlobalMouse();
    ev->modifiers = GetCurrentModifiers();
    return true;
  }
  return false;
}

void EventSource::BeforeWait(std::uint32_t sleepTicks) {
  // A busy loop shows the screen at most once a tick; a wait that will
  // sleep shows it always, or the last change would stay unseen until the
  // next input. The clock of a test's headless host stands still between
  // waits, so there it is every time.
  static std::uint32_t lastTick = 0xFFFFFFFF;
  std::uint32_t now = TickCount();
  const bool ownedClock = host::HasCurrent() && !host::Current().InputCanCome();
  const bool sleeps = sleepTicks > 0 && host::HasCurrent() && !host::Current().HasInput();
  if (now == lastTick && !ownedClock && !sleeps) return;
  lastTick = now;
  // An idle wait shows the screen only when something was drawn since.
  Present(true);
}

bool EventSource::HandleHostEvent(const host::InputEvent& e) {
  if (S().hostEventFilter && S().hostEventFilter(e)) return true;
  switch (e.kind) {
    case host::InputKind::kExposed:
      PresentScreen();
      return true;
    case host::InputKind::kResized:
      if (host::HasCurrent()) {
        const host::FrameBuffer& fb = host::Current().Screen();
        ResizeScreen(fb.width(), fb.height());
      }
      PresentScreen();
      return true;
    case host::InputKind::kFocusGained:
    case host::InputKind::kFocusLost:
      return false;
    default:
      return false;
  }
}

}  // namespace wm
}  // namespace tb

// Creating windows, the window list, order, visibility and activation.
#include <algorithm>

#include "platform/failures/failures.h"
#include "platform/host/host.h"
#include "platform/memory/object_registry.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_notices.h"
#include "platform/windows/wm_internal.h"

namespace tb {

using wm::S;

// Makes the window manager ready once; later calls return at once. The drawing port must exist
// before any region or painting work: with a host it takes the size of the host's screen,
// otherwise an already initialised port is kept. The ready flag is set only after the desktop
// region is allocated, so a failed allocation leaves the manager not ready.
void InitWindows() {
  wm::State& s = S();
  if (s.ready) return;
  if (host::HasCurrent()) {
    const host::FrameBuffer& fb = host::Current().Screen();
    InitGraf(static_cast<std::int16_t>(fb.width()), static_cast<std::int16_t>(fb.height()));
  } else if (!IsGrafInitialized()) {
    InitGraf();
  }
  s.desktopVis = NewRgn();
  if (!s.desktopVis) Failure(kMemFullErr);
  s.ready = true;
  SetWindowEventSource(&s.source);
  wm::RecalcRegions();
  wm::PaintMenuBar();
  wm::PaintDesktop(s.desktopVis);
  wm::PaintHintBar();
}

bool IsWindowManagerReady() { return S().ready; }

// Undoes InitWindows and puts the shared state back to its defaults. Windows go first, while the
// manager still counts as ready; each DisposeWindow takes the front entry out of the list, which
// is what ends the loop.
void ShutDownWindows() {
  wm::State& s = S();
  if (!s.ready) return;
  while (!s.list.empty()) DisposeWindow(s.list.front());
  SetWindowEventSource(nullptr);
  DisposeRgn(s.desktopVis);
  s.desktopVis = kNoHandle;
  s.activates.clear();
  s.activeWindow = nullptr;
  s.floatingEnabled = true;
  s.topMargin = s.bottomMargin = 0;
  s.menuBarPainter = nullptr;
  s.hintBarPainter = nullptr;
  s.hostEventFilter = nullptr;
  s.hiddenOnSuspend.clear();
  s.ready = false;
}

namespace {

// The floating range is tested first and includes both ends; a procID named nowhere here falls
// into the document layer.
WindowLayer LayerOfProc(std::int16_t procID) {
  if (procID >= floatProc && procID <= floatSideProc + 6) return WindowLayer::kFloating;
  switch (procID) {
    case dBoxProc:
    case plainDBox:
    case altDBoxProc:
    case movableDBoxProc:
      return WindowLayer::kModal;
    default:
      return WindowLayer::kDocument;
  }
}

bool HasGrowBox(std::int16_t procID) {
  switch (procID) {
    case documentProc:
    case zoomDocProc:
    case rDocProc:
    case floatGrowProc:
    case floatZoomGrowProc:
      return true;
    default:
      return false;
  }
}

// Where a window of this layer goes in the list: in front of the first window
// of a lower layer (index of insertion for "in front of all").
std::size_t FrontOfLayer(WindowLayer layer) {
  // Relies on the list being sorted by descending layer. With layers 3, 2, 2, 1 from front to
  // back, layer 2 gives index 1 here and 3 from BackOfLayer.
  const auto& list = S().list;
  std::size_t i = 0;
  while (i < list.size() && list[i]->layer > layer) ++i;
  return i;
}

// Index just past the last window of the layer; equal to FrontOfLayer when the layer holds no
// window.
std::size_t BackOfLayer(WindowLayer layer) {
  const auto& list = S().list;
  std::size_t i = 0;
  while (i < list.size() && list[i]->layer >= layer) ++i;
  return i;
}

// Rebuilds the nextWindow chain that GetNextWindow follows. The vector is the real order, so this
// must run after every change to it.
void Relink() {
  auto& list = S().list;
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i]->nextWindow = i + 1 < list.size() ? list[i + 1] : nullptr;
  }
}

// Places w within its own layer, whatever `behind` asks for: kInFront means the layer's front,
// null its back. The window must not be in the list already, or it would appear twice.
void Insert(WindowPtr w, WindowPtr behind) {
  auto& list = S().list;
  std::size_t at;
  if (behind == kInFront) {
    at = FrontOfLayer(w->layer);
  } else if (!behind) {
    at = BackOfLayer(w->layer);
  } else {
    auto it = std::find(list.begin(), list.end(), behind);
    // A `behind` that is not in the list counts as null.
    at = it == list.end() ? BackOfLayer(w->layer) : static_cast<std::size_t>(it - list.begin()) + 1;
    // Keeps the layers sorted. With layers 3, 2, 2, 1, a layer 2 window put behind the last one
    // gets 4, clamped to 3, and so stays in front of layer 1.
    at = std::clamp(at, FrontOfLayer(w->layer), BackOfLayer(w->layer));
  }
  list.insert(list.begin() + static_cast<long>(at), w);
  Relink();
}

void Remove(WindowPtr w) {
  auto& list = S().list;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  Relink();
}

}  // namespace

// `bounds` is the content in global coordinates, without the frame. The record is filled in
// completely before it enters the list, and the created notice is sent only after that, so a
// listener finds the window in its place.
WindowPtr NewCWindow(void* wStorage, const Rect* bounds, const std::string& title, bool visible,
                     std::int16_t procID, WindowPtr behind, bool goAwayFlag, std::int32_t refCon) {
  wm::RequireReady();
  if (!bounds || EmptyRect(bounds)) Failure(kParamErr, 0, "empty window bounds");
  WindowPtr w;
  if (wStorage) {
    // The caller keeps ownership of this memory, which must suit a WindowRecord and outlive the
    // window.
    w = new (wStorage) WindowRecord();
  } else {
    S().owned.push_back(std::make_unique<WindowRecord>());
    w = S().owned.back().get();
    w->ownsStorage = true;
  }
  // Until it is disarmed, a failure drops the record from the owned list again.
  OnFailure undo([&] {
    if (w->ownsStorage) {
      auto& owned = S().owned;
      owned.erase(
          std::remove_if(owned.begin(), owned.end(), [w](const auto& p) { return p.get() == w; }),
          owned.end());
    }
  });
  OpenCPort(&w->port, GetPortPixMap(GetScreenPort()));
  w->port.refCon = w;
  w->strucRgn = NewRgn();
  w->contRgn = NewRgn();
  w->updateRgn = NewRgn();
  w->visStrucRgn = NewRgn();
  w->savedVis = NewRgn();
  if (!w->strucRgn || !w->contRgn || !w->updateRgn || !w->visStrucRgn || !w->savedVis) {
    Failure(kMemFullErr);
  }
  w->procID = procID;
  w->layer = LayerOfProc(procID);
  w->windowKind = w->layer == WindowLayer::kModal ? dialogKind : userKind;
  w->goAwayFlag = goAwayFlag;
  w->hasGrow = HasGrowBox(procID);
  // Besides the procs with a zoom box, every document window with a grow box gets the flag.
  w->spareFlag = procID == zoomDocProc || procID == zoomNoGrow || procID == floatZoomProc ||
                 procID == floatZoomGrowProc || (w->layer == WindowLayer::kDocument && w->hasGrow);
  w->hasMinimize = w->layer == WindowLayer::kDocument;
  w->title = title;
  w->refCon = refCon;
  w->contentRect = *bounds;
  // Gives ZoomWindow a valid rectangle for inZoomIn even if the window was never zoomed out.
  w->state.userState = *bounds;
  w->id = RegisterObject(w);
  // Local coordinates start at the content's top-left corner.
  {
    ScopedPort sp(&w->port);
    PortSize(static_cast<std::int16_t>(bounds->right - bounds->left),
             static_cast<std::int16_t>(bounds->bottom - bounds->top));
    MovePortTo(bounds->left, bounds->top);
    Rect wide{-32767, -32767, 32767, 32767};
    ClipRect(&wide);
  }
  undo.Disarm();
  wm::Relayout([&] {
    w->visible = visible;
    Insert(w, behind);
  });
  NoteWindow(w, WindowNotice::kCreated);
  wm::UpdateActivation();
  return w;
}

// The notice goes out first, while the window is still listed and whole. After that the window
// leaves the list, then the references to it are cleared, and only then are its port and regions
// released. The pointer is invalid on return.
void DisposeWindow(WindowPtr w) {
  wm::CheckWindow(w);
  NoteWindow(w, WindowNotice::kDisposed);
  wm::State& s = S();
  wm::Relayout([&] { Remove(w); });
  if (s.activeWindow == w) s.activeWindow = nullptr;
  // Activate events still queued for it are dropped by their id.
  s.hiddenOnSuspend.erase(std::remove(s.hiddenOnSuspend.begin(), s.hiddenOnSuspend.end(), w),
                          s.hiddenOnSuspend.end());
  for (WindowPtr other : s.list) {
    if (other->owner == w) other->owner = nullptr;
  }
  UnregisterObject(w->id);
  CloseCPort(&w->port);
  for (RgnHandle r : {w->strucRgn, w->contRgn, w->updateRgn, w->visStrucRgn, w->savedVis}) {
    DisposeRgn(r);
  }
  // Erasing the owning pointer frees the record; in caller's storage only the destructor runs and
  // the memory stays.
  if (w->ownsStorage) {
    auto& owned = s.owned;
    owned.erase(
        std::remove_if(owned.begin(), owned.end(), [w](const auto& p) { return p.get() == w; }),
        owned.end());
  } else {
    w->~WindowRecord();
  }
  wm::UpdateActivation();
}

void SetWindowLayer(WindowPtr w, WindowLayer layer) {
  wm::CheckWindow(w);
  if (w->layer == layer) return;
  wm::Relayout(
      [&] {
        // The order matters: Insert picks the place from w->layer, and changing the layer while w
        // is still listed would break the sorting FrontOfLayer depends on.
        Remove(w);
        w->layer = layer;
        Insert(w, kInFront);
      },
      {w});
  wm::UpdateActivation();
}

void SetWindowOwner(WindowPtr w, WindowPtr owner) {
  wm::CheckWindow(w);
  w->owner = owner;
}

// Floating windows count here, pop-ups do not; FrontNonFloatingWindow leaves out both.
WindowPtr FrontWindow() {
  for (WindowPtr w : S().list) {
    if (w->visible && w->layer != WindowLayer::kPopup) return w;
  }
  return nullptr;
}

WindowPtr FrontNonFloatingWindow() {
  for (WindowPtr w : S().list) {
    if (w->visible && (w->layer == WindowLayer::kDocument || w->layer == WindowLayer::kModal)) {
      return w;
    }
  }
  return nullptr;
}

WindowPtr GetWindowList() { return S().list.empty() ? nullptr : S().list.front(); }
WindowPtr GetNextWindow(WindowPtr w) { return w ? w->nextWindow : nullptr; }
// Returns a copy, so a caller may reorder or dispose of windows while walking it.
std::vector<WindowPtr> WindowsFrontToBack() { return S().list; }

// Compares addresses only and never reads through the pointer, so a window already disposed of can
// be asked about.
bool IsOurWindow(const void* w) {
  const auto& list = S().list;
  return w &&
         std::find(list.begin(), list.end(), static_cast<const WindowRecord*>(w)) != list.end();
}

WindowPtr WindowFromId(std::uint32_t id) {
  for (WindowPtr w : S().list) {
    if (w->id == id && id != 0) return w;
  }
  return nullptr;
}

void BringToFront(WindowPtr w) {
  wm::CheckWindow(w);
  // A listed window's layer is not empty, so the index is in range.
  if (S().list[FrontOfLayer(w->layer)] == w) return;
  wm::Relayout([&] {
    Remove(w);
    Insert(w, kInFront);
  });
  wm::UpdateActivation();
}

void SelectWindow(WindowPtr w) {
  BringToFront(w);
  // BringToFront returns early for a window already in front, without updating the activation, so
  // it is done here.
  wm::UpdateActivation();
}

// Passing w itself as `behind` sends it to the back of its layer, since it has left the list
// before the search.
void SendBehind(WindowPtr w, WindowPtr behind) {
  wm::CheckWindow(w);
  wm::Relayout([&] {
    Remove(w);
    Insert(w, behind);
  });
  wm::UpdateActivation();
}

void ShowHide(WindowPtr w, bool show) {
  wm::CheckWindow(w);
  if (w->visible == show) return;
  wm::Relayout([&] { w->visible = show; });
  wm::UpdateActivation();
}

void ShowWindow(WindowPtr w) { ShowHide(w, true); }
void HideWindow(WindowPtr w) { ShowHide(w, false); }

void HiliteWindow(WindowPtr w, bool on) {
  wm::CheckWindow(w);
  if (w->hilited == on) return;
  w->hilited = on;
  wm::DrawFrame(*w, w->visStrucRgn);
}

bool IsWindowVisible(WindowPtr w) { return w && w->visible; }
bool IsWindowHilited(WindowPtr w) { return w && w->hilited; }

// Answers the former setting so a caller can restore it. Before InitWindows only the flag is
// stored.
bool SetFloatingLayerEnabled(bool on) {
  bool old = S().floatingEnabled;
  S().floatingEnabled = on;
  if (S().ready) wm::UpdateActivation();
  return old;
}

void SuspendResumeFloaters(bool resume) {
  wm::State& s = S();
  if (resume) {
    // The copy is not updated when a window is disposed of during the loop, hence the IsOurWindow
    // check below.
    auto hidden = s.hiddenOnSuspend;
    s.hiddenOnSuspend.clear();
    for (WindowPtr w : hidden) {
      if (IsOurWindow(w)) ShowHide(w, true);
    }
  } else {
    for (WindowPtr w : std::vector<WindowPtr>(s.list)) {
      // Only floaters visible now are remembered, so one the program had hidden itself stays
      // hidden on resume.
      if (w->visible && w->layer == WindowLayer::kFloating) {
        s.hiddenOnSuspend.push_back(w);
        ShowHide(w, false);
      }
    }
  }
  wm::UpdateActivation();
}

void SetWTitle(WindowPtr w, const std::string& title) {
  wm::CheckWindow(w);
  w->title = title;
  wm::DrawFrame(*w, w->visStrucRgn);
}

void GetWTitle(WindowPtr w, std::string* title) {
  wm::CheckWindow(w);
  *title = w->title;
}

std::int32_t GetWRefCon(WindowPtr w) { return w ? w->refCon : 0; }
void SetWRefCon(WindowPtr w, std::int32_t refCon) {
  if (w) w->refCon = refCon;
}
std::int16_t GetWindowKind(WindowPtr w) { return w ? w->windowKind : 0; }
void SetWindowKind(WindowPtr w, std::int16_t kind) {
  if (w) w->windowKind = kind;
}

}  // namespace tb

// The window manager's shared state and helpers (not for the program).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/events/events.h"
#include "platform/windows/window_manager.h"

namespace tb::wm {

// A region that frees itself.
class Rgn {
 public:
  Rgn();
  explicit Rgn(const Rect& r);
  ~Rgn();
  Rgn(const Rgn&) = delete;
  Rgn& operator=(const Rgn&) = delete;
  RgnHandle get() const { return h_; }
  operator RgnHandle() const { return h_; }  // NOLINT: passes where a handle goes

 private:
  RgnHandle h_;
};

class EventSource : public WindowEventSource {
 public:
  bool NextActivateEvent(EventRecord* ev, bool remove) override;
  bool NextUpdateEvent(EventRecord* ev) override;
  void BeforeWait(std::uint32_t sleepTicks) override;
  bool HandleHostEvent(const host::InputEvent& e) override;
};

struct State {
  bool ready = false;
  std::vector<WindowPtr> list;  // front to back
  std::vector<std::unique_ptr<WindowRecord>> owned;
  std::deque<std::pair<std::uint32_t, bool>> activates;  // window id, becomes active
  WindowPtr activeWindow = nullptr;                      // the window last reported active
  bool floatingEnabled = true;
  std::int16_t topMargin = 0;
  std::int16_t bottomMargin = 0;
  std::function<void(const Rect&)> menuBarPainter;
  std::function<void(const Rect&)> hintBarPainter;
  std::function<bool(const host::InputEvent&)> hostEventFilter;
  RgnHandle desktopVis;  // global: the client area no window covers
  std::vector<WindowPtr> hiddenOnSuspend;
  EventSource source;
};

State& S();
void RequireReady();
void CheckWindow(WindowPtr w);  // raises paramErr for a pointer that is not ours

Rect ScreenRect();
Rect LayerClipRect(const WindowRecord& w);
Rect FrameInsets(const WindowRecord& w);  // left/top/right/bottom stored as positive widths
Rect StructureRect(const WindowRecord& w);

// The caption and its buttons (global; empty rects for what the window lacks).
struct CaptionParts {
  Rect caption;
  Rect close;
  Rect zoom;
  Rect minimize;
};
CaptionParts GetCaptionParts(const WindowRecord& w);
Rect GrowBoxRect(const WindowRecord& w);

// Recomputes every window's structure, content and visible regions and the
// ports' visible regions.
void RecalcRegions();
// Runs a change of the window list or geometry, then draws what it
// uncovered: frames directly, content into the update regions, and the
// desktop. Windows in `whole` are drawn again entirely.
void Relayout(const std::function<void()>& change, const std::set<WindowPtr>& whole = {});
// Makes the activation follow the front non-floating window and queues the
// activate events.
void UpdateActivation();
// The client area changed (a new screen size or margins): maximised windows
// fill it again, and the Windows-call layer hears of their new size.
void RefitZoomedWindows();

// Drawing on the screen port, clipped to `clip` (global).
void DrawFrame(const WindowRecord& w, RgnHandle clip);
void PaintDesktop(RgnHandle clip);
void PaintMenuBar();
// The strip in the bottom margin, where no window lies over it.
void PaintHintBar();
void XorOutline(const Rect& r);

// The offset from global to the window's local coordinates.
Point LocalOffset(const WindowRecord& w);
void OffsetToLocal(const WindowRecord& w, RgnHandle rgn);
void OffsetToGlobal(const WindowRecord& w, RgnHandle rgn);

}  // namespace tb::wm

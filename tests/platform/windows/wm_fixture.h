// A headless screen with the window manager and a small program event loop
// that handles clicks, updates and activation the way the program does.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/events.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace tb::testing {

// Drives the window manager on a 640 by 480 headless screen. A test injects mouse input through
// host_ and calls Settle, which hands Step to the host; Step takes one event, passes it to the
// matching window manager call and logs it in seen_, parts_, updates_ or clicked_ for the test to
// compare. Forget empties the logs, except clicked_, between a test's preparation and the actions
// it checks. The region copies in updates_ belong to the fixture.
struct SeenEvent {
  std::int16_t what;
  WindowPtr window;
  bool active;  // activate events
};

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is moved into Install, so host_ is only a borrowed pointer and must not be used
    // once TearDown has uninstalled it.
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(640, 480)));
    ResetEvents();
    InitWindows();
  }
  void TearDown() override {
    for (auto& [w, r] : updates_) DisposeRgn(r);
    ShutDownWindows();
    ResetEvents();
    host::Uninstall();
  }

  // Content colour of a window: its refCon as 0xRRGGBB.
  static void DrawContent(WindowPtr w) {
    ScopedPort sp(GetWindowPort(w));
    RGBColor c = theme::ToRGB(static_cast<std::uint32_t>(GetWRefCon(w)));
    RGBForeColor(&c);
    Rect r = w->port.portRect;
    PaintRect(&r);
    // The foreground colour is port state; without this reset the grow icon and later drawing
    // would start in the content colour.
    RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    DrawGrowIcon(w);
  }

  // One turn of the program's loop; false when there was no event.
  bool Step() {
    EventRecord ev;
    if (!GetNextEvent(everyEvent, &ev)) return false;
    switch (ev.what) {
      case mouseDown: {
        WindowPtr w = nullptr;
        std::int16_t part = FindWindow(ev.where, &w);
        // Logged before tracking starts, so a close box press that is released outside still
        // counts as inGoAway.
        parts_.push_back(part);
        switch (part) {
          case inContent:
            if (w != FrontWindow() && w->layer != WindowLayer::kFloating) SelectWindow(w);
            clicked_ = w;
            break;
          case inDrag:
            DragWindow(w, ev.where, nullptr);
            break;
          case inGrow:
            // The new size comes packed, height in the high word and width in the low one; 0 means
            // no change. Content 200 wide and 150 high, dragged by (20, 20), gives 170 << 16 |
            // 220.
            if (std::int32_t size = GrowWindow(w, ev.where, nullptr)) {
              SizeWindow(w, static_cast<std::int16_t>(size & 0xFFFF),
                         static_cast<std::int16_t>(size >> 16), true);
            }
            break;
          case inGoAway:
            // Hiding rather than disposing keeps w valid, so a test can still ask whether it is
            // visible.
            if (TrackGoAway(w, ev.where)) HideWindow(w);
            break;
          case inZoomIn:
          case inZoomOut:
            if (TrackBox(w, ev.where, part)) ZoomWindow(w, part, true);
            break;
          default:
            break;
        }
        break;
      }
      case updateEvt: {
        WindowPtr w = WindowFromId(ev.message);
        EXPECT_NE(w, nullptr);
        if (!w) break;
        seen_.push_back({updateEvt, w, false});
        // The update region has to be copied before BeginUpdate, which empties it. Repeated
        // updates of a window are merged into its first copy.
        RgnHandle copy = NewRgn();
        GetWindowUpdateRgn(w, copy);
        if (updates_.count(w)) {
          UnionRgn(updates_[w], copy, updates_[w]);
          DisposeRgn(copy);
        } else {
          updates_[w] = copy;
        }
        BeginUpdate(w);
        DrawContent(w);
        EndUpdate(w);
        break;
      }
      case activateEvt:
        seen_.push_back({activateEvt, WindowFromId(ev.message), (ev.modifiers & activeFlag) != 0});
        break;
      default:
        break;
    }
    return true;
  }

  void Settle() {
    // A failed ASSERT returns from Settle only; the calling test carries on.
    ASSERT_TRUE(host_->Settle([this] { return Step(); }, 10000));
  }
  void Forget() {
    seen_.clear();
    parts_.clear();
    for (auto& [w, r] : updates_) DisposeRgn(r);
    updates_.clear();
  }

  WindowPtr NewDoc(const Rect& r, std::uint32_t colour, const std::string& title = "Doc",
                   std::int16_t proc = zoomDocProc) {
    return NewCWindow(nullptr, &r, title, true, proc, kInFront, true,
                      static_cast<std::int32_t>(colour));
  }

  std::uint32_t Pixel(int x, int y) {
    PresentScreen();
    return host_->Screen().At(x, y);
  }

  host::HeadlessHost* host_ = nullptr;
  std::vector<SeenEvent> seen_;
  std::vector<std::int16_t> parts_;
  std::map<WindowPtr, RgnHandle> updates_;
  WindowPtr clicked_ = nullptr;
};

// A region that frees itself.
class Rgn {
 public:
  Rgn() : h_(NewRgn()) {}
  // Delegating to Rgn() creates the handle before RectRgn fills it.
  explicit Rgn(const Rect& r) : Rgn() { RectRgn(h_, &r); }
  ~Rgn() { DisposeRgn(h_); }
  Rgn(const Rgn&) = delete;
  Rgn& operator=(const Rgn&) = delete;
  operator RgnHandle() const { return h_; }

 private:
  RgnHandle h_;
};

// Takes the edges in the order of Rect's fields, not x before y: R(100, 150, 250, 300) starts at x
// 150, y 100.
inline Rect R(int top, int left, int bottom, int right) {
  return Rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
              static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
}

}  // namespace tb::testing

// A headless screen with the window manager and the 3D-look unit set up, a
// minimal event loop that hands window events to the framework's windows,
// and pixel reading in screen coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/events.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "ui/look_colors.h"
#include "ui/look_unit.h"

namespace ui_test {

// 0xRRGGBB of a colour of the table, as the 32-bit screen holds it.
inline std::uint32_t Rgb(const tb::RGBColor& c) {
  return static_cast<std::uint32_t>((c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8));
}

// A view that records the events that reach it from its subviews.
class TRecorderView : public fw::TView {
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord*) override {
    events.push_back({eventNumber, source});
  }
  struct Heard {
    fw::EventNumber number;
    fw::TEventHandler* source;
  };
  std::vector<Heard> events;
  int Count(fw::EventNumber number) const {
    int n = 0;
    for (const Heard& h : events) n += h.number == number ? 1 : 0;
    return n;
  }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(width_, height_)));
    tb::ResetEvents();
    tb::InitWindows();
    ThreeDLookUnitInit();
  }
  void TearDown() override {
    fw::ResetFocus();
    tb::ShutDownWindows();
    tb::ResetEvents();
    Reset3DLookColors();
    host::Uninstall();
  }

  // One turn of a minimal loop: keys to the front window, the rest to the
  // windows. False when there was no event.
  bool Step() {
    tb::EventRecord ev;
    if (!tb::GetNextEvent(tb::everyEvent, &ev)) return false;
    if (ev.what == tb::keyDown || ev.what == tb::autoKey) {
      if (fw::TWindow* w = fw::TWindow::FromWMgrWindow(tb::FrontWindow())) w->HandleKeyEvent(ev);
      return true;
    }
    fw::GetWindowEventRouter()->DispatchWindowEvent(ev);
    return true;
  }
  void Settle() {
    ASSERT_TRUE(host_->Settle([this] { return Step(); }, 20000));
  }

  std::uint32_t Pixel(int x, int y) {
    tb::PresentScreen();
    return host_->Screen().At(x, y) & 0xFFFFFF;
  }
  // The pixels of a screen rectangle that are neither black nor white.
  int GrayPixels(const tb::Rect& r) {
    tb::PresentScreen();
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const std::uint32_t p = host_->Screen().At(x, y) & 0xFFFFFF;
        if (p != 0 && p != 0xFFFFFF) ++n;
      }
    }
    return n;
  }
  // A view's extent in screen coordinates.
  static tb::Rect GlobalExtent(fw::TView* view) {
    view->Focus();
    const tb::Rect local = view->ViewToQDRect(view->GetExtent());
    tb::Point tl{local.top, local.left}, br{local.bottom, local.right};
    tb::LocalToGlobal(&tl);
    tb::LocalToGlobal(&br);
    return {tl.v, tl.h, br.v, br.h};
  }
  // Writes the screen under the build folder; answers the path.
  std::string Snapshot(const std::string& name) {
    tb::PresentScreen();
    const std::string path = std::string(ORB_BUILD_DIR) + "/tests/ui/" + name;
    host_->WritePng(path);
    return path;
  }

  int width_ = 640;
  int height_ = 480;
  host::HeadlessHost* host_ = nullptr;
};

}  // namespace ui_test

// A headless screen with the window manager, an application-less event loop
// that hands window events to the framework's windows, and a builder for
// 'View' template bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/events.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"

namespace fw::testing {

// Big-endian bytes of a view template.
class TemplateBytes {
 public:
  TemplateBytes& U8(std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  TemplateBytes& U16(std::uint32_t v) { return U8(v >> 8).U8(v); }
  TemplateBytes& U32(std::uint32_t v) { return U16(v >> 16).U16(v); }
  TemplateBytes& PStr(const std::string& s) {
    U8(static_cast<std::uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  TemplateBytes& Align() {
    if (b.size() % 2) U8(0);
    return *this;
  }
  TemplateBytes& Append(const TemplateBytes& o) {
    b.insert(b.end(), o.b.begin(), o.b.end());
    return *this;
  }
  std::vector<std::uint8_t> b;
};

inline std::uint32_t Code(const char (&c)[5]) { return MakeID(c); }

// One view record: header, the class's own fields, then `subviews` records.
inline TemplateBytes ViewRecord(const std::string& className, std::uint32_t id, int top, int left,
                                int bottom, int right, const TemplateBytes& fields,
                                const std::vector<TemplateBytes>& subviews = {},
                                std::uint32_t signature = 0, std::uint32_t user = 0) {
  TemplateBytes t;
  t.PStr(className).Align().U32(signature).U32(id);
  t.U16(top).U16(left).U16(bottom).U16(right).U32(user);
  t.U16(static_cast<std::uint32_t>(fields.b.size())).Append(fields).Align();
  t.U16(static_cast<std::uint32_t>(subviews.size()));
  for (const TemplateBytes& s : subviews) t.Append(s);
  return t;
}

inline std::vector<std::uint8_t> Template(const TemplateBytes& root) {
  TemplateBytes t;
  t.U16(1).Append(root);
  return t.b;
}

// The control fields every control starts with.
inline TemplateBytes ControlFields(int eventNumber = 0, bool dimmed = false) {
  TemplateBytes t;
  t.U16(eventNumber).U8(dimmed ? 1 : 0).U8(0);
  return t;
}

inline TemplateBytes WindowFields(const std::string& title, int procID = 5, int flags = 0) {
  TemplateBytes t;
  t.U16(procID).U16(flags).PStr(title);
  return t;
}

class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    tb::ResetEvents();
    tb::InitWindows();
  }
  void TearDown() override {
    ResetFocus();
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
  }

  // One turn of a minimal loop: window events to the windows, keys to the
  // front window. False when there was no event.
  bool Step() {
    tb::EventRecord ev;
    if (!tb::GetNextEvent(tb::everyEvent, &ev)) return false;
    if (ev.what == tb::keyDown || ev.what == tb::autoKey) {
      if (TWindow* w = TWindow::FromWMgrWindow(tb::FrontWindow())) w->HandleKeyEvent(ev);
      return true;
    }
    GetWindowEventRouter()->DispatchWindowEvent(ev);
    return true;
  }
  void Settle() {
    ASSERT_TRUE(host_->Settle([this] { return Step(); }, 20000));
  }

  std::uint32_t Pixel(int x, int y) {
    tb::PresentScreen();
    return host_->Screen().At(x, y) & 0xFFFFFF;
  }
  void Snapshot(const std::string& name) {
    tb::PresentScreen();
    host_->WritePng(name);
  }

  host::HeadlessHost* host_ = nullptr;
};

}  // namespace fw::testing

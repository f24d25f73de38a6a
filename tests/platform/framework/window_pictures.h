// Helpers for tests that show framework windows on the headless screen:
// letting the open windows draw, writing the screen as a PNG in the build
// folder, and typing into and pressing the items of a dialog window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/events/events.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/windows/window_manager.h"

namespace fw_test {

// Puts a headless screen of the size in place and starts the window manager
// on it; answers the host.
inline host::HeadlessHost* StartHeadlessWindows(int width, int height) {
  auto* host = static_cast<host::HeadlessHost*>(
      &host::Install(std::make_unique<host::HeadlessHost>(width, height)));
  tb::ResetEvents();
  tb::InitWindows();
  return host;
}

// Ends what StartHeadlessWindows began: the focus dropped, the windows shut
// down, the events cleared and the host removed.
inline void StopHeadlessWindows() {
  fw::ResetFocus();
  tb::ShutDownWindows();
  tb::ResetEvents();
  host::Uninstall();
}

// Hands update and activate events to the windows until none is left or
// `turns` events have been taken; answers whether the events ran out. A
// drawing window below a dialog may keep asking for updates nothing answers,
// so callers that expect quiet check the answer.
inline bool SettleWindows(host::HeadlessHost& host, int turns = 20000) {
  return host.Settle(
      [] {
        tb::EventRecord ev;
        if (!tb::GetNextEvent(tb::everyEvent, &ev)) return false;
        if (ev.what == tb::updateEvt || ev.what == tb::activateEvt)
          fw::GetWindowEventRouter()->DispatchWindowEvent(ev);
        return true;
      },
      turns);
}

// Lets an open window draw, draws it once more and writes the screen to
// `png` in the build folder.
inline void DrawAndWrite(host::HeadlessHost& host, fw::TWindow& window, const std::string& png,
                         int turns = 20000) {
  SettleWindows(host, turns);
  window.DrawNow();
  tb::PresentScreen();
  host.WritePng(std::string(ORB_BUILD_DIR) + "/" + png);
}

// Opens the window, then draws it and writes the screen as DrawAndWrite.
inline void ShowWindow(host::HeadlessHost& host, fw::TWindow& window, const std::string& png,
                       int turns = 20000) {
  window.Open();
  DrawAndWrite(host, window, png, turns);
}

// Types into an edit field of the window as the user would (the old text
// selected and replaced).
inline void TypeInto(fw::TWindow& window, fw::IDType id, const std::string& text) {
  auto* field = dynamic_cast<fw::TEditText*>(window.FindSubviewById(id));
  ASSERT_TRUE(field) << "no edit field " << id;
  field->SelectAll();
  field->GetFloatingTextView()->SetText(text);
}

// Presses an item of the dialog window; answers the item that dismissed the
// dialog, 0 while it stays. A window without dialog behaviour fails the test
// and answers Cancel.
inline fw::IDType PressItem(fw::TWindow& window, fw::IDType item) {
  fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
  EXPECT_NE(behavior, nullptr) << "not a dialog window";
  if (!behavior) return fw::kCancelItem;
  behavior->PressItem(item);
  return behavior->IsDismissed() ? behavior->GetDismisser() : fw::IDType(0);
}

}  // namespace fw_test

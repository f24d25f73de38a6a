// The headless host: the frame buffer lives in memory, input comes from the
// test that drives the program, and time is a clock the test owns. The live
// input state (pointer, button, keys) follows the injected events as the
// program takes them from the queue, so trackers see the same sequence a user
// would have made.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

namespace host {

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(int width = 1024, int height = 768, int dpi = 96);

  // The program run with ORB_HOST=headless: nobody injects input, so the
  // clock is the real one and a wait blocks for the time asked (or until a
  // wake file is ready), as on a screen nobody touches. Tests keep the owned
  // clock.
  void UseRealTime();
  bool InputCanCome() const override { return realTime_; }

  std::string_view Name() const override { return "headless"; }
  void Present() override { ++presentCount_; }
  void Pump() override {}
  // Without queued input the wait passes on the owned clock at once and
  // answers false; in real time it blocks.
  bool WaitInput(std::uint32_t ticks) override;
  std::uint32_t Ticks() const override;
  int Dpi() const override { return dpi_; }
  void SetTitle(std::string_view utf8) override { title_ = utf8; }
  // The clipboard lives in the process: text and typed items, as another
  // program would offer them; a test sets them to stand for that program.
  std::string ClipboardText() override;
  void SetClipboardText(std::string_view utf8) override;
  void SetClipboardItems(const std::vector<ClipboardItem>& items) override;
  std::vector<std::string> ClipboardTargets() override;
  bool ReadClipboardItem(std::string_view target, std::size_t limit,
                         std::vector<std::uint8_t>& out) override;
  std::uint64_t ClipboardSerial() override { return clipboardSerial_; }
  bool IsKeyDown(std::uint16_t keyCode) const override { return keysDown_.count(keyCode) != 0; }
  bool IsButtonDown() const override { return buttonDown_; }
  void MousePosition(int& x, int& y) const override {
    x = mouseX_;
    y = mouseY_;
  }
  std::uint16_t Modifiers() const override { return modifiers_; }

  // The clock.
  void AdvanceTicks(std::uint32_t n) { ticks_ += n; }
  void SetTicks(std::uint32_t t) { ticks_ = t; }

  // Injected input. Modifiers are kMod* bits.
  void MouseDown(int x, int y, std::uint16_t modifiers = 0, int clicks = 1,
                 MouseButton button = MouseButton::kLeft);
  void MouseUp(int x, int y, std::uint16_t modifiers = 0, MouseButton button = MouseButton::kLeft);
  void MouseMove(int x, int y, std::uint16_t modifiers = 0);
  void Click(int x, int y, std::uint16_t modifiers = 0, int clicks = 1);
  // Press at (x0, y0), move in `steps` even steps to (x1, y1), release there.
  void Drag(int x0, int y0, int x1, int y1, std::uint16_t modifiers = 0, int steps = 4);
  void Wheel(int dx, int dy, std::uint16_t modifiers = 0);
  void KeyDown(std::uint16_t keyCode, std::uint16_t modifiers = 0, bool repeat = false);
  void KeyUp(std::uint16_t keyCode, std::uint16_t modifiers = 0);
  // Down and up.
  void Key(std::uint16_t keyCode, std::uint16_t modifiers = 0);
  // ASCII as key presses (with Shift where needed); other characters as text.
  void TypeText(std::string_view utf8);
  void DropFile(std::string_view path);
  void Focus(bool gained);
  void Close();
  void Quit();
  // Resizes the screen and reports it.
  void ResizeScreen(int width, int height);

  // Runs `step` (one turn of the program's event loop, answering whether it
  // did anything) until the host's queue is empty and a step did nothing.
  // Returns false when `maxSteps` turns did not reach that point.
  bool Settle(const std::function<bool()>& step, int maxSteps = 100000);

  // Writes the screen as an RGB PNG. Raises a failure when it cannot.
  void WritePng(const std::string& path) const;

  int presentCount() const { return presentCount_; }
  const std::string& title() const { return title_; }

 protected:
  void OnTaken(const InputEvent& e) override;

 private:
  InputEvent Make(InputKind kind, int x, int y, std::uint16_t modifiers);

  int dpi_;
  bool realTime_ = false;
  std::chrono::steady_clock::time_point start_;
  std::uint32_t ticks_ = 0;
  int presentCount_ = 0;
  std::string title_;
  std::vector<ClipboardItem> clipboard_;
  std::uint64_t clipboardSerial_ = 0;
  std::set<std::uint16_t> keysDown_;
  bool buttonDown_ = false;
  int mouseX_ = 0;
  int mouseY_ = 0;
  std::uint16_t modifiers_ = 0;
  // Position of the last injected event, for wheel and key events.
  int lastX_ = 0;
  int lastY_ = 0;
};

}  // namespace host

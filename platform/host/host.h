// The host: what the program runs on. It owns the screen's frame buffer (32-bit
// xRGB, one host window or memory only), presents it, and turns the outside
// world's input into a queue of input events. Everything the program shows is
// drawn into the frame buffer by our window manager; the host knows nothing of
// windows inside it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The screen: width × height pixels, 0x00RRGGBB each, rows packed.
class FrameBuffer {
 public:
  FrameBuffer() = default;
  FrameBuffer(int width, int height) { Resize(width, height); }

  void Resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  int rowBytes() const { return width_ * 4; }
  std::uint32_t* data() { return pixels_.data(); }
  const std::uint32_t* data() const { return pixels_.data(); }
  std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* Row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * width_;
  }
  // The pixel at (x, y), or 0 outside the buffer.
  std::uint32_t At(int x, int y) const;
  void Fill(std::uint32_t xrgb);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

enum class InputKind : std::uint8_t {
  kMouseDown,
  kMouseUp,
  kMouseMove,
  kWheel,
  kKeyDown,  // also repeats (repeat = true)
  kKeyUp,
  kText,      // typed text that no key event carries (UTF-8)
  kDropFile,  // one dropped file (UTF-8 path); several drops give several events
  kFocusGained,
  kFocusLost,
  kResized,  // the frame buffer has the new size already
  kExposed,  // the host window must be presented again
  kClose,    // the user asked to close the frame window
  kQuit,     // the session ends
};

// The toolbox's modifier bits, as the host reports them.
inline constexpr std::uint16_t kModButton = 0x0080;  // the mouse button is up when SET (btnState)
inline constexpr std::uint16_t kModCommand = 0x0100;
inline constexpr std::uint16_t kModShift = 0x0200;
inline constexpr std::uint16_t kModCapsLock = 0x0400;
inline constexpr std::uint16_t kModOption = 0x0800;
inline constexpr std::uint16_t kModControl = 0x1000;

enum class MouseButton : std::uint8_t { kNone = 0, kLeft = 1, kMiddle = 2, kRight = 3 };

struct InputEvent {
  InputKind kind = InputKind::kMouseMove;
  int x = 0;  // pointer position in frame-buffer pixels
  int y = 0;
  MouseButton button = MouseButton::kNone;
  int clicks = 0;  // 1 single, 2 double … (mouse down/up)
  int wheelX = 0;  // wheel steps, positive right / away from the user
  int wheelY = 0;
  std::uint16_t keyCode = 0;    // virtual key code (see keys.h)
  std::uint8_t charCode = 0;    // the key's character (Mac Roman), 0 when none
  bool repeat = false;          // a key held down (auto-key)
  std::uint16_t modifiers = 0;  // kMod* bits at the time of the event
  std::string text;             // kText: UTF-8; kDropFile: the path
  std::uint32_t ticks = 0;      // host ticks when the event happened
};

// One target of the typed clipboard and its bytes.
struct ClipboardItem {
  std::string target;
  std::vector<std::uint8_t> bytes;
};
// The target names of text.
inline constexpr std::string_view kTextTarget = "UTF8_STRING";
inline constexpr std::string_view kPlainTextTarget = "text/plain;charset=utf-8";

class Host {
 public:
  virtual ~Host() = default;

  // "sdl" or "headless".
  virtual std::string_view Name() const = 0;

  FrameBuffer& Screen() { return screen_; }
  const FrameBuffer& Screen() const { return screen_; }

  // Shows the frame buffer (no-op without a window).
  virtual void Present() = 0;
  // Collects whatever input the outside world has ready, without waiting.
  virtual void Pump() = 0;
  // Waits at most `ticks` sixtieths of a second for input; true when input is
  // queued. Idle time of the program is spent here.
  virtual bool WaitInput(std::uint32_t ticks) = 0;

  // Sixtieths of a second since the host started.
  virtual std::uint32_t Ticks() const = 0;
  // True when input can still come from outside (a user, a signal, another
  // instance), so that a loop with nothing queued waits for it; false for a
  // host driven only by the input a test injected.
  virtual bool InputCanCome() const { return true; }
  // Asks the window to take this place and size on the desktop (the frame's
  // stored placement); a host without a desktop ignores it.
  virtual void PlaceWindow(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
  // The window's place and size on the desktop, and the desktop's size.
  virtual void WindowPlace(int& x, int& y, int& width, int& height) const {
    x = 0;
    y = 0;
    width = screen_.width();
    height = screen_.height();
  }
  virtual void DesktopSize(int& width, int& height) const {
    width = screen_.width();
    height = screen_.height();
  }
  // Screen resolution in dots per inch.
  virtual int Dpi() const = 0;
  virtual void SetTitle(std::string_view utf8) = 0;

  // The text clipboard (UTF-8).
  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(std::string_view utf8) = 0;

  // The typed clipboard: the program offers its data under target names
  // (MIME types, and UTF8_STRING for text) and reads what is on offer. The
  // base carries text only, through the text clipboard above.
  virtual void SetClipboardItems(const std::vector<ClipboardItem>& items);
  // The targets on offer now, by this program or another.
  virtual std::vector<std::string> ClipboardTargets();
  // The bytes of one target; false when it is not offered, cannot be had or
  // holds more than `limit` bytes (nothing is kept then).
  virtual bool ReadClipboardItem(std::string_view target, std::size_t limit,
                                 std::vector<std::uint8_t>& out);
  // A number that changes with every change of the clipboard, whoever made
  // it, so that a reader knows whether there is anything new.
  virtual std::uint64_t ClipboardSerial();

  // Live input state, current after the last Pump.
  virtual bool IsKeyDown(std::uint16_t keyCode) const = 0;
  virtual bool IsButtonDown() const = 0;
  virtual void MousePosition(int& x, int& y) const = 0;
  virtual std::uint16_t Modifiers() const = 0;

  // The input queue.
  bool HasInput() const { return !queue_.empty(); }
  const InputEvent* PeekInput() const { return queue_.empty() ? nullptr : &queue_.front(); }
  bool PopInput(InputEvent& out);
  std::size_t QueuedInputCount() const { return queue_.size(); }

 protected:
  void Queue(InputEvent e) { queue_.push_back(std::move(e)); }
  // Called with each event as it leaves the queue.
  virtual void OnTaken(const InputEvent&) {}

  FrameBuffer screen_;

 private:
  std::deque<InputEvent> queue_;
};

// The host the program runs on. Raises a failure when none is installed.
Host& Current();
bool HasCurrent();
// Installs a host (replacing the previous one) and returns it.
Host& Install(std::unique_ptr<Host> h);
void Uninstall();

// Files whose readiness ends a host's wait early, so that the program answers
// at once: the hand-over socket of another instance, the pipe the signal
// handlers write to. Process-wide; the owner removes its file before closing it.
void AddWakeFd(int fd);
void RemoveWakeFd(int fd);
// Waits up to `ms` milliseconds (0: only looks) for one of them to become
// readable; true when one is. Without any, sleeps for the time.
bool WaitForWake(int ms);

}  // namespace host

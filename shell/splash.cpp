#include "shell/splash.h"

#include "core/alerts.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/events.h"
#include "platform/fonts/font_numbers.h"
#include "platform/host/host.h"
#include "platform/quickdraw/devices.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/textedit/textedit.h"
#include "platform/win32/platform_layer.h"
#include "platform/win32/shell_calls.h"
#include "platform/windows/window_manager.h"
#include "shell/program_main.h"
#include "shell/shell_helpers.h"

namespace {

constexpr std::int16_t kTahomaAlert = 153;
// Mouse-down, mouse-up, key-down, key-up and repeated keys.
constexpr std::uint16_t kSplashEndMask = 62;

}  // namespace

namespace {

// The port's drawing state (pen, colours, clip, text style), put back when
// the scope ends, so that a user item's drawing leaves nothing behind.
class SavedDrawState {
 public:
  SavedDrawState() : clip_(tb::NewRgn()) {
    tb::GetPenState(&pen_);
    tb::GetForeColor(&fore_);
    tb::GetBackColor(&back_);
    tb::GetClip(clip_);
    const auto* port = tb::GetQDPort();
    font_ = port->txFont;
    face_ = port->txFace;
    mode_ = port->txMode;
    size_ = port->txSize;
  }
  ~SavedDrawState() {
    tb::SetPenState(&pen_);
    tb::RGBForeColor(&fore_);
    tb::RGBBackColor(&back_);
    tb::SetClip(clip_);
    tb::DisposeRgn(clip_);
    tb::TextFont(font_);
    tb::TextFace(face_);
    tb::TextMode(mode_);
    tb::TextSize(size_);
  }
  SavedDrawState(const SavedDrawState&) = delete;
  SavedDrawState& operator=(const SavedDrawState&) = delete;

 private:
  tb::PenState pen_{};
  tb::RGBColor fore_{}, back_{};
  tb::RgnHandle clip_;
  std::int16_t font_ = 0, mode_ = 0, size_ = 0;
  tb::Style face_ = tb::normal;
};

}  // namespace

void SplashTextDrawProc(tb::DialogPtr dialog, std::int16_t item) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(tb::GetWindowPort(dialog));
  {
    SavedDrawState state;
    std::int16_t type = 0;
    tb::Handle h;
    tb::Rect box{};
    tb::GetDialogItem(dialog, item, &type, &h, &box);
    // Tahoma has no glyphs for a double-byte language: the system's
    // interface font draws the line there.
    std::int16_t font = 0;
    if (IsDBCSSystem())
      font = w32::InterfaceFontNumber();
    else
      tb::GetFNum(tb::Str255("Tahoma"), &font);
    tb::TextFont(font);
    tb::TextFace(tb::normal);
    tb::TextSize(11);
    tb::TextMode(tb::srcOr);
    // Wrapped within the item and centred on each line.
    const std::string line(kVersionLine);
    tb::TETextBox(line.data(), static_cast<std::int32_t>(line.size()), &box, tb::teCenter);
  }
  tb::SetPort(saved);
}

tb::DialogPtr ShowSplashDialog(bool wait) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::DialogPtr dialog = nullptr;
  // An owned pop-up with a border, in front of every window.
  w32::UsePopupBorderStyle();
  // A missing or damaged splash is skipped.
  tb::CatchFailure([&] {
    dialog = tb::GetNewDialog(kSplashDialogId, nullptr, reinterpret_cast<tb::WindowPtr>(-1));
  });
  if (!dialog) {
    tb::SetPort(saved);
    return nullptr;
  }
  // Centred on the main screen, in front of everything.
  const tb::Rect screen = tb::GetMainDevice()->gdRect;
  const tb::Rect content = dialog->contentRect;
  const int width = content.right - content.left;
  const int height = content.bottom - content.top;
  tb::MoveWindow(
      dialog, static_cast<std::int16_t>(screen.left + (screen.right - screen.left - width) / 2),
      static_cast<std::int16_t>(screen.top + (screen.bottom - screen.top - height) / 2), true);
  tb::SetPort(tb::GetWindowPort(dialog));
  tb::SetDialogItemProc(dialog, kSplashVersionItem, SplashTextDrawProc);
  tb::ShowWindow(dialog);
  tb::DrawDialog(dialog);
  // Start-up runs before the event loop: show the splash now.
  tb::PresentScreen();
  if (wait) {
    // Waits in the host's wait between looks (no busy loop); ends on a
    // click or key, when the session ends, or when a test's headless host
    // has no more input to give.
    constexpr std::uint32_t kWaitTicks = 30;
    tb::EventRecord event;
    while (!tb::WaitNextEvent(kSplashEndMask, &event, kWaitTicks)) {
      if (tb::SessionEnding()) break;
      tb::RunModalIdle();
      if (host::HasCurrent() && !host::Current().InputCanCome() && !host::Current().HasInput() &&
          tb::QueuedEventCount() == 0)
        break;
    }
    tb::DisposeDialog(dialog);
    dialog = nullptr;
  }
  tb::SetPort(saved);
  return dialog;
}

void CloseSplashDialog(tb::DialogPtr dialog) {
  if (dialog) tb::DisposeDialog(dialog);
}

bool TahomaFontComplete() {
  constexpr std::uint32_t kNormalAndBold = 2 | 4;
  return (TahomaWeights() & kNormalAndBold) == kNormalAndBold;
}

void CheckTahomaFont() {
  if (!TahomaFontComplete()) AlertErrorFromList(kTahomaAlert);
}

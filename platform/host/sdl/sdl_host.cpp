/*
 * Runs the program's window, input and clipboard on SDL2. The constructor opens the window, the
 * renderer and a streaming texture of the size of screen_; Present copies screen_ through that
 * texture to the window. Pump and WaitInput take SDL events and pass them to Translate, which
 * queues them as input events or drops them. Whenever screen_ changes size, MakeTexture has to
 * follow, or the two no longer match. Clipboard calls go to the X11 clipboard if it could be
 * opened, and otherwise to SDL or the base class.
 */
#include "platform/host/sdl/sdl_host.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/failures/failures.h"
#include "platform/host/keys.h"

namespace host {
namespace {

// Each KMOD mask used here covers the left and the right key. One press of Ctrl sets two bits, so
// code that tests for kModControl alone also sees kModCommand.
std::uint16_t ModifiersFrom(SDL_Keymod m) {
  std::uint16_t bits = 0;
  // The Ctrl key is the command key of the program's shortcuts and also its
  // control modifier.
  if (m & KMOD_CTRL) bits |= kModCommand | kModControl;
  if (m & KMOD_SHIFT) bits |= kModShift;
  if (m & KMOD_ALT) bits |= kModOption;
  if (m & KMOD_CAPS) bits |= kModCapsLock;
  return bits;
}

MouseButton ButtonFrom(std::uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return MouseButton::kLeft;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::kMiddle;
    case SDL_BUTTON_RIGHT:
      return MouseButton::kRight;
    default:
      return MouseButton::kNone;
  }
}

std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

constexpr const char* kNoDisplayAdvice =
    " Run with ORB_HOST=headless, or start a virtual display with xvfb-run.";

// Says which display could not be opened: the one DISPLAY (or
// WAYLAND_DISPLAY) names, or that none is named.
std::string NoDisplayText(const std::string& why) {
  const std::string x11 = EnvText("DISPLAY"), wayland = EnvText("WAYLAND_DISPLAY");
  std::string text;
  if (!x11.empty())
    text = "The display \"" + x11 + "\" could not be opened";
  else if (!wayland.empty())
    text = "The Wayland display \"" + wayland + "\" could not be opened";
  else
    text = "No display is available for the window (DISPLAY is not set)";
  // The reason is optional: the constructor passes an empty one when SDL started with a driver
  // that shows nothing, as there is no SDL error to quote then.
  if (!why.empty()) text += " (" + why + ")";
  return text + "." + kNoDisplayAdvice;
}

}  // namespace

SdlHost::SdlHost(int width, int height) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    tb::Failure(tb::kGenericErr, 0, NoDisplayText(SDL_GetError()));
  }
  // Without a display SDL falls back to drivers that show nothing; those count
  // as no display unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  // With SDL_VIDEODRIVER=dummy the dummy driver is accepted; with the variable unset the same
  // driver counts as a failure.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(asked && std::strcmp(asked, driver) == 0)) {
    SDL_Quit();
    tb::Failure(tb::kGenericErr, 0, NoDisplayText(""));
  }
  window_ = SDL_CreateWindow("Orbidraft", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    // The message is copied before SDL_Quit, because SDL_GetError returns a pointer into SDL's own
    // storage. SDL is shut down by hand here, since the destructor does not run for an object
    // whose constructor did not finish.
    std::string why = SDL_GetError();
    SDL_Quit();
    tb::Failure(tb::kGenericErr, 0,
                "The window cannot be opened (" + why +
                    "). Run with ORB_HOST=headless, or start a virtual display with "
                    "xvfb-run.");
  }
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // The first try lets SDL pick a driver; the second asks for the software renderer by name.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    tb::Failure(tb::kGenericErr, 0, "The window cannot be drawn (" + why + ")");
  }
  float ddpi = 0, hdpi = 0, vdpi = 0;
  // Displays can report nonsense sizes, so a value outside 48 to 600 leaves dpi_ at its default of
  // 96. Adding 0.5 rounds to the nearest whole number: 109.6 becomes 110.
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, &hdpi, &vdpi) == 0 &&
      hdpi >= 48 && hdpi <= 600) {
    dpi_ = static_cast<int>(hdpi + 0.5f);
  }
  int w = width, h = height;
  // The window manager may grant another size than the one asked for, so screen_ takes the size
  // the window really has. MakeTexture reads screen_ and must come after the resize.
  SDL_GetWindowSize(window_, &w, &h);
  screen_.Resize(w, h);
  MakeTexture();
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  // SDL sends SDL_TEXTINPUT events only while text input is on, and Translate needs them for
  // characters outside ASCII.
  SDL_StartTextInput();
  // The clipboard is the X11 CLIPBOARD selection on a connection of its own
  // (XWayland under Wayland); SDL's text-only clipboard stands in without
  // an X display.
  x11Clipboard_ = X11Clipboard::Open();
}

SdlHost::~SdlHost() {
  // Its destructor may wait up to two seconds for a clipboard manager. Without this reset the
  // member would go only after the body, when SDL has already shut down.
  x11Clipboard_.reset();
  // A texture belongs to its renderer, and destroying the renderer frees it, so the texture has to
  // go first.
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlHost::MakeTexture() {
  if (texture_) SDL_DestroyTexture(texture_);
  // Despite its name, SDL_PIXELFORMAT_RGB888 takes four bytes a pixel, and the rows of screen_
  // must have that layout. SDL refuses a texture without width or height, so an empty screen gets
  // one of 1 by 1.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               screen_.width() > 0 ? screen_.width() : 1,
                               screen_.height() > 0 ? screen_.height() : 1);
  if (!texture_) tb::Failure(tb::kMemFullErr, 0, SDL_GetError());
}

void SdlHost::Present() {
  // An empty screen has no pixels to upload, only the 1 by 1 texture that MakeTexture made for it.
  if (screen_.width() <= 0 || screen_.height() <= 0) return;
  SDL_UpdateTexture(texture_, nullptr, screen_.data(), screen_.rowBytes());
  SDL_RenderClear(renderer_);
  // Null rectangles stretch the whole texture over the whole output, which on a high-DPI display
  // can have more pixels than screen_.
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlHost::Pump() {
  if (x11Clipboard_) x11Clipboard_->Pump();
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) Translate(ev);
}

// Returns true when input is queued. A wake from one of the host's own files also ends the wait,
// so false can come back before the time is up.
bool SdlHost::WaitInput(std::uint32_t ticks) {
  Pump();
  if (HasInput()) return true;
  // SDL cannot wait on our own files (the hand-over socket, the signal
  // pipe): wait in short slices and look at them in between.
  constexpr int kSliceMs = 25;
  // Ticks are sixtieths of a second: 30 ticks give 500 ms and 1 tick gives 16 ms. Anything over
  // 600 ticks waits 10 seconds, which also keeps the product within 32 bits.
  const int ms = static_cast<int>(ticks > 600u ? 10000u : ticks * 1000u / 60u);
  const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(ms);
  for (;;) {
    if (WaitForWake(0)) break;
    // Other programs asking for the clipboard are answered while idle.
    if (x11Clipboard_) x11Clipboard_->Pump();
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) break;
    SDL_Event ev;
    // The slice is at least 1 ms, as now is below the deadline here, and the last slice shrinks to
    // what is left.
    const int slice = static_cast<int>(std::min<Uint64>(deadline - now, kSliceMs));
    // SDL has already taken this event off its queue, so it must be translated here or it is lost.
    // An event that Translate drops queues nothing, and the wait goes on.
    if (SDL_WaitEventTimeout(&ev, slice)) {
      Translate(ev);
      Pump();
      if (HasInput()) break;
    }
  }
  return HasInput();
}

// Gives the right and bottom edges of the usable area, not its extent: an area at y = 25 with a
// height of 1055 yields 1080. PlaceWindow needs edges to clamp positions. If SDL cannot tell, the
// size of screen_ is used.
void SdlHost::DesktopSize(int& width, int& height) const {
  SDL_Rect usable{0, 0, screen_.width(), screen_.height()};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) {
    width = screen_.width();
    height = screen_.height();
    return;
  }
  width = usable.x + usable.w;
  height = usable.y + usable.h;
}

void SdlHost::WindowPlace(int& x, int& y, int& width, int& height) const {
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &width, &height);
}

void SdlHost::PlaceWindow(int x, int y, int width, int height) {
  int dw = 0, dh = 0;
  DesktopSize(dw, dh);
  // std::max keeps the upper bound from falling below the lower one, which std::clamp does not
  // allow. With a desktop 1920 wide, a width of 3000 becomes 1920, and x is then forced to 0. The
  // size is settled before the position, which depends on it.
  width = std::clamp(width, 200, std::max(200, dw));
  height = std::clamp(height, 150, std::max(150, dh));
  x = std::clamp(x, 0, std::max(0, dw - width));
  y = std::clamp(y, 0, std::max(0, dh - height));
  SDL_SetWindowSize(window_, width, height);
  SDL_SetWindowPosition(window_, x, y);
  int w = width, h = height;
  SDL_GetWindowSize(window_, &w, &h);
  // Brings screen_ and the texture in line at once instead of waiting for SDL's size event to
  // reach Translate.
  if (w != screen_.width() || h != screen_.height()) {
    screen_.Resize(w, h);
    MakeTexture();
  }
}

std::uint32_t SdlHost::Ticks() const {
  // The product is formed in 64 bits and cut to 32 only at the end: 1500 ms give 90 ticks. The
  // count wraps to 0 after about 828 days.
  return static_cast<std::uint32_t>(SDL_GetTicks64() * 60 / 1000);
}

void SdlHost::SetTitle(std::string_view utf8) {
  // A string_view need not end in a zero byte, so a string is made for SDL.
  SDL_SetWindowTitle(window_, std::string(utf8).c_str());
}

std::string SdlHost::ClipboardText() {
  if (x11Clipboard_) {
    std::vector<std::uint8_t> bytes;
    // Text over 16 MiB, or a failed read, comes back as an empty string.
    if (!x11Clipboard_->Read(kTextTarget, std::size_t{16} << 20, bytes)) return {};
    return {bytes.begin(), bytes.end()};
  }
  if (!SDL_HasClipboardText()) return {};
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  // SDL hands out a copy that the caller must release with SDL_free.
  SDL_free(text);
  return out;
}

void SdlHost::SetClipboardText(std::string_view utf8) {
  if (x11Clipboard_) {
    // The same bytes are offered under both target names, so a program that asks for either one
    // gets the text.
    const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
    x11Clipboard_->SetItems(
        {{std::string(kTextTarget), bytes}, {std::string(kPlainTextTarget), bytes}});
    return;
  }
  SDL_SetClipboardText(std::string(utf8).c_str());
}

void SdlHost::SetClipboardItems(const std::vector<ClipboardItem>& items) {
  if (x11Clipboard_) {
    x11Clipboard_->SetItems(items);
  } else {
    Host::SetClipboardItems(items);
  }
}

std::vector<std::string> SdlHost::ClipboardTargets() {
  return x11Clipboard_ ? x11Clipboard_->Targets() : Host::ClipboardTargets();
}

bool SdlHost::ReadClipboardItem(std::string_view target, std::size_t limit,
                                std::vector<std::uint8_t>& out) {
  return x11Clipboard_ ? x11Clipboard_->Read(target, limit, out)
                       : Host::ReadClipboardItem(target, limit, out);
}

std::uint64_t SdlHost::ClipboardSerial() {
  return x11Clipboard_ ? x11Clipboard_->Serial() : Host::ClipboardSerial();
}

bool SdlHost::IsKeyDown(std::uint16_t keyCode) const {
  int count = 0;
  const std::uint8_t* state = SDL_GetKeyboardState(&count);
  // All scancodes are tried because several can share a key code: either GUI key counts as
  // kVK_Command. The state is as fresh as the last events SDL took in, so it stands still unless
  // something pumps.
  for (int sc = 0; sc < count; ++sc) {
    if (state[sc] && KeyCodeForScancode(sc) == keyCode) return true;
  }
  return false;
}

bool SdlHost::IsButtonDown() const {
  return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
}

void SdlHost::MousePosition(int& x, int& y) const { SDL_GetMouseState(&x, &y); }

std::uint16_t SdlHost::Modifiers() const { return ModifiersFrom(SDL_GetModState()); }

// Fills in time, modifiers and pointer position for every kind first, then lets each case replace
// what its event knows better. Leaving by return drops the event; leaving by break queues it.
void SdlHost::Translate(const SDL_Event& ev) {
  InputEvent e;
  e.ticks = Ticks();
  e.modifiers = ModifiersFrom(SDL_GetModState());
  SDL_GetMouseState(&e.x, &e.y);
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputKind::kMouseDown : InputKind::kMouseUp;
      // The event carries the place of the click itself; by the time it is read the pointer may
      // have moved on.
      e.x = ev.button.x;
      e.y = ev.button.y;
      e.button = ButtonFrom(ev.button.button);
      e.clicks = ev.button.clicks;
      break;
    case SDL_MOUSEMOTION:
      e.kind = InputKind::kMouseMove;
      e.x = ev.motion.x;
      e.y = ev.motion.y;
      break;
    case SDL_MOUSEWHEEL:
      e.kind = InputKind::kWheel;
      e.wheelX = ev.wheel.x;
      e.wheelY = ev.wheel.y;
      // A flipped wheel reports its amounts reversed; negating them gives both settings the same
      // sign.
      if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        e.wheelX = -e.wheelX;
        e.wheelY = -e.wheelY;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      e.kind = ev.type == SDL_KEYDOWN ? InputKind::kKeyDown : InputKind::kKeyUp;
      e.keyCode = KeyCodeForScancode(ev.key.keysym.scancode);
      if (e.keyCode == kVK_None) return;
      // Takes the modifiers held when the key went down or up, not those held now.
      e.modifiers = ModifiersFrom(static_cast<SDL_Keymod>(ev.key.keysym.mod));
      e.repeat = ev.key.repeat != 0;
      // The character follows the layout's key symbol where it is ASCII.
      SDL_Keycode sym = ev.key.keysym.sym;
      bool shift = (e.modifiers & kModShift) != 0;
      std::uint8_t special = CharForKey(e.keyCode, shift);
      // Both the layout's symbol and the table's character must be printable. Return, Tab and the
      // arrows fail this and keep the table's character, as does keypad 5, whose SDL symbol lies
      // far above 127.
      if (sym >= 32 && sym < 127 && special >= 32 && special < 127) {
        char c = static_cast<char>(sym);
        // Letters are raised by subtracting 32, so the key that types z on a German layout gives
        // 'z', or 'Z' with shift. Other shifted keys take the shifted character from the table.
        if (shift && c >= 'a' && c <= 'z')
          c = static_cast<char>(c - 32);
        else if (shift)
          c = static_cast<char>(special);
        e.charCode = static_cast<std::uint8_t>(c);
      } else {
        e.charCode = special;
      }
      break;
    }
    case SDL_TEXTINPUT: {
      // ASCII arrives with the key events; only other characters come as text.
      std::string text = ev.text.text;
      bool ascii = true;
      // One byte of 0x80 or more is enough to keep the whole text, since UTF-8 uses such bytes for
      // every character outside ASCII.
      for (unsigned char c : text) ascii = ascii && c < 0x80;
      if (ascii) return;
      e.kind = InputKind::kText;
      e.text = std::move(text);
      break;
    }
    case SDL_DROPFILE:
      e.kind = InputKind::kDropFile;
      if (ev.drop.file) {
        e.text = ev.drop.file;
        // In SDL2 the receiver of a drop event owns the file name and must free it, so it is
        // copied first.
        SDL_free(ev.drop.file);
      }
      break;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL sends this event for changes by the user and by the program alike. screen_ and the
          // texture are renewed before the event is queued, so whoever handles kResized already
          // finds the new size.
          screen_.Resize(ev.window.data1, ev.window.data2);
          MakeTexture();
          e.kind = InputKind::kResized;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          e.kind = InputKind::kExposed;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          e.kind = InputKind::kFocusGained;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          e.kind = InputKind::kFocusLost;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          e.kind = InputKind::kClose;
          break;
        default:
          return;
      }
      break;
    case SDL_QUIT:
      e.kind = InputKind::kQuit;
      break;
    default:
      return;
  }
  Queue(std::move(e));
}

}  // namespace host

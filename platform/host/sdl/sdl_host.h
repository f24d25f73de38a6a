// The SDL host: one resizable SDL2 window shows the frame buffer; SDL's mouse,
// keyboard, text, clipboard, dropped-file, focus and close events become the
// host's input events.
#pragma once

#include <memory>

#include <cstdint>
#include <string_view>

#include "platform/host/host.h"
#include "platform/host/x11/x11_clipboard.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace host {

class SdlHost : public Host {
 public:
  // Opens the window. Raises a failure that says what to do when no display
  // is available.
  SdlHost(int width, int height);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  std::string_view Name() const override { return "sdl"; }
  void Present() override;
  void Pump() override;
  bool WaitInput(std::uint32_t ticks) override;
  std::uint32_t Ticks() const override;
  int Dpi() const override { return dpi_; }
  void SetTitle(std::string_view utf8) override;
  std::string ClipboardText() override;
  void SetClipboardText(std::string_view utf8) override;
  void SetClipboardItems(const std::vector<ClipboardItem>& items) override;
  std::vector<std::string> ClipboardTargets() override;
  bool ReadClipboardItem(std::string_view target, std::size_t limit,
                         std::vector<std::uint8_t>& out) override;
  std::uint64_t ClipboardSerial() override;
  bool IsKeyDown(std::uint16_t keyCode) const override;
  bool IsButtonDown() const override;
  void MousePosition(int& x, int& y) const override;
  std::uint16_t Modifiers() const override;
  // The window's place on the display (kept within its usable area) and the
  // usable area's size.
  void PlaceWindow(int x, int y, int width, int height) override;
  void WindowPlace(int& x, int& y, int& width, int& height) const override;
  void DesktopSize(int& width, int& height) const override;

 private:
  void Translate(const SDL_Event& ev);
  void MakeTexture();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int dpi_ = 96;
  std::unique_ptr<X11Clipboard> x11Clipboard_;
};

// The toolbox virtual key code of an SDL scancode, or kVK_None.
std::uint16_t KeyCodeForScancode(int scancode);

}  // namespace host

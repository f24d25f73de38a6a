// The program's Windows string table (the texts the entry and the start-up
// failure box load by number) and the calls that read it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/win32_types.h"

inline constexpr std::uint32_t kStrInitErrorCaption = 2048;
inline constexpr std::uint32_t kStrFrameTitle = 2176;
inline constexpr std::uint32_t kStrHelpFileName = 2177;

// Copies string `id` into buffer (cut to size - 1, zero-terminated) and
// answers its length; 0 and an empty buffer for an unknown id.
int LoadStringA(w32::HINSTANCE module, std::uint32_t id, char* buffer, int size);

// The Windows message box of the start-up failures. There is no window to
// show it in when start-up fails this early, so it goes to the error output;
// answers IDOK (1).
int MessageBoxA(w32::HWND owner, const char* text, const char* caption, std::uint32_t type);
// The last box shown (for the tests of the start-up failures).
struct ShownMessageBox {
  std::string caption;
  std::string text;
};
const ShownMessageBox& LastMessageBox();

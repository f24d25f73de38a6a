// The program's Windows resources: the string table (the texts the entry
// and the start-up failure box load by number), the frame's accelerator
// table "ASIAcc", and the calls that read them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/accelerators.h"
#include "platform/win32/win32_types.h"

inline constexpr std::uint32_t kStrInitErrorCaption = 2048;
inline constexpr std::uint32_t kStrFrameTitle = 2176;
inline constexpr std::uint32_t kStrHelpFileName = 2177;

// Copies string `id` into buffer (cut to size - 1, zero-terminated) and
// answers its length; 0 and an empty buffer for an unknown id.
int LoadStringA(w32::HINSTANCE module, std::uint32_t id, char* buffer, int size);

// The accelerator table of that name: "ASIAcc" holds the Windows edit keys,
// Alt+Backspace 512, Shift+Delete 514, Ctrl+Insert 515 and Shift+Insert 516
// (frame commands that the program takes as Undo, Cut, Copy and Paste).
// Null for any other name. The caller frees it (DestroyAcceleratorTable).
w32::HACCEL LoadAcceleratorsA(w32::HINSTANCE module, const char* name);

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

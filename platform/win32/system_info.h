// Screen, metrics, colours and the process's own places.
#pragma once

#include "platform/win32/win32_types.h"

namespace w32 {

// Sizes of our window frames and of the screen (see the window manager's theme).
int GetSystemMetrics(int index);
// The theme's colour of a system colour index (0 for an unknown index).
COLORREF GetSysColor(int index);
// Screen resolution for LOGPIXELSX / LOGPIXELSY (the host's dpi); 0 otherwise.
int GetScreenDeviceCaps(int index);
// The whole screen, and the client area where document windows live.
void GetDesktopRect(RECT* r);
void GetDesktopClientArea(RECT* r);

// The executable's path; answers its length, or `size` (cut and zero-ended,
// ERROR_INSUFFICIENT_BUFFER) when it does not fit, 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR out, DWORD size);
// The current folder; answers its length, or the size needed (with the zero)
// when `size` is too small.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR out);

// High bit set while the key is down (only VK_ESCAPE is known).
short GetAsyncKeyState(int vkey);
BOOL MessageBeep(UINT type);

}  // namespace w32

// The Windows tooltip control over our tooltips (tooltips.h): the class
// "tooltips_class32", registered by InitCommonControls, and its messages.
// Tool rectangles are in the client coordinates of the tool's window.
#pragma once

#include "platform/win32/win32_types.h"

namespace w32 {

inline constexpr const char* TOOLTIPS_CLASSA = "tooltips_class32";

inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr UINT TTF_SUBCLASS = 0x0010;

inline constexpr UINT TTM_ACTIVATE = 0x0400 + 1;
inline constexpr UINT TTM_SETDELAYTIME = 0x0400 + 3;
inline constexpr UINT TTM_ADDTOOLA = 0x0400 + 4;
inline constexpr UINT TTM_DELTOOLA = 0x0400 + 5;
inline constexpr UINT TTM_SETTOOLINFOA = 0x0400 + 9;
inline constexpr UINT TTM_POP = 0x0400 + 28;
inline constexpr WPARAM TTDT_INITIAL = 3;

struct TOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  std::uintptr_t uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
};

// Registers the common controls' classes (the tooltip control); may be
// called more than once.
void InitCommonControls();

}  // namespace w32

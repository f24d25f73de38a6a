/*
 * Answers Windows questions about the screen, its colours, the program's paths and the Escape key
 * from this platform's own sources. Screen sizes start from ScreenBounds, which the metrics and
 * the desktop rectangles share, and are combined with the theme's constants, so a change in the
 * theme changes the answers too. The two path calls treat a short buffer differently:
 * GetModuleFileNameA cuts the text to fit, while GetCurrentDirectoryA leaves the buffer alone and
 * answers the size needed.
 */
#include "platform/win32/system_info.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/events/events.h"
#include "platform/host/host.h"
#include "platform/quickdraw/ports.h"
#include "platform/win32/shell_calls.h"
#include "platform/win32/win32_constants.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace w32 {
namespace {

tb::Rect ScreenBounds() {
  // The host's frame buffer gives the size when there is a host; otherwise the screen port does.
  // tb::Rect is filled in the order top, left, bottom, right, unlike RECT.
  if (host::HasCurrent()) {
    const auto& fb = host::Current().Screen();
    return tb::Rect{0, 0, static_cast<std::int16_t>(fb.height()),
                    static_cast<std::int16_t>(fb.width())};
  }
  return tb::GetPortBounds(tb::GetScreenPort());
}

}  // namespace

int GetSystemMetrics(int index) {
  using namespace tb::theme;
  tb::Rect s = ScreenBounds();
  int width = s.right - s.left, height = s.bottom - s.top;
  switch (index) {
    case SM_CXSCREEN:
      return width;
    case SM_CYSCREEN:
      return height;
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED:
      return width;
    case SM_CYFULLSCREEN:
      // This is the client height of a maximized window, so the caption comes off as well as the
      // menu bar; SM_CYMAXIMIZED below keeps the caption in.
      return height - kMenuBarHeight - kCaptionHeight;
    case SM_CYMAXIMIZED:
      return height - kMenuBarHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
      return kScrollBarWidth;
    case SM_CYCAPTION:
      return kCaptionHeight + 1;
    case SM_CYSMCAPTION:
      return kSmallCaptionHeight + 1;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kDialogFrameWidth;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return kFrameWidth;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return kEdge;
    case SM_CYMENU:
      return kMenuBarHeight - 1;
    case SM_CXSIZE:
      return kCaptionButtonWidth;
    case SM_CYSIZE:
      return kCaptionButtonHeight;
    case SM_CXMIN:
    case SM_CXMINTRACK:
      return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
      // The smallest height leaves room for the caption and the frame above and below, with no
      // client area.
      return kCaptionHeight + 2 * kFrameWidth;
    case SM_CXMAXTRACK:
      // A window may be dragged a frame's width past the screen on each side, so that its client
      // area can fill the whole width.
      return width + 2 * kFrameWidth;
    case SM_CYMAXTRACK:
      return height + 2 * kFrameWidth;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_MOUSEPRESENT:
      return 1;
    case SM_DBCSENABLED: {
      // Double-byte systems: Japanese, Korean and Chinese.
      const WORD language = PRIMARYLANGID(GetUserDefaultLangID());
      // InterfaceFontNumber tests the same three primary ids; the two must agree, or the program
      // would be told of a double-byte system without getting its font.
      return language == 0x11 || language == 0x12 || language == 0x04 ? 1 : 0;
    }
    default:
      // An index not handled here gives 0, which a caller cannot tell from a real metric of 0.
      return 0;
  }
}

COLORREF GetSysColor(int index) {
  using namespace tb::theme;
  std::uint32_t c;
  switch (index) {
    case COLOR_SCROLLBAR:
      c = kFace;
      break;
    case COLOR_BACKGROUND:
      c = kDesktop;
      break;
    case COLOR_ACTIVECAPTION:
      c = kActiveCaption;
      break;
    case COLOR_INACTIVECAPTION:
      c = kInactiveCaption;
      break;
    case COLOR_MENU:
      c = kFace;
      break;
    case COLOR_WINDOW:
      c = kWindow;
      break;
    case COLOR_WINDOWFRAME:
      c = kDarkShadow;
      break;
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT:
      c = kWindowText;
      break;
    case COLOR_CAPTIONTEXT:
      c = kCaptionText;
      break;
    case COLOR_ACTIVEBORDER:
    case COLOR_INACTIVEBORDER:
      c = kFace;
      break;
    case COLOR_APPWORKSPACE:
      c = kWorkspace;
      break;
    case COLOR_HIGHLIGHT:
      c = kHighlightFill;
      break;
    case COLOR_HIGHLIGHTTEXT:
      c = kHighlightText;
      break;
    case COLOR_BTNFACE:
      c = kFace;
      break;
    case COLOR_BTNSHADOW:
      c = kShadow;
      break;
    case COLOR_GRAYTEXT:
      c = kGrayText;
      break;
    case COLOR_INACTIVECAPTIONTEXT:
      c = kInactiveCaptionText;
      break;
    case COLOR_BTNHIGHLIGHT:
      c = kHighlight;
      break;
    case COLOR_3DDKSHADOW:
      c = kDarkShadow;
      break;
    case COLOR_3DLIGHT:
      c = kLight;
      break;
    case COLOR_INFOBK:
      c = kInfoBack;
      break;
    default:
      // An unknown index answers 0, which is also the value of black.
      return 0;
  }
  // Theme colours hold red in the high byte and COLORREF holds it in the low one, so the bytes
  // change places: 0x112233 becomes 0x332211.
  return RGB(static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c));
}

int GetScreenDeviceCaps(int index) {
  if (index != LOGPIXELSX && index != LOGPIXELSY) return 0;
  // 96 dots per inch is the usual Windows value for unscaled screens, used here when no host can
  // tell.
  return host::HasCurrent() ? host::Current().Dpi() : 96;
}

void GetDesktopRect(RECT* r) {
  tb::Rect s = ScreenBounds();
  *r = RECT{s.left, s.top, s.right, s.bottom};
}

void GetDesktopClientArea(RECT* r) {
  // Before the window manager is ready its client rectangle cannot be asked for, so the screen
  // less the menu bar stands in for it.
  if (!tb::IsWindowManagerReady()) {
    GetDesktopRect(r);
    r->top += tb::theme::kMenuBarHeight;
    return;
  }
  tb::Rect c = tb::GetDesktopClientRect();
  *r = RECT{c.left, c.top, c.right, c.bottom};
}

DWORD GetModuleFileNameA(HMODULE, LPSTR out, DWORD size) {
  if (!out || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::vector<char> buf(4096);
  // readlink writes no ending zero and answers the length, so the code below goes by n and adds
  // the zero itself.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    out[0] = '\0';
    return 0;
  }
  auto len = static_cast<DWORD>(n);
  // A length equal to size is already too long, as the zero needs a byte. For a path of 10
  // characters, size 10 gives 9 characters and the answer 10 with an error set; size 11 also
  // answers 10, but with ERROR_SUCCESS.
  if (len >= size) {
    std::memcpy(out, buf.data(), size - 1);
    out[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(out, buf.data(), len);
  out[len] = '\0';
  SetLastError(ERROR_SUCCESS);
  return len;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR out) {
  std::vector<char> buf(4096);
  if (!getcwd(buf.data(), buf.size())) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  auto len = static_cast<DWORD>(std::strlen(buf.data()));
  // An answer below size means success: "/home" with size 5 gives 6 and copies nothing, with size
  // 6 it gives 5.
  if (!out || size <= len) return len + 1;
  std::memcpy(out, buf.data(), len + 1);
  return len;
}

short GetAsyncKeyState(int vkey) {
  if (vkey != VK_ESCAPE) return 0;
  // The top bit of the 16-bit answer means that the key is down, so the short is negative; callers
  // can test its sign or that bit.
  return tb::EscapePressed() ? static_cast<short>(0x8000) : 0;
}

BOOL MessageBeep(UINT) {
  // The bell character goes to stderr, so a sound depends on the terminal behind it; the beep type
  // is ignored.
  std::fputc('\a', stderr);
  return TRUE;
}

}  // namespace w32

/*
 * Provides the window procedure of the Windows tooltip class and maps its messages to the
 * toolbox's own tooltips. InitCommonControls must run before a window of the class is created.
 * Each tool is kept under its control and a key made from its window and id, with its rectangle in
 * global coordinates and its text in Mac Roman.
 */
#include "platform/dialogs/tooltip_control.h"

#include <cstring>
#include <string>

#include "platform/dialogs/tooltips.h"
#include "platform/quickdraw/geometry.h"
#include "platform/text/windows_text.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"

namespace w32 {
namespace {

// The tool's rectangle in global coordinates.
tb::Rect GlobalToolRect(HWND hwnd, const RECT& r) {
  int dx = 0, dy = 0;
  // A toolbox window's rectangle is offset by its content origin; for other windows GetWindowRect
  // gives it, and if that fails the offset stays 0.
  if (tb::WindowPtr w = ToolboxWindowOf(hwnd)) {
    const tb::Rect content = tb::GetWindowContentRect(w);
    dx = content.left;
    dy = content.top;
  } else {
    RECT wr{};
    if (GetWindowRect(hwnd, &wr)) {
      dx = wr.left;
      dy = wr.top;
    }
  }
  return tb::Rect{static_cast<std::int16_t>(r.top + dy), static_cast<std::int16_t>(r.left + dx),
                  static_cast<std::int16_t>(r.bottom + dy),
                  static_cast<std::int16_t>(r.right + dx)};
}

// A tool's key: its window and id, folded into one number.
std::uintptr_t ToolKey(const TOOLINFOA& ti) {
  return reinterpret_cast<std::uintptr_t>(ti.hwnd) * 31u + ti.uId;
}

std::string ToolText(const TOOLINFOA& ti) {
  if (!ti.lpszText) return {};
  // The text is read up to its zero, at most 255 characters, as the control
  // keeps it in a 256-byte buffer.
  const void* zero = std::memchr(ti.lpszText, 0, 256);
  const std::size_t n =
      zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - ti.lpszText) : 255;
  return tb::WindowsToMacRoman(std::string_view(ti.lpszText, n));
}

LRESULT TooltipProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case TTM_ADDTOOLA:
    case TTM_SETTOOLINFOA: {
      const auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      // A record up to one LPARAM short is accepted, as its trailing field isn't read here.
      if (!ti || ti->cbSize < sizeof(TOOLINFOA) - sizeof(LPARAM)) return FALSE;
      const tb::Rect r = GlobalToolRect(ti->hwnd, ti->rect);
      const std::string text = ToolText(*ti);
      // Setting a tool without text or area removes it, so no empty tip can appear.
      if (text.empty() || tb::EmptyRect(&r)) {
        tb::RemoveTooltipTool(h, ToolKey(*ti));
      } else {
        tb::SetTooltipTool(h, ToolKey(*ti), r, text);
      }
      return TRUE;
    }
    case TTM_DELTOOLA: {
      const auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (ti) tb::RemoveTooltipTool(h, ToolKey(*ti));
      return 0;
    }
    case TTM_ACTIVATE:
      tb::ActivateTooltips(h, wParam != 0);
      return 0;
    case TTM_SETDELAYTIME:
      if (wParam == TTDT_INITIAL) {
        // The low word is read as signed, so -1 brings back the default. Others go from
        // milliseconds to sixtieths of a second: 500 becomes 30.
        const int ms = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        tb::SetTooltipDelay(
            h, ms < 0 ? tb::kTooltipDelay : static_cast<std::uint32_t>(ms * 60 / 1000));
      }
      return 0;
    case WM_DESTROY:
      // Drops what is kept under this window, since its handle ends here.
      tb::RemoveTooltipControl(h);
      return 0;
    default:
      return DefWindowProcA(h, msg, wParam, lParam);
  }
}

}  // namespace

void InitCommonControls() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = TooltipProc;
  wc.lpszClassName = TOOLTIPS_CLASSA;
  RegisterClassA(&wc);  // already registered: nothing to do
}

}  // namespace w32

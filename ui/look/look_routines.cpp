#include "ui/look/look_routines.h"

#include <map>
#include <utility>

#include "platform/dialogs/tooltip_control.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/text/windows_text.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "ui/draw_state.h"
#include "ui/hovered_frame.h"
#include "ui/look_colors.h"

TooltipRecord gTooltipRecord;

namespace {

HintTextProc& HintProc() {
  static HintTextProc proc;
  return proc;
}

bool gToolTipsOn = true;

// Native window → its tooltip control.
std::map<w32::HWND, w32::HWND>& Controls() {
  static std::map<w32::HWND, w32::HWND> controls;
  return controls;
}

w32::HWND NativeOf(const fw::TWindow* window) {
  if (!window || !window->GetWMgrWindow()) return nullptr;
  return w32::NativeWindowOf(window->GetWMgrWindow());
}

// Sets the window's one tool: `frame` (global) with `text` (Mac Roman); an
// empty text or rectangle removes it.
void AddToolTip(w32::HWND control, w32::HWND native, const tb::WindowPtr wm, const tb::Rect& frame,
                const tb::Str255& text) {
  const tb::Rect content = wm ? tb::GetWindowContentRect(wm) : tb::Rect{};
  std::string windowsText = tb::MacRomanToWindows(text.View());
  w32::TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = w32::TTF_SUBCLASS;
  ti.hwnd = native;
  ti.uId = 0;
  if (!tb::EmptyRect(&frame))
    ti.rect = w32::RECT{frame.left - content.left, frame.top - content.top,
                        frame.right - content.left, frame.bottom - content.top};
  ti.lpszText = windowsText.data();
  w32::SendMessageA(control, w32::TTM_ADDTOOLA, 0, reinterpret_cast<w32::LPARAM>(&ti));
}

}  // namespace

bool TooltipRecordMatches(const TooltipRecord& record, const fw::TWindow* window,
                          const tb::Rect& frame, const tb::Str255& text) {
  return record.window == window && record.frame == frame && record.text == text;
}

void TooltipRecordSet(TooltipRecord& record, fw::TWindow* window, const tb::Rect& frame,
                      const tb::Str255& text) {
  record.window = window;
  record.frame = frame;
  record.text = text;
}

void SetHintTextProc(HintTextProc proc) { HintProc() = std::move(proc); }

bool LookUpHintText(std::int16_t hint, tb::Str255& text) {
  return HintProc() && HintProc()(hint, text);
}

void SetToolTipsOn(bool on) { gToolTipsOn = on; }

w32::HWND AddWindowTooltipControl(fw::TWindow* window) {
  w32::HWND native = NativeOf(window);
  if (!native) return nullptr;
  auto it = Controls().find(native);
  if (it != Controls().end() && w32::IsWindow(it->second)) return it->second;
  w32::InitCommonControls();
  w32::HWND control = w32::CreateWindowExA(
      0, w32::TOOLTIPS_CLASSA, nullptr, w32::TTS_ALWAYSTIP, w32::CW_USEDEFAULT, w32::CW_USEDEFAULT,
      w32::CW_USEDEFAULT, w32::CW_USEDEFAULT, native, nullptr, nullptr, nullptr);
  if (!control) return nullptr;
  w32::SendMessageA(control, w32::TTM_ACTIVATE, gToolTipsOn ? 1 : 0, 0);
  Controls()[native] = control;
  return control;
}

w32::HWND WindowTooltipControl(const fw::TWindow* window) {
  w32::HWND native = NativeOf(window);
  if (!native) return nullptr;
  auto it = Controls().find(native);
  if (it == Controls().end() || !w32::IsWindow(it->second)) return nullptr;
  return it->second;
}

void RemoveWindowTooltipControl(const fw::TWindow* window) {
  w32::HWND native = NativeOf(window);
  if (!native) return;
  auto it = Controls().find(native);
  if (it == Controls().end()) return;
  if (w32::IsWindow(it->second)) w32::DestroyWindow(it->second);
  Controls().erase(it);
  if (gTooltipRecord.window == window) gTooltipRecord = {};
}

void ForgetWindowTooltipControls() {
  Controls().clear();
  gTooltipRecord = {};
}

bool DrawHelpBalloonForView(fw::TView* view, std::int16_t hint, const tb::Str255& text,
                            const tb::Rect& frame) {
  fw::TWindow* window = view ? view->GetWindow() : nullptr;
  w32::HWND control = WindowTooltipControl(window);
  if (!control) return false;
  w32::HWND native = NativeOf(window);
  if (gToolTipsOn) {
    tb::Str255 shown = text;
    if (shown.Empty()) LookUpHintText(hint, shown);
    if (shown.Empty()) return false;
    tb::Rect r = frame;
    if (tb::EmptyRect(&r)) GetViewGlobalFrame(*view, r);
    if (!TooltipRecordMatches(gTooltipRecord, window, r, shown)) {
      TooltipRecordSet(gTooltipRecord, window, r, shown);
      AddToolTip(control, native, window->GetWMgrWindow(), r, shown);
    }
    return true;
  }
  const tb::Rect none{};
  if (!TooltipRecordMatches(gTooltipRecord, nullptr, none, tb::Str255())) {
    TooltipRecordSet(gTooltipRecord, nullptr, none, tb::Str255());
    AddToolTip(control, native, window->GetWMgrWindow(), none, tb::Str255());
  }
  return false;
}

void BroadcastToFloatingWindows(bool on) {
  SetToolTipsOn(on);
  for (const auto& [native, control] : Controls()) {
    if (w32::IsWindow(control)) w32::SendMessageA(control, w32::TTM_ACTIVATE, on ? 1 : 0, 0);
  }
}

void DrawGrowBox3D(fw::TWindow* window, const tb::Rect& box) {
  if (!window || !window->GetWMgrWindow() || !window->GetWMgrWindow()->hasGrow) return;
  if (!window->Focus()) return;
  SaveDrawState state;
  tb::RgnHandle saved = tb::NewRgn();
  tb::GetClip(saved);
  tb::RgnHandle clip = tb::NewRgn();
  tb::RectRgn(clip, &box);
  tb::SectRgn(clip, saved, clip);
  if (!tb::EmptyRgn(clip)) {
    tb::SetClip(clip);
    tb::RGBForeColor(&gFaceColour);
    tb::PaintRect(&box);
    bool placing = false;
    const bool maximised = w32::QueryWindowPlacement(window->GetWMgrWindow(), &placing) != 0;
    if (!maximised) {
      const int s = (box.right - box.left - 9) / 3;
      auto diagonal = [&](const tb::RGBColor& colour, int d) {
        tb::RGBForeColor(&colour);
        tb::MoveTo(static_cast<std::int16_t>(box.right - d), box.bottom);
        tb::LineTo(box.right, static_cast<std::int16_t>(box.bottom - d));
      };
      int d = s + 2;
      for (int ridge = 0; ridge < 3; ++ridge) {
        diagonal(gShadowColour, d);
        diagonal(gShadowColour, d + 1);
        diagonal(gHighlightColour, d + 2);
        d += s + 1;
      }
    }
  }
  tb::SetClip(saved);
  tb::DisposeRgn(clip);
  tb::DisposeRgn(saved);
}

void DimRectangle(const tb::Rect& rect, std::int16_t depth) {
  SaveDrawState state;
  if (depth >= 4) {
    const tb::RGBColor lightGray{0xEEEE, 0xEEEE, 0xEEEE};
    tb::RGBForeColor(&lightGray);
    tb::PenMode(tb::blend);
  } else {
    tb::PenPat(&tb::kGrayPat);
    tb::PenMode(tb::patBic);
  }
  tb::PaintRect(&rect);
}

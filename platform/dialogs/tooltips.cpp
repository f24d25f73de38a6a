#include "platform/dialogs/tooltips.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/dialogs/dialog_internal.h"
#include "platform/events/events.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace tb {
namespace {

struct Tool {
  Rect rect;
  std::string text;
};

struct Control {
  std::map<std::uintptr_t, Tool> tools;
  bool active = true;
  std::uint32_t delay = kTooltipDelay;
};

struct State {
  std::map<const void*, Control> controls;
  int hookId = -1;
  // The pointer's last place and since when it rests there.
  Point lastMouse{-32768, -32768};
  std::uint32_t restingSince = 0;
  // The tip on screen.
  WindowPtr tipWindow = nullptr;
  std::string shownText;
  const void* shownControl = nullptr;
  std::uintptr_t shownTool = 0;
};

State& S() {
  static State state;
  return state;
}

void Hide() {
  State& s = S();
  if (s.tipWindow && IsOurWindow(s.tipWindow)) DisposeWindow(s.tipWindow);
  s.tipWindow = nullptr;
  s.shownText.clear();
  s.shownControl = nullptr;
}

// Paints the tip window: the info colour, a frame and the text.
void DrawTip(WindowPtr w, const std::string& text) {
  ScopedPort sp(GetWindowPort(w));
  dlg::UseDialogFont();
  Rect all = w->port.portRect;
  RGBColor back = theme::ToRGB(theme::kInfoBack);
  RGBForeColor(&back);
  PaintRect(&all);
  RGBColor black{};
  RGBForeColor(&black);
  FrameRect(&all);
  Rect line = all;
  line.left = 4;
  dlg::DrawTextLine(line, text, true);
}

void Show(const void* control, std::uintptr_t id, const Tool& tool, Point mouse) {
  State& s = S();
  Hide();
  if (!IsWindowManagerReady()) return;
  GrafPtr screenPort = GetScreenPort();
  std::int16_t width = 0;
  {
    ScopedPort sp(screenPort);
    dlg::UseDialogFont();
    width = static_cast<std::int16_t>(
        TextWidth(tool.text.data(), 0, static_cast<std::int16_t>(tool.text.size())) + 8);
  }
  const Rect screen = screenPort->portRect;
  std::int16_t left =
      std::min<std::int16_t>(mouse.h, static_cast<std::int16_t>(screen.right - width));
  std::int16_t top = static_cast<std::int16_t>(mouse.v + 20);
  if (top + 18 > screen.bottom) top = static_cast<std::int16_t>(mouse.v - 22);
  Rect bounds{top, left, static_cast<std::int16_t>(top + 18),
              static_cast<std::int16_t>(left + width)};
  WindowPtr w = NewCWindow(nullptr, &bounds, "", false, plainDBox, kInFront, false, 0);
  SetWindowLayer(w, WindowLayer::kPopup);
  ShowWindow(w);
  DrawTip(w, tool.text);
  Rect all = w->port.portRect;
  ValidWindowRect(w, &all);
  PresentScreen();
  s.tipWindow = w;
  s.shownText = tool.text;
  s.shownControl = control;
  s.shownTool = id;
}

void EnsureHook() {
  State& s = S();
  if (s.hookId < 0) s.hookId = AddEventFetchHook([] { PollTooltips(); });
}

}  // namespace

void SetTooltipTool(const void* control, std::uintptr_t toolId, const Rect& globalRect,
                    const std::string& text) {
  if (!control) return;
  EnsureHook();
  State& s = S();
  Control& c = s.controls[control];
  if (text.empty()) {
    c.tools.erase(toolId);
  } else {
    c.tools[toolId] = Tool{globalRect, text};
  }
  // A tip whose tool changed shows the new text next time.
  if (s.shownControl == control && s.shownTool == toolId) Hide();
}

void RemoveTooltipTool(const void* control, std::uintptr_t toolId) {
  SetTooltipTool(control, toolId, Rect{}, "");
}

void RemoveTooltipControl(const void* control) {
  if (S().shownControl == control) Hide();
  S().controls.erase(control);
}

void ActivateTooltips(const void* control, bool on) {
  if (!control) return;
  EnsureHook();
  S().controls[control].active = on;
  if (!on && S().shownControl == control) Hide();
}

void SetTooltipDelay(const void* control, std::uint32_t ticks) {
  if (control) S().controls[control].delay = ticks;
}

void PollTooltips() {
  State& s = S();
  if (!host::HasCurrent()) return;
  const Point mouse = GetGlobalMouse();
  const std::uint32_t now = TickCount();
  if (mouse != s.lastMouse || Button()) {
    // Any move hides the tip and starts the pause again.
    s.lastMouse = mouse;
    s.restingSince = now;
    Hide();
    return;
  }
  if (s.tipWindow) {
    // No window object draws the tip: invalidated (a window opened or moved
    // beside it), it draws itself again here, before the next event is
    // taken. Left to the update events, it would come first in front of
    // every other window's update, again and again, and the program would
    // spin while the rest of the screen stayed undrawn.
    if (!EmptyRgn(s.tipWindow->updateRgn)) {
      BeginUpdate(s.tipWindow);
      DrawTip(s.tipWindow, s.shownText);
      EndUpdate(s.tipWindow);
      PresentScreen();
    }
    return;
  }
  for (auto& [key, control] : s.controls) {
    if (!control.active) continue;
    for (auto& [id, tool] : control.tools) {
      if (!PtInRect(mouse, &tool.rect)) continue;
      if (now - s.restingSince >= control.delay) Show(key, id, tool, mouse);
      return;
    }
  }
}

std::string ShownTooltipText() { return S().shownText; }

void CloseShownTooltip() { Hide(); }

void ResetTooltips() {
  State& s = S();
  Hide();
  if (s.hookId >= 0) RemoveEventFetchHook(s.hookId);
  s = State{};
}

}  // namespace tb

// The free routines of the 3D-look controls: tooltips for views through
// the tooltip control of their window, switching the tooltips of every
// window, the 3D grow box of drawing windows and the dimming of a drawn
// area.
//
// Tooltips: a window gets a tooltip control (the platform's
// "tooltips_class32" window) for its native window with
// AddWindowTooltipControl; DrawHelpBalloonForView then sets the one tooltip
// the program shows, remembered in a single record so that asking again for
// the same window, rectangle and text adds nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"
#include "platform/win32/win32_types.h"

namespace fw {
class TView;
class TWindow;
}  // namespace fw

// The record of the last tooltip shown.
struct TooltipRecord {
  fw::TWindow* window = nullptr;
  tb::Rect frame;
  tb::Str255 text;
};
extern TooltipRecord gTooltipRecord;

bool TooltipRecordMatches(const TooltipRecord& record, const fw::TWindow* window,
                          const tb::Rect& frame, const tb::Str255& text);
void TooltipRecordSet(TooltipRecord& record, fw::TWindow* window, const tb::Rect& frame,
                      const tb::Str255& text);

// The hint text of a command or hint number; installed by the application
// (no hints without it).
using HintTextProc = std::function<bool(std::int16_t hint, tb::Str255& text)>;
void SetHintTextProc(HintTextProc proc);
bool LookUpHintText(std::int16_t hint, tb::Str255& text);

// The application's tooltip setting (on at start).
void SetToolTipsOn(bool on);

// The tooltip control of a window's native window: made on first need
// (nothing for a window without a native window), or only looked up.
w32::HWND AddWindowTooltipControl(fw::TWindow* window);
w32::HWND WindowTooltipControl(const fw::TWindow* window);
// Destroys the window's tooltip control (when its window closes).
void RemoveWindowTooltipControl(const fw::TWindow* window);
// Forgets every window's control (they go with their windows).
void ForgetWindowTooltipControls();

// Shows `text` (or, when empty, the hint text of `hint`) as the tooltip of
// `frame` (global; empty: the view's global frame). With tooltips off the
// shown tooltip is removed and the answer is false.
bool DrawHelpBalloonForView(fw::TView* view, std::int16_t hint, const tb::Str255& text,
                            const tb::Rect& frame);

// Switches the tooltips of every window that has a tooltip control.
void BroadcastToFloatingWindows(bool on);

// The grow box of a drawing window in the face colour with three grip
// ridges (none when the window is maximised).
void DrawGrowBox3D(fw::TWindow* window, const tb::Rect& box);

// Dims what is drawn in the rectangle: a blend with light gray at 4 bits
// and more, every other pixel cleared below.
void DimRectangle(const tb::Rect& rect, std::int16_t depth);

// Tooltips: tips for rectangles of windows, shown after the pointer has rested
// over a rectangle for a pause and hidden as soon as it moves or leaves. The
// tips of one tooltip control can be switched off and on together.
//
// The timing runs on every event fetch (an event-fetch hook installed with
// the first control): there are no timers. A shown tip is a small window of
// the pop-up layer below the pointer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/quickdraw/qd_types.h"

namespace tb {

// Ticks the pointer must rest before a tip shows.
inline constexpr std::uint32_t kTooltipDelay = 30;

// A control is any non-null key (the Windows tooltip window). A tool is one
// rectangle (global coordinates) with its text (Mac Roman); setting an empty
// text removes the tool.
void SetTooltipTool(const void* control, std::uintptr_t toolId, const Rect& globalRect,
                    const std::string& text);
void RemoveTooltipTool(const void* control, std::uintptr_t toolId);
void RemoveTooltipControl(const void* control);
void ActivateTooltips(const void* control, bool on);
// Changes the pause of one control (ticks).
void SetTooltipDelay(const void* control, std::uint32_t ticks);

// Looks at the pointer now: the event-fetch hook calls it; tests may too.
void PollTooltips();
// The tip on screen: its text, or empty when none is shown.
std::string ShownTooltipText();
// Hides the tip on screen (a key closed a pop-up over it); the controls stay.
void CloseShownTooltip();
// Hides the tip and forgets every control (for a new test).
void ResetTooltips();

}  // namespace tb

// What the drawing views share across the process: the copies of the
// modifier keys that tools and snapping read instead of the event, the view
// scale factor of the window geometry, and the view preferences.
#pragma once

#include <cstdint>

#include "core/preferences.h"
#include "platform/events/events.h"

// Modifier bits of an event's modifier word.
inline constexpr std::uint16_t kCommandModifier = 0x0100;
inline constexpr std::uint16_t kShiftModifier = 0x0200;
inline constexpr std::uint16_t kOptionModifier = 0x0800;
inline constexpr std::uint16_t kControlModifier = 0x1000;

// A context press: the right button (control alone). The Ctrl key sets both
// the command and the control bit, and is the command key to the drawing
// views, so that Ctrl opens the coordinate entry while drawing rather than
// the snap menu.
inline bool IsContextPress(std::uint16_t modifiers) {
  return (modifiers & kControlModifier) != 0 && (modifiers & kCommandModifier) == 0;
}

// The copies of the modifier keys (the tools' flags of tools/tool_flags.h).
void SetModifierCopies(std::uint16_t modifiers);
void ClearModifierCopies();
bool CommandKeyDown();
void SetCommandKeyDown(bool down);
// Refreshes the copies from the modifiers of the next pending event (the
// live modifiers, which follow the events as they are taken).
void RefreshModifierCopiesFromQueue();

// The factor by which view templates are enlarged: the framework's screen
// scale, 1 when it is not known yet.
double ViewScaleFactor();
// a * s truncated to an integer.
std::int32_t Scaled(double a);

// The view preferences of the drawing windows: the four flags of the
// preferences record (snap menu by drag, fit new views, keep windows
// unmaximised, open the 3D display window), read and set in place.
using ViewPreferences = ViewPreferenceFlags;
ViewPreferences& CurrentViewPreferences();

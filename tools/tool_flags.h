// The program-wide flags the tools read: the modifier keys of the last
// mouse event in a drawing view and the non-interactive build flag. (The
// tool state that snapping reads lives in the layout.)
#pragma once

#include <cstdint>

// Set by the drawing view from the event's modifiers before each call into
// the tool handler.
inline std::uint8_t gCommandKeyFlag = 0;
inline std::uint8_t ShiftKeyFlag = 0;
inline std::uint8_t gOptionKeyFlag = 0;
// Set while PerformToolWithPoints runs: tools take their settings without
// dialogs.
inline std::uint8_t gNonInteractiveBuild = 0;

// Back to the resting state (no key held, interactive).
inline void ResetToolFlags() {
  gCommandKeyFlag = 0;
  ShiftKeyFlag = 0;
  gOptionKeyFlag = 0;
  gNonInteractiveBuild = 0;
}

#include "views/view_globals.h"

#include <cmath>

#include "platform/framework/screen_scale.h"
#include "tools/tool_flags.h"

void SetModifierCopies(std::uint16_t modifiers) {
  ShiftKeyFlag = (modifiers & kShiftModifier) ? 1 : 0;
  gCommandKeyFlag = (modifiers & kCommandModifier) ? 1 : 0;
  gOptionKeyFlag = (modifiers & kOptionModifier) ? 1 : 0;
}

void ClearModifierCopies() { SetModifierCopies(0); }

bool CommandKeyDown() { return gCommandKeyFlag != 0; }
void SetCommandKeyDown(bool down) { gCommandKeyFlag = down ? 1 : 0; }

void RefreshModifierCopiesFromQueue() {
  // The live modifiers follow the events as they are taken, so they are
  // those of the next event without taking it (or the host's input that
  // follows) out of turn.
  SetModifierCopies(tb::GetCurrentModifiers());
}

double ViewScaleFactor() {
  const float s = fw::GetScreenScale();
  return s > 0 ? s : 1.0;
}

std::int32_t Scaled(double a) { return static_cast<std::int32_t>(a * ViewScaleFactor()); }

ViewPreferences& CurrentViewPreferences() { return gPreferences.viewPreferences; }

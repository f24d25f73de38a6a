#include "context/background_contrast.h"

#include "context/output_state.h"
#include "core/layout.h"
#include "core/layout_support.h"

void ContrastAgainstBackground(tb::RGBColor* colour) {
  LayOutPreferences preferences = CurrentLayOutPreferences();
  preferences.backgroundColour = DrawingBackgroundColour();
  ::ContrastAgainstBackground(preferences, *colour);
}

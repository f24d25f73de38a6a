#include "context/background_contrast.h"

#include "context/output_state.h"
#include "core/layout.h"
#include "core/layout_support.h"

void ContrastAgainstBackground(tb::RGBColor* colour) {
  // Only a colour equal to the background changes: the preferences are
  // fetched for that one case, not for every element a redraw colours.
  const tb::RGBColor background = DrawingBackgroundColour();
  if (!(*colour == background)) return;
  LayOutPreferences preferences = CurrentLayOutPreferences();
  preferences.backgroundColour = background;
  ::ContrastAgainstBackground(preferences, *colour);
}

// The 3D-look colour table, kept in step with the system colours, and the
// screen scale of the user interface.
#pragma once

#include "platform/quickdraw/qd_types.h"

extern tb::RGBColor gFaceColour;
extern tb::RGBColor gWindowColour;
extern tb::RGBColor gWindowTextColour;
extern tb::RGBColor gLightFaceColour;
extern tb::RGBColor gButtonTextColour;
extern tb::RGBColor gGrayTextColour;
extern tb::RGBColor gShadowColour;
extern tb::RGBColor gHighlightColour;
extern tb::RGBColor gLightColour;
extern tb::RGBColor gDarkShadowColour;
extern tb::RGBColor gSelectionColour;

// The larger screen resolution over 96 dots per inch; 0 until the first
// refresh. Cell sizes and some caption sizes are multiplied by it.
extern float gScreenScale;

// Halfway between the face colour and white; a fixed light gray for a face
// that is nearly white already.
tb::RGBColor LightFaceFrom(const tb::RGBColor& face);

// Recomputes the screen scale and rereads the colour table from the system
// colours; answers whether anything changed.
bool Init3DLookColors();

// What remakes the interface font when the scale changes (the shell's);
// null: nothing.
void SetUIFontRebuild(void (*rebuild)(float scale));

// The light, dark and second light and dark colours of bevels and sunken
// fields, handed to the view helpers.
void InstallLookColoursForViewHelpers();

// Puts the colour table back to its initial values and the scale to 0.
void Reset3DLookColors();

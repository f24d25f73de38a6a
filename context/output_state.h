// Process-wide settings every drawing reads: the output-mode flags set while
// drawing goes somewhere other than the screen, the three output states the
// draw colours look at, and the display colours of the drawing.
#pragma once

#include "platform/quickdraw/qd_types.h"

// Set while drawing goes into a picture, an offscreen image, a raster EPS, an
// export or the printer.
extern bool OutputModeFlag;
// Set by the print handler while it prints (together with OutputModeFlag).
extern bool PrintingFlag;
// Set while a view's drawing is recorded as a picture.
extern bool PictureRecordingFlag;

// The output states of the object draw colours: a picture export being
// recorded, an image rendered off screen, a picture rendered for the
// clipboard. Set through OutputStateScope by the exporters and the clipboard.
extern bool PictureExportRecordedFlag;
extern bool RenderedOffscreenFlag;
extern bool RenderedForClipboardFlag;

// The single colour of the single-colour display for 2D lists (default red)
// and for 3D lists (default blue), and the drawing background colour (the
// preferences' background, white until the shell sets it).
extern tb::RGBColor SingleColour2D;
extern tb::RGBColor SingleColour3D;
tb::RGBColor DrawingBackgroundColour();
void SetDrawingBackgroundColour(const tb::RGBColor& colour);

// Puts every flag and setting of this file back to its start value.
void ResetOutputState();

// Sets one of the flags above for a scope and puts its old value back.
class OutputStateScope {
 public:
  OutputStateScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
  ~OutputStateScope() { flag_ = old_; }
  OutputStateScope(const OutputStateScope&) = delete;
  OutputStateScope& operator=(const OutputStateScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

#include "context/output_state.h"

bool OutputModeFlag = false;
bool PrintingFlag = false;
bool PictureRecordingFlag = false;
bool PictureExportRecordedFlag = false;
bool RenderedOffscreenFlag = false;
bool RenderedForClipboardFlag = false;

tb::RGBColor SingleColour2D{65535, 0, 0};
tb::RGBColor SingleColour3D{0, 0, 65535};

namespace {
tb::RGBColor gBackground{65535, 65535, 65535};
}

tb::RGBColor DrawingBackgroundColour() { return gBackground; }
void SetDrawingBackgroundColour(const tb::RGBColor& colour) { gBackground = colour; }

void ResetOutputState() {
  OutputModeFlag = PrintingFlag = PictureRecordingFlag = false;
  PictureExportRecordedFlag = RenderedOffscreenFlag = RenderedForClipboardFlag = false;
  SingleColour2D = {65535, 0, 0};
  SingleColour3D = {0, 0, 65535};
  gBackground = {65535, 65535, 65535};
}

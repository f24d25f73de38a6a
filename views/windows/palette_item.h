// An object that the application refreshes with its floating palettes
// whenever the menus are prepared (the palette-items list of the
// application: TVRelApp::ForwardToPaletteA adds one, ForwardToPaletteB
// takes it out). A colour change in the preferences also updates and
// redraws each one.
#pragma once

#include <cstdint>

class PaletteItem {
 public:
  virtual ~PaletteItem() = default;
  // Brings what the item shows up to date with the front drawing.
  virtual void RefreshPaletteItem() = 0;
  // Takes new settings (what: 0 all of them) and asks for a redraw.
  virtual void UpdatePaletteItem(std::int16_t what) = 0;
  virtual void RedrawPaletteItem() = 0;
};

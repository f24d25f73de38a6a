// An object that the application refreshes with its floating palettes
// whenever the menus are prepared (the palette-items list of the
// application: TVRelApp::ForwardToPaletteA adds one, ForwardToPaletteB
// takes it out). A colour change in the preferences, and a change of the
// front drawing, its mode or its space, also update and redraw each one.
//
// The attribute browser's views and the command menu controls join the
// list while they exist: RegisterPaletteItem and UnregisterPaletteItem hand
// them to the application, which installs the two operations at start-up
// (SetPaletteItemRegistry); before that, and in programs without the
// application, they do nothing.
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

using PaletteItemProc = void (*)(PaletteItem* item);
// Installs the application's add and remove operations (null: none).
void SetPaletteItemRegistry(PaletteItemProc add, PaletteItemProc remove);
void RegisterPaletteItem(PaletteItem* item);
void UnregisterPaletteItem(PaletteItem* item);

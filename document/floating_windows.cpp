#include "document/floating_windows.h"

namespace {

ShowLayersPaletteProc gShowLayersPalette = nullptr;

}  // namespace

ShowLayersPaletteProc SetShowLayersPaletteProc(ShowLayersPaletteProc proc) {
  ShowLayersPaletteProc previous = gShowLayersPalette;
  gShowLayersPalette = proc;
  return previous;
}

ShowLayersPaletteProc GetShowLayersPaletteProc() { return gShowLayersPalette; }

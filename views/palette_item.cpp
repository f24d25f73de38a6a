/*
 * Keeps two installed function pointers and forwards palette items to them, doing nothing for a
 * null item or pointer.
 */
#include "views/palette_item.h"

namespace {
PaletteItemProc gAdd = nullptr;
PaletteItemProc gRemove = nullptr;
}  // namespace

void SetPaletteItemRegistry(PaletteItemProc add, PaletteItemProc remove) {
  gAdd = add;
  gRemove = remove;
}

void RegisterPaletteItem(PaletteItem* item) {
  if (gAdd && item) gAdd(item);
}

void UnregisterPaletteItem(PaletteItem* item) {
  if (gRemove && item) gRemove(item);
}

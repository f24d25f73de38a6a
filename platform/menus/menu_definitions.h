// Menu definition procedures: the standard one and the program's own. A
// menu's menuProc field holds the handle of a 6-byte definition block (a
// two-byte marker and a four-byte procedure number, made by
// NewMenuDefinition); 0, or a block that is not one, means the standard
// definition.
#pragma once

#include <cstdint>

#include "platform/menus/menu_types.h"

namespace tb {

// A new definition block for the procedure; the caller frees it with
// DisposeHandle after the menus that use it are gone or have another one.
Handle NewMenuDefinition(MenuDefProcPtr proc);
// Installs a definition block into the menu (a null handle: the standard
// definition) and answers the one it had.
Handle SetMenuDefinition(MenuHandle menu, Handle definition);
Handle GetMenuDefinition(MenuHandle menu);
// The procedure the menu uses (the standard one when it has none of its own).
MenuDefProcPtr GetMenuDefProc(MenuHandle menu);
// The standard definition (draws the items, tracks them, sizes the menu and
// places pop-ups).
void StandardMenuDef(std::int16_t message, MenuHandle menu, Rect* menuRect, Point hitPt,
                     std::int16_t* whichItem);

// Sends the size message: menuWidth and menuHeight are set from the items.
void CalcMenuSize(MenuHandle menu);

// The rectangle (global) of an item of a menu drawn by the standard
// definition in menuRect; empty when there is no such item.
Rect GetStandardItemRect(MenuHandle menu, const Rect& menuRect, std::int16_t item);

}  // namespace tb

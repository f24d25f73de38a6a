// Menus and menu bars from resources. A 'MENU' resource holds a menu record
// in the file's byte order; a 'CMNU' resource holds the same with a 32-bit
// command number after each item's attribute bytes (at an even offset, after
// a fill byte where needed). The command numbers become the menu's command
// bindings. Payloads are big-endian, unless a byte-order flip is installed
// for the type (then they arrive in host order).
//
// Like the toolbox these answer through ResError(): a missing resource gives
// a null handle and -192, a damaged one (lengths that run past its end) a
// null handle and -199.
#pragma once

#include <cstdint>
#include <span>

#include "platform/menus/menu_types.h"
#include "platform/resources/res_types.h"

namespace tb {

inline constexpr ResType kMenuResType = MakeResType("MENU");
inline constexpr ResType kCommandMenuResType = MakeResType("CMNU");
inline constexpr ResType kMenuBarResType = MakeResType("MBAR");

// The menu of resource id `resID` ('MENU', else 'CMNU'). The same menu is
// answered again while it exists.
MenuHandle GetMenu(std::int16_t resID);
// True when a 'CMNU' (or, for IsMenuResource, either) resource has the id.
bool IsCommandMenuResource(std::int16_t resID);

// Reads the menu-bar resource: its menus, and the sub-menus their
// hierarchical items name, loaded and collected into a new menu-list block
// (for SetMenuBar). The current menu list is left as it was.
Handle GetNewMBar(std::int16_t menuBarID);

// Builds a menu from resource bytes; `commands` reads the 'CMNU' layout,
// `bigEndian` the file's byte order. Null with -199 for damaged bytes.
MenuHandle MenuFromResourceBytes(std::span<const std::uint8_t> bytes, bool commands,
                                 bool bigEndian);

}  // namespace tb

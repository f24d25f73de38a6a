// The menu list: the menus of the frame's menu bar, left to right, and the
// hierarchical and pop-up menus that are available for sub-menus and
// PopUpMenuSelect. The bar's titles are drawn in the window manager's menu
// strip.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/menus/menu_types.h"

namespace tb {

// Sets the menu manager up: empties the menu list and draws the titles in the
// window manager's menu strip (when the window manager is up).
void InitMenus();
// Empties the menu list and stops drawing the strip (for a new test).
void ShutDownMenus();

// Inserts a menu before the bar menu `beforeID` (0 or an id not in the bar:
// at the end), or with hierMenu into the hierarchical list. Nothing happens
// when a menu with the same id is in the list already.
void InsertMenu(MenuHandle menu, std::int16_t beforeID);
// Takes the menu with the id out of the list (the menu itself stays).
void DeleteMenu(std::int16_t menuID);
// The menu of the id in the list (the bar first), or a null handle.
MenuHandle GetMenuHandle(std::int16_t menuID);
inline MenuHandle GetMHandle(std::int16_t menuID) { return GetMenuHandle(menuID); }
// Takes every menu out of the list.
void ClearMenuBar();
// The bar's menus, left to right.
std::vector<MenuHandle> GetBarMenus();

// A copy of the menu list in a new block, and the list taken from such a
// block (menus that no longer exist are skipped). The block's layout is the
// menu manager's own: i16 bar count, i16 hierarchical count, then u32 menu
// handles.
Handle GetMenuBar();
void SetMenuBar(Handle menuList);

// Draws the bar's titles again; InvalMenuBar does the same here (the strip
// is drawn at once).
void DrawMenuBar();
void InvalMenuBar();
// Highlights the title of the menu (0: none).
void HiliteMenu(std::int16_t menuID);
std::int16_t GetHilitedMenu();
// The title's rectangle in global coordinates (empty when not in the bar).
Rect GetMenuTitleRect(std::int16_t menuID);

}  // namespace tb

// Menus and their items: making menus and reading and changing the menu
// record. Texts are Mac Roman. Item numbers start at 1; calls with an item
// out of range do nothing (readers answer 0 or an empty text), as do calls
// on a null menu. Running out of memory raises memFullErr.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/menus/menu_types.h"
#include "platform/text/pstring.h"

namespace tb {

// A new empty menu with every item enabled and the standard definition.
MenuHandle NewMenu(std::int16_t menuID, std::string_view title);
// Takes the menu out of the menu list when it is there and frees it (the
// command bindings of its id stay, for a menu loaded again).
void DisposeMenu(MenuHandle menu);
// True for a block that holds a menu record (checked walk).
bool IsValidMenu(MenuHandle menu);

std::int16_t GetMenuID(MenuHandle menu);
void SetMenuID(MenuHandle menu, std::int16_t menuID);
std::int16_t GetMenuWidth(MenuHandle menu);
std::int16_t GetMenuHeight(MenuHandle menu);
void GetMenuTitle(MenuHandle menu, Str255* title);
void SetMenuTitle(MenuHandle menu, std::string_view title);

// Items. `data` is interpreted with the metacharacters:
//   ';' or Return   separates items
//   '^' c           icon number c - '0'
//   '!' c           mark character c
//   '<' c           style: B bold, I italic, U underline, O outline, S shadow,
//                   C condense, E extend
//   '/' c           key equivalent c (hMenuCmd makes the item hierarchical)
//   '('             the item is disabled; "(-" alone is a disabled separator
// A text of "-" is a separator and is disabled.
void AppendMenu(MenuHandle menu, std::string_view data);
// As AppendMenu, the new items going after item `afterItem` (0: first).
void InsertMenuItem(MenuHandle menu, std::string_view data, std::int16_t afterItem);
// Appends or inserts one item whose text is taken literally.
void AppendMenuItemText(MenuHandle menu, std::string_view text);
void InsertMenuItemText(MenuHandle menu, std::string_view text, std::int16_t afterItem);
void DeleteMenuItem(MenuHandle menu, std::int16_t item);
std::int16_t CountMenuItems(MenuHandle menu);
inline std::int16_t CountMItems(MenuHandle menu) { return CountMenuItems(menu); }

void GetMenuItemText(MenuHandle menu, std::int16_t item, Str255* text);
// Sets the text literally: metacharacters are kept as they are.
void SetMenuItemText(MenuHandle menu, std::int16_t item, std::string_view text);
inline void GetItem(MenuHandle menu, std::int16_t item, Str255* text) {
  GetMenuItemText(menu, item, text);
}
inline void SetItem(MenuHandle menu, std::int16_t item, std::string_view text) {
  SetMenuItemText(menu, item, text);
}

// Item 0 is the whole menu. Items above 31 cannot be disabled.
void EnableItem(MenuHandle menu, std::int16_t item);
void DisableItem(MenuHandle menu, std::int16_t item);
inline void EnableMenuItem(MenuHandle menu, std::int16_t item) { EnableItem(menu, item); }
inline void DisableMenuItem(MenuHandle menu, std::int16_t item) { DisableItem(menu, item); }
// The item's own flag (true above 31); item 0 answers the menu's flag.
bool IsMenuItemEnabled(MenuHandle menu, std::int16_t item);

void CheckItem(MenuHandle menu, std::int16_t item, bool checked);
inline void CheckMenuItem(MenuHandle menu, std::int16_t item, bool checked) {
  CheckItem(menu, item, checked);
}
void SetItemMark(MenuHandle menu, std::int16_t item, std::uint8_t markChar);
std::uint8_t GetItemMark(MenuHandle menu, std::int16_t item);
void SetItemCmd(MenuHandle menu, std::int16_t item, std::uint8_t cmdChar);
std::uint8_t GetItemCmd(MenuHandle menu, std::int16_t item);
void SetItemIcon(MenuHandle menu, std::int16_t item, std::uint8_t iconIndex);
std::uint8_t GetItemIcon(MenuHandle menu, std::int16_t item);
void SetItemStyle(MenuHandle menu, std::int16_t item, Style style);
Style GetItemStyle(MenuHandle menu, std::int16_t item);
// The sub-menu id of a hierarchical item (0 when the item has none).
std::int16_t GetItemSubMenuID(MenuHandle menu, std::int16_t item);

// A 32-bit value kept for the menu's owner (the program stores its menu
// object here); it leaves the record's layout unchanged.
void SetMenuRefCon(MenuHandle menu, std::uint32_t value);
std::uint32_t GetMenuRefCon(MenuHandle menu);

}  // namespace tb

// Command numbers bound to menu items: the framework's menu-bar manager.
// A binding names a menu by its id and an item by its number; items inserted
// or deleted in a menu carry their bindings along. 'CMNU' resources bind
// their items as they are loaded.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/menus/menu_types.h"
#include "platform/text/pstring.h"

namespace tb {

using MenuCommand = std::int32_t;

// The end position of AddCommandItem.
inline constexpr std::int16_t kMenuItemAtEnd = 10000;

// Binds the command to the item (replacing the command's and the item's
// earlier bindings); command 0 only removes the item's binding.
void BindCommandToItem(MenuCommand command, std::int16_t menuID, std::int16_t item);
void UnbindCommand(MenuCommand command);
// Removes every binding (for a new test).
void ClearCommandBindings();

// The item a command is bound to; false when none.
bool CommandToMenuItem(MenuCommand command, std::int16_t* menuID, std::int16_t* item);
// The command that stands for an item bound to none: -(menuID * 256 + item).
// Item 300 of menu 100 and item 44 of menu 101 share it.
MenuCommand UnboundItemCommand(std::int16_t menuID, std::int16_t item);
// The command bound to an item; an item without one answers its
// UnboundItemCommand.
MenuCommand LookupMenuItemCommand(std::int16_t menuID, std::int16_t item);
// The text of the item bound to the command (as stored, metacharacters and
// all); false and an empty text when the command has no item in the menu
// list.
bool GetMenuCommandText(MenuCommand command, Str255* text);

// Inserts an item with a literal text at `position` (1 = first;
// kMenuItemAtEnd or any number past the last item: at the end) of the menu
// in the list and binds the command to it. Answers the item number, 0 when
// the menu is not in the list.
std::int16_t AddCommandItem(MenuCommand command, std::string_view text, std::int16_t menuID,
                            std::int16_t position = kMenuItemAtEnd);
// Deletes the item bound to the command and the binding.
void RemoveCommandItem(MenuCommand command);

// State by command, on the item in the menu list (no-ops without one).
void EnableCommand(MenuCommand command, bool enable);
void CheckCommand(MenuCommand command, bool check);
bool SetCommandText(MenuCommand command, std::string_view text);
bool IsCommandEnabled(MenuCommand command);
bool IsCommandChecked(MenuCommand command);
// True when an item of a menu in the list is bound to the command.
bool MenusHoldCommand(MenuCommand command);
// Disables and unchecks every bound item (the start of menu preparation).
void DisableAllCommands();

}  // namespace tb

#include "platform/menus/menu_commands.h"

#include <map>
#include <utility>
#include <vector>

#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_internal.h"
#include "platform/menus/menu_items.h"

namespace tb {

namespace {

using Place = std::pair<std::int16_t, std::int16_t>;  // menu id, item

struct Bindings {
  std::map<MenuCommand, Place> byCommand;
  std::map<Place, MenuCommand> byItem;

  void Erase(MenuCommand command) {
    auto it = byCommand.find(command);
    if (it == byCommand.end()) return;
    byItem.erase(it->second);
    byCommand.erase(it);
  }
  void EraseItem(Place place) {
    auto it = byItem.find(place);
    if (it == byItem.end()) return;
    byCommand.erase(it->second);
    byItem.erase(it);
  }
  // Moves the bindings of the menu's items for which `change` answers a new
  // item number (0: drop the binding).
  template <typename Change>
  void Renumber(std::int16_t menuID, Change change) {
    std::vector<std::pair<MenuCommand, Place>> moved;
    for (auto it = byItem.lower_bound({menuID, 0});
         it != byItem.end() && it->first.first == menuID;) {
      moved.push_back({it->second, it->first});
      byCommand.erase(it->second);
      it = byItem.erase(it);
    }
    for (auto& [command, place] : moved) {
      const std::int16_t item = change(place.second);
      if (item <= 0) continue;
      byCommand[command] = {menuID, item};
      byItem[{menuID, item}] = command;
    }
  }
};

Bindings& B() {
  static Bindings bindings;
  return bindings;
}

// The menu in the list and the item of a bound command.
MenuHandle BoundMenu(MenuCommand command, std::int16_t* item) {
  std::int16_t menuID = 0;
  if (!CommandToMenuItem(command, &menuID, item)) return kNoHandle;
  MenuHandle menu = GetMenuHandle(menuID);
  if (!menu || *item > CountMenuItems(menu)) return kNoHandle;
  return menu;
}

}  // namespace

void menus::BindingsItemsInserted(std::int16_t menuID, std::int16_t afterItem, std::int16_t count) {
  B().Renumber(menuID, [&](std::int16_t item) {
    return item > afterItem ? static_cast<std::int16_t>(item + count) : item;
  });
}

void menus::BindingsItemDeleted(std::int16_t menuID, std::int16_t item) {
  B().Renumber(menuID, [&](std::int16_t i) {
    return i == item ? std::int16_t{0} : i > item ? static_cast<std::int16_t>(i - 1) : i;
  });
}

void BindCommandToItem(MenuCommand command, std::int16_t menuID, std::int16_t item) {
  if (item < 1) return;
  B().EraseItem({menuID, item});
  if (command == 0) return;
  B().Erase(command);
  B().byCommand[command] = {menuID, item};
  B().byItem[{menuID, item}] = command;
}

void UnbindCommand(MenuCommand command) { B().Erase(command); }

void ClearCommandBindings() {
  B().byCommand.clear();
  B().byItem.clear();
}

bool CommandToMenuItem(MenuCommand command, std::int16_t* menuID, std::int16_t* item) {
  auto it = B().byCommand.find(command);
  if (it == B().byCommand.end()) return false;
  if (menuID) *menuID = it->second.first;
  if (item) *item = it->second.second;
  return true;
}

MenuCommand UnboundItemCommand(std::int16_t menuID, std::int16_t item) {
  return -(static_cast<MenuCommand>(menuID) * 256 + item);
}

MenuCommand LookupMenuItemCommand(std::int16_t menuID, std::int16_t item) {
  auto it = B().byItem.find({menuID, item});
  if (it != B().byItem.end()) return it->second;
  return UnboundItemCommand(menuID, item);
}

bool GetMenuCommandText(MenuCommand command, Str255* text) {
  std::int16_t item = 0;
  MenuHandle menu = BoundMenu(command, &item);
  if (!menu) {
    if (text) text->Assign({});
    return false;
  }
  GetMenuItemText(menu, item, text);
  return true;
}

std::int16_t AddCommandItem(MenuCommand command, std::string_view text, std::int16_t menuID,
                            std::int16_t position) {
  MenuHandle menu = GetMenuHandle(menuID);
  if (!menu) return 0;
  const std::int16_t count = CountMenuItems(menu);
  const std::int16_t after = position < 1 ? 0 : position > count ? count : position - 1;
  InsertMenuItemText(menu, text, after);
  const auto item = static_cast<std::int16_t>(after + 1);
  BindCommandToItem(command, menuID, item);
  return item;
}

void RemoveCommandItem(MenuCommand command) {
  std::int16_t item = 0;
  MenuHandle menu = BoundMenu(command, &item);
  if (menu) DeleteMenuItem(menu, item);  // drops the binding as well
  UnbindCommand(command);
}

void EnableCommand(MenuCommand command, bool enable) {
  std::int16_t item = 0;
  MenuHandle menu = BoundMenu(command, &item);
  if (!menu) return;
  if (enable)
    EnableItem(menu, item);
  else
    DisableItem(menu, item);
}

void CheckCommand(MenuCommand command, bool check) {
  std::int16_t item = 0;
  MenuHandle menu = BoundMenu(command, &item);
  if (menu) CheckItem(menu, item, check);
}

bool SetCommandText(MenuCommand command, std::string_view text) {
  std::int16_t item = 0;
  MenuHandle menu = BoundMenu(command, &item);
  if (!menu) return false;
  SetMenuItemText(menu, item, text);
  return true;
}

bool IsCommandEnabled(MenuCommand command) {
  std::int16_t item = 0;
  MenuHandle menu = BoundMenu(command, &item);
  return menu && IsMenuItemEnabled(menu, 0) && IsMenuItemEnabled(menu, item);
}

bool IsCommandChecked(MenuCommand command) {
  std::int16_t item = 0;
  MenuHandle menu = BoundMenu(command, &item);
  return menu && GetItemMark(menu, item) == checkMark;
}

bool MenusHoldCommand(MenuCommand command) {
  std::int16_t item = 0;
  return static_cast<bool>(BoundMenu(command, &item));
}

void DisableAllCommands() {
  for (const auto& [command, place] : B().byCommand) {
    MenuHandle menu = GetMenuHandle(place.first);
    if (!menu || place.second > CountMenuItems(menu)) continue;
    DisableItem(menu, place.second);
    if (GetItemMark(menu, place.second) == checkMark) CheckItem(menu, place.second, false);
  }
}

}  // namespace tb

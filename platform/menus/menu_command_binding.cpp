#include "platform/menus/menu_command_binding.h"

#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_bar_internal.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_tracking.h"

namespace tb {

void MenuBarCommandState::BeginPreparation() { DisableAllCommands(); }

void MenuBarCommandState::EnableCommand(fw::CommandNumber command, bool enable) {
  tb::EnableCommand(command, enable);
}

void MenuBarCommandState::CheckCommand(fw::CommandNumber command, bool check) {
  tb::CheckCommand(command, check);
}

bool MenuBarCommandState::SetCommandText(fw::CommandNumber command, std::string_view text) {
  return tb::SetCommandText(command, text);
}

std::string MenuBarCommandState::GetCommandText(fw::CommandNumber command) const {
  Str255 text;
  GetMenuCommandText(command, &text);
  return text.Str();
}

bool MenuBarCommandState::IsCommandEnabled(fw::CommandNumber command) const {
  return tb::IsCommandEnabled(command);
}

bool MenuBarCommandState::IsCommandChecked(fw::CommandNumber command) const {
  return tb::IsCommandChecked(command);
}

fw::CommandNumber MenuBarCommandState::CommandForKey(std::uint8_t key) const {
  auto lower = [](std::uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c;
  };
  if (key <= 0x20) return fw::cNoCommand;
  const menus::MenuList& list = menus::List();
  for (const auto* v : {&list.bar, &list.hier}) {
    for (MenuHandle menu : *v) {
      const std::int16_t count = CountMenuItems(menu);
      for (std::int16_t i = 1; i <= count; ++i) {
        const std::uint8_t k = GetItemCmd(menu, i);
        if (k <= 0x20 || k == hMenuCmd || lower(k) != lower(key)) continue;
        const MenuCommand command = LookupMenuItemCommand(GetMenuID(menu), i);
        return command > 0 ? command : fw::cNoCommand;
      }
    }
  }
  return fw::cNoCommand;
}

fw::CommandNumber MenuBarCommandState::ChooseFromMenuBar(Point where) {
  const std::int32_t choice = MenuSelect(where);
  const auto menuID = static_cast<std::int16_t>(choice >> 16);
  const auto item = static_cast<std::int16_t>(choice & 0xFFFF);
  if (menuID == 0 || item == 0) return fw::cNoCommand;
  const MenuCommand command = LookupMenuItemCommand(menuID, item);
  return command > 0 ? command : fw::cNoCommand;
}

void MenuBarCommandState::EndMenuChoice() { HiliteMenu(0); }

fw::MenuCommandState* InstallMenuBarCommandState() {
  static MenuBarCommandState state;
  return fw::SetMenuCommandState(&state);
}

}  // namespace tb

// The framework's menu-command state bound to the real menus: menu
// preparation enables, checks and retitles the items bound to command
// numbers in the menu list, and a press in the bar or a key equivalent
// chooses the command bound to an item.
#pragma once

#include <string>
#include <string_view>

#include "platform/framework/menu_command_state.h"

namespace tb {

class MenuBarCommandState : public fw::MenuCommandState {
 public:
  void BeginPreparation() override;
  void EnableCommand(fw::CommandNumber command, bool enable) override;
  void CheckCommand(fw::CommandNumber command, bool check) override;
  bool SetCommandText(fw::CommandNumber command, std::string_view text) override;
  std::string GetCommandText(fw::CommandNumber command) const override;
  bool IsCommandEnabled(fw::CommandNumber command) const override;
  bool IsCommandChecked(fw::CommandNumber command) const override;
  // The command bound to the first item of the menu list (the bar first)
  // whose key equivalent is the key; cNoCommand when that item has none.
  fw::CommandNumber CommandForKey(std::uint8_t key) const override;
  // Tracks the bar's menus through MenuSelect; an item without a bound
  // command chooses nothing.
  fw::CommandNumber ChooseFromMenuBar(Point where) override;
  // HiliteMenu(0).
  void EndMenuChoice() override;
};

// Installs the menus' state as the framework's (answers the previous one,
// for putting it back).
fw::MenuCommandState* InstallMenuBarCommandState();

}  // namespace tb

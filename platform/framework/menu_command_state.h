// The state of menu commands by command number: enabled, checked and the
// item's text, and the choice of a command from the menu bar or by its key.
// Menu preparation sets it through this interface; the menu bar binds it to
// the real menus. Until then (and in tests) a plain table keeps the state.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/framework/event_handler.h"

namespace fw {

class MenuCommandState {
 public:
  virtual ~MenuCommandState() = default;
  // Starts a preparation round: every command is disabled and unchecked, so
  // that only what some handler enables ends up enabled.
  virtual void BeginPreparation() = 0;
  virtual void EnableCommand(CommandNumber command, bool enable) = 0;
  virtual void CheckCommand(CommandNumber command, bool check) = 0;
  // Sets the text of the item bound to the command; false when no item is.
  virtual bool SetCommandText(CommandNumber command, std::string_view text) = 0;
  // The text of the item bound to the command (empty when none).
  virtual std::string GetCommandText(CommandNumber command) const = 0;
  virtual bool IsCommandEnabled(CommandNumber command) const = 0;
  virtual bool IsCommandChecked(CommandNumber command) const = 0;
  // The command whose item has the key as its keyboard equivalent (letters
  // match in either case), or cNoCommand.
  virtual CommandNumber CommandForKey(std::uint8_t key) const = 0;
  // A press in the menu bar at the global point: tracks the menus until the
  // release and answers the command bound to the item chosen, or cNoCommand
  // (nothing, a disabled item or an item without a command). A state with
  // no menu bar answers cNoCommand.
  virtual CommandNumber ChooseFromMenuBar(tb::Point where) {
    (void)where;
    return cNoCommand;
  }
  // Takes the highlight off the menu bar's titles once a choice is done.
  virtual void EndMenuChoice() {}
};

// The in-memory command state: items are declared with their text.
class CommandStateTable : public MenuCommandState {
 public:
  // Declares an item bound to the command, with its keyboard equivalent
  // (0 for none).
  void DeclareCommand(CommandNumber command, std::string_view text, std::uint8_t key = 0);

  void BeginPreparation() override;
  void EnableCommand(CommandNumber command, bool enable) override;
  void CheckCommand(CommandNumber command, bool check) override;
  bool SetCommandText(CommandNumber command, std::string_view text) override;
  std::string GetCommandText(CommandNumber command) const override;
  bool IsCommandEnabled(CommandNumber command) const override;
  bool IsCommandChecked(CommandNumber command) const override;
  CommandNumber CommandForKey(std::uint8_t key) const override;

 private:
  struct Item {
    bool declared = false;
    std::uint8_t key = 0;
    bool enabled = false;
    bool checked = false;
    std::string text;
  };
  std::map<CommandNumber, Item> items_;
};

// The state in use (a process-wide table unless another is installed).
MenuCommandState& GetMenuCommandState();
// Installs a state (null restores the built-in table); answers the previous.
MenuCommandState* SetMenuCommandState(MenuCommandState* state);

// The shortcuts menu preparation uses.
inline void Enable(CommandNumber command, bool enable) {
  GetMenuCommandState().EnableCommand(command, enable);
}
inline void EnableCheck(CommandNumber command, bool enable, bool check) {
  GetMenuCommandState().EnableCommand(command, enable);
  GetMenuCommandState().CheckCommand(command, check);
}

// An item's text holds its name, may mark the name's access key with '&'
// ("&&" is a plain '&') and may end in its shortcut after a tab
// ("&Line\tCtrl+L"). The name alone, as another item quotes it: no access
// key mark, no shortcut and no trailing ellipsis ("Line"); a plain '&'
// stays written "&&".
std::string MenuItemName(std::string_view itemText);
// The shortcut part of an item's text, tab included ("\tCtrl+L"); empty
// when it has none.
std::string MenuItemShortcut(std::string_view itemText);

}  // namespace fw

/*
 * Keeps the enabled and checked flags, the text and the key of menu commands in a map ordered by
 * command number, and holds the pointer to the state in use. A preparation round starts with
 * BeginPreparation, which clears the flags; the enable and check calls after it set them again for
 * the queries to read. Two free functions cut an item's text at its first tab into name and
 * shortcut.
 */
#include "platform/framework/menu_command_state.h"

namespace fw {
namespace {
CommandStateTable gBuiltInTable;
// Never null, because SetMenuCommandState puts the built-in table in place of null;
// GetMenuCommandState relies on that. An installed state is not owned here.
MenuCommandState* gState = &gBuiltInTable;
}  // namespace

namespace {
std::uint8_t FoldKey(std::uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - 'a' + 'A') : key;
}
}  // namespace

void CommandStateTable::DeclareCommand(CommandNumber command, std::string_view text,
                                       std::uint8_t key) {
  // Reuses a record that EnableCommand or CheckCommand made earlier, so flags already set survive
  // the declaration.
  Item& item = items_[command];
  item.declared = true;
  item.text = std::string(text);
  item.key = key;
}

CommandNumber CommandStateTable::CommandForKey(std::uint8_t key) const {
  if (key == 0) return cNoCommand;
  // The walk goes by ascending command number, so the lowest command wins when two share a key.
  // The enabled flag is not looked at.
  for (const auto& [command, item] : items_) {
    if (item.key != 0 && FoldKey(item.key) == FoldKey(key)) return command;
  }
  return cNoCommand;
}

void CommandStateTable::BeginPreparation() {
  for (auto& [command, item] : items_) {
    item.enabled = false;
    item.checked = false;
  }
}

void CommandStateTable::EnableCommand(CommandNumber command, bool enable) {
  // An unknown command gets a record here, but it stays undeclared, so SetCommandText still
  // refuses it.
  items_[command].enabled = enable;
}

void CommandStateTable::CheckCommand(CommandNumber command, bool check) {
  items_[command].checked = check;
}

bool CommandStateTable::SetCommandText(CommandNumber command, std::string_view text) {
  auto it = items_.find(command);
  if (it == items_.end() || !it->second.declared) return false;
  it->second.text = std::string(text);
  return true;
}

std::string CommandStateTable::GetCommandText(CommandNumber command) const {
  auto it = items_.find(command);
  return it == items_.end() ? std::string() : it->second.text;
}

bool CommandStateTable::IsCommandEnabled(CommandNumber command) const {
  auto it = items_.find(command);
  return it != items_.end() && it->second.enabled;
}

bool CommandStateTable::IsCommandChecked(CommandNumber command) const {
  auto it = items_.find(command);
  return it != items_.end() && it->second.checked;
}

MenuCommandState& GetMenuCommandState() { return *gState; }

MenuCommandState* SetMenuCommandState(MenuCommandState* state) {
  MenuCommandState* previous = gState;
  gState = state ? state : &gBuiltInTable;
  return previous;
}

std::string MenuItemName(std::string_view itemText) {
  const std::string_view name = itemText.substr(0, itemText.find('\t'));
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // "&Cut" gives "Cut" and "R&&D" stays "R&&D"; an '&' in last place has nothing to mark and is
    // copied.
    if (name[i] == '&' && i + 1 < name.size()) {
      ++i;
      if (name[i] == '&') out.push_back('&');  // a plain '&' stays written as "&&"
    }
    out.push_back(name[i]);
  }
  if (out.size() >= 3 && out.compare(out.size() - 3, 3, "...") == 0) {
    out.resize(out.size() - 3);
  } else if (!out.empty() && static_cast<unsigned char>(out.back()) == 0xC9) {
    out.pop_back();  // the Mac Roman ellipsis
  }
  return out;
}

std::string MenuItemShortcut(std::string_view itemText) {
  const std::size_t tab = itemText.find('\t');
  return tab == std::string_view::npos ? std::string() : std::string(itemText.substr(tab));
}

}  // namespace fw

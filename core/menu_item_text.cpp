#include "core/menu_item_text.h"

// The text of a menu item without its metacharacters: the character after
// '^', '!', '<' and '/' goes with it; '(', ';', the function-key mark '@'
// and the mnemonic marker '&' are dropped ("&&" stands for one '&').
std::string WithoutMenuMetaCharacters(std::string_view text) {
  // The shortcut part after a tab is not part of the name.
  text = text.substr(0, text.find('\t'));
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '^' || c == '!' || c == '<' || c == '/') {
      ++i;
      continue;
    }
    if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      out += c;
      ++i;
      continue;
    }
    if (c == '(' || c == ';' || c == '&' || c == '@') continue;
    out += c;
  }
  return out;
}

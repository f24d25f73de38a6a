// AppendMenu and InsertMenuItem: item texts with metacharacters.
#include <string>
#include <vector>

#include "platform/menus/menu_internal.h"
#include "platform/menus/menu_items.h"

namespace tb {

namespace {

Style StyleOf(char c) {
  switch (c) {
    case 'B':
      return bold;
    case 'I':
      return italic;
    case 'U':
      return underline;
    case 'O':
      return outline;
    case 'S':
      return shadow;
    case 'C':
      return condense;
    case 'E':
      return extend;
    default:
      // An unknown letter adds no style bits.
      return normal;
  }
}

// Splits the data into items and reads each item's metacharacters. The texts
// are kept in `storage` (their views point into it).
std::vector<menus::ItemData> ParseItems(std::string_view data, std::vector<std::string>& storage) {
  std::vector<menus::ItemData> items;
  storage.clear();
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so the last part is stored too; empty data therefore yields one
  // part, which becomes a blank item. Splitting comes first, so ';' ends an item even right after
  // '^' or '/'.
  for (std::size_t i = 0; i <= data.size(); ++i) {
    if (i == data.size() || data[i] == ';' || data[i] == '\r') {
      parts.push_back(data.substr(start, i - start));
      start = i + 1;
    }
  }
  // Without this, growth could move the strings and leave the views of earlier items dangling.
  storage.reserve(parts.size());
  for (std::string_view part : parts) {
    menus::ItemData d;
    std::string text;
    for (std::size_t i = 0; i < part.size(); ++i) {
      const char c = part[i];
      // A metacharacter that ends its part has no argument and stays in the text; '(' needs none.
      const bool hasNext = i + 1 < part.size();
      if (c == '^' && hasNext) {
        d.icon = static_cast<std::uint8_t>(part[++i] - '0');
      } else if (c == '!' && hasNext) {
        d.mark = static_cast<std::uint8_t>(part[++i]);
      } else if (c == '<' && hasNext) {
        // Styles add up: "<B<I" gives bold and italic.
        d.style |= StyleOf(part[++i]);
      } else if (c == '/' && hasNext) {
        d.key = static_cast<std::uint8_t>(part[++i]);
      } else if (c == '(') {
        d.enabled = false;
      } else {
        text.push_back(c);
      }
    }
    // "(-" arrives here as "-" too, its bracket already removed.
    if (text == "-") d.enabled = false;
    // An empty item text would end the list: the toolbox shows a blank item.
    if (text.empty()) text.push_back(' ');
    storage.push_back(std::move(text));
    // Viewed only once the string is in its final place in storage.
    d.text = storage.back();
    items.push_back(d);
  }
  return items;
}

}  // namespace

// InsertItems clamps 0x7FFF to the last item, which makes this an append.
void AppendMenu(MenuHandle menu, std::string_view data) { InsertMenuItem(menu, data, 0x7FFF); }

void InsertMenuItem(MenuHandle menu, std::string_view data, std::int16_t afterItem) {
  if (!IsValidMenu(menu)) return;
  // Must outlive the InsertItems call, which reads the texts through views.
  std::vector<std::string> storage;
  std::vector<menus::ItemData> items = ParseItems(data, storage);
  menus::InsertItems(menu, items.data(), items.size(), afterItem);
}

void AppendMenuItemText(MenuHandle menu, std::string_view text) {
  InsertMenuItemText(menu, text, 0x7FFF);
}

void InsertMenuItemText(MenuHandle menu, std::string_view text, std::int16_t afterItem) {
  if (!IsValidMenu(menu)) return;
  menus::ItemData d;
  // An empty text becomes one blank, since a length byte of 0 would end the item list. The copy
  // stays alive through the insertion.
  std::string stored(text.empty() ? std::string_view(" ") : text);
  d.text = stored;
  d.enabled = stored != "-";
  menus::InsertItems(menu, &d, 1, afterItem);
}

}  // namespace tb

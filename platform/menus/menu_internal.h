// The menu manager's own helpers (not for the program): walking the menu
// record's bytes and the notices that keep the menu list and the command
// bindings in step with changes of the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/menus/menu_types.h"

namespace tb::menus {

// Where an item lies in the record: the offset of its length byte and the
// length of its name; the four attribute bytes follow the name.
struct ItemPlace {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::size_t AttributesAt() const { return offset + 1 + length; }
  std::size_t End() const { return AttributesAt() + kItemAttributeBytes; }
};

// The offset of the first item (after the title), or nullopt for a block
// that is not a menu record.
std::optional<std::size_t> FirstItemOffset(MenuHandle menu);
// The place of item `item` (from 1), or nullopt when there is no such item.
std::optional<ItemPlace> FindItem(MenuHandle menu, std::int16_t item);
// The offset of the terminating zero byte (where new items go at the end).
std::optional<std::size_t> ListEnd(MenuHandle menu);
// The number of items (0 for a damaged record).
std::int16_t ItemCount(MenuHandle menu);
// Drops the kept item offsets of a menu that goes away.
void ForgetItemIndex(MenuHandle menu);

// One parsed item, ready to be written into a record.
struct ItemData {
  std::string_view text;
  std::uint8_t icon = 0;
  std::uint8_t key = 0;
  std::uint8_t mark = 0;
  std::uint8_t style = 0;
  bool enabled = true;
};

// Writes items into the record after item `afterItem` and shifts the enable
// flags (and, with `moveBindings`, the command bindings of the items that
// move down); answers how many were written.
std::int16_t InsertItems(MenuHandle menu, const ItemData* items, std::size_t count,
                         std::int16_t afterItem, bool moveBindings = true);

// Marks the menu's size as out of date (CalcMenuSize runs before it shows).
void MarkSizeStale(MenuHandle menu);
bool IsSizeStale(MenuHandle menu);

// Notices to the menu list and the command bindings.
void ForgetMenuInList(MenuHandle menu);
void BindingsItemsInserted(std::int16_t menuID, std::int16_t afterItem, std::int16_t count);
void BindingsItemDeleted(std::int16_t menuID, std::int16_t item);
void ForgetRefCon(MenuHandle menu);

}  // namespace tb::menus

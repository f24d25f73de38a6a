/*
 * Reads and edits menu records in place as byte blocks: a fixed header, the title behind its
 * length byte, then items made of a length byte, a name and four attribute bytes, closed by a zero
 * byte. Look-ups go through a cached table of item offsets, which a walk rebuilds when the record
 * no longer fits it. Edits that change a length shift the record's tail and resize the handle;
 * adding or deleting items also rewrites the enabled states. Side tables keyed by menu.id hold
 * what the record has no field for, and DisposeMenu clears them before freeing the block.
 */
#include "platform/menus/menu_items.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/menus/menu_internal.h"

namespace tb {

namespace menus {

namespace {

std::map<std::uint32_t, std::uint32_t>& RefCons() {
  static std::map<std::uint32_t, std::uint32_t> values;
  return values;
}

// Null and invalid handles give an empty span, so a caller's size check against the header covers
// those cases too.
std::span<std::uint8_t> RecordBytes(MenuHandle menu) {
  if (!menu || !IsValidHandle(menu)) return {};
  return Bytes(menu);
}

// Sets any size, smaller ones included. Callers that lengthen a record call this before moving
// bytes, so a failure leaves the old contents untouched.
void Grow(MenuHandle menu, Size size) {
  SetHandleSize(menu, size);
  if (MemError() != kNoErr) Failure(kMemFullErr);
}

}  // namespace

std::optional<std::size_t> FirstItemOffset(MenuHandle menu) {
  auto b = RecordBytes(menu);
  if (b.size() < kMenuHeaderSize + 1) return std::nullopt;
  // The title's length byte sits right after the header: a title of 4 letters puts the first item
  // 5 bytes past the header. An offset equal to the block's size is accepted, for a record that
  // stops after its title.
  const std::size_t first = kMenuHeaderSize + 1 + b[kMenuHeaderSize];
  if (first > b.size()) return std::nullopt;
  return first;
}

namespace {

// Walks the items; `visit` answers true to stop at the item. Answers the
// place where the walk stopped (an item, or the end marker as length 0 with
// offset of the zero byte), nullopt for a damaged record.
template <typename Visit>
std::optional<ItemPlace> Walk(MenuHandle menu, Visit visit) {
  auto first = FirstItemOffset(menu);
  if (!first) return std::nullopt;
  auto b = RecordBytes(menu);
  std::size_t p = *first;
  std::int16_t n = 0;
  while (p < b.size() && b[p] != 0) {
    ItemPlace place{p, b[p]};
    // An item whose name or attributes would run past the block makes the whole record damaged.
    // For a name of 3 bytes at p, the attributes start at p + 4 and the next item at p + 8.
    if (place.End() > b.size()) return std::nullopt;
    ++n;
    if (visit(n, place)) return place;
    p = place.End();
  }
  // A record that ends without its zero byte is read as ending there.
  return ItemPlace{p, 0};
}

// The items' offsets of a menu, kept between look-ups: menus are read far
// more often than changed (every menu preparation looks up each bound item),
// and a long menu would otherwise be walked from its first item each time.
// An index is taken as current while the record keeps its size, its title
// length and its end byte: every change that moves an item changes the
// record's size, and each change starts with a look-up that renews the
// index.
struct ItemIndex {
  std::size_t size = 0;
  std::uint8_t titleLength = 0;
  bool damaged = false;
  std::vector<std::size_t> offsets;
  std::size_t end = 0;
};

std::map<std::uint32_t, ItemIndex>& Indexes() {
  static std::map<std::uint32_t, ItemIndex> indexes;
  return indexes;
}

const ItemIndex* IndexOf(MenuHandle menu) {
  auto first = FirstItemOffset(menu);
  if (!first) return nullptr;
  auto b = RecordBytes(menu);
  // Creates an empty entry on first use. Its size of 0 makes the test below fail, so a new entry
  // is filled by the walk.
  ItemIndex& x = Indexes()[menu.id];
  auto holds = [&] {
    // The size test comes first: the stored offsets were found in a block of this size, so the
    // reads below stay inside it.
    if (x.size != b.size() || x.size == 0 || x.titleLength != b[kMenuHeaderSize]) return false;
    // A damaged record has no offsets to compare; the verdict stands until the size or the title
    // length changes.
    if (x.damaged) return true;
    if (x.end > b.size() || (x.end < b.size() && b[x.end] != 0)) return false;
    // The first item starts after the title and the last one ends at the
    // end byte.
    if (x.offsets.empty()) return x.end == *first;
    // The last item's length is read afresh from the record, so a changed length byte there shows
    // up as an end that no longer matches.
    const ItemPlace last{x.offsets.back(), b[x.offsets.back()]};
    return x.offsets.front() == *first && last.End() == x.end;
  };
  if (holds()) return &x;
  // Starts from an empty entry, since the walk only appends and old offsets would otherwise stay
  // in front.
  x = ItemIndex();
  x.size = b.size();
  x.titleLength = b[kMenuHeaderSize];
  // Never stops early, so the place returned is the end marker, or nullopt for a damaged record.
  auto place = Walk(menu, [&](std::int16_t, const ItemPlace& p) {
    x.offsets.push_back(p.offset);
    return false;
  });
  if (!place) {
    x.damaged = true;
    x.offsets.clear();
  } else {
    x.end = place->offset;
  }
  // Points into the map: erasing the menu's entry ends its life, and a later look-up of the same
  // menu may refill it.
  return &x;
}

}  // namespace

void ForgetItemIndex(MenuHandle menu) { Indexes().erase(menu.id); }

std::optional<ItemPlace> FindItem(MenuHandle menu, std::int16_t item) {
  if (item < 1) return std::nullopt;
  const ItemIndex* x = IndexOf(menu);
  if (!x || x->damaged || static_cast<std::size_t>(item) > x->offsets.size()) return std::nullopt;
  const std::size_t offset = x->offsets[static_cast<std::size_t>(item - 1)];
  // Only the offset comes from the index; the name's length is read from the record itself.
  return ItemPlace{offset, RecordBytes(menu)[offset]};
}

// The answer equals the block's size when the closing zero byte is missing, so check it before
// reading a byte there. IsValidMenu rests on this result.
std::optional<std::size_t> ListEnd(MenuHandle menu) {
  const ItemIndex* x = IndexOf(menu);
  if (!x || x->damaged) return std::nullopt;
  return x->end;
}

std::int16_t ItemCount(MenuHandle menu) {
  const ItemIndex* x = IndexOf(menu);
  if (!x || x->damaged) return 0;
  // Item numbers are 16-bit and signed, so the count stops at 32767.
  return static_cast<std::int16_t>(std::min<std::size_t>(x->offsets.size(), 0x7FFF));
}

void MarkSizeStale(MenuHandle menu) {
  auto b = RecordBytes(menu);
  if (b.size() < kMenuHeaderSize) return;
  auto* info = reinterpret_cast<MenuInfo*>(b.data());
  // Negative sizes stand for "not measured"; IsSizeStale reports stale when either one is
  // negative.
  info->menuWidth = -1;
  info->menuHeight = -1;
}

bool IsSizeStale(MenuHandle menu) {
  auto b = RecordBytes(menu);
  if (b.size() < kMenuHeaderSize) return false;
  const auto* info = reinterpret_cast<const MenuInfo*>(b.data());
  return info->menuWidth < 0 || info->menuHeight < 0;
}

// Items past 31 have no bit in the record's enable flags; their disabled
// states are kept here, by menu, so that every item of a long menu (a layer
// menu holds 256) can be disabled.
std::map<std::uint32_t, std::vector<std::uint8_t>>& HighDisabled() {
  // Entry k belongs to item k + 32, and 1 means disabled. Items beyond the vector's end, and menus
  // without an entry, read as enabled.
  static std::map<std::uint32_t, std::vector<std::uint8_t>> table;
  return table;
}

// The enabled state of items 1..count.
std::vector<bool> ItemStates(MenuHandle menu, std::int16_t count) {
  std::vector<bool> states(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)));
  auto b = RecordBytes(menu);
  const std::uint32_t flags =
      b.size() >= kMenuHeaderSize ? reinterpret_cast<const MenuInfo*>(b.data())->enableFlags : 0;
  const auto it = HighDisabled().find(menu.id);
  for (std::int16_t item = 1; item <= count; ++item) {
    bool on;
    // Bit n of the flags belongs to item n and bit 0 to the whole menu, so item 31 takes the last
    // bit and item 32 is the first in the side table.
    if (item <= 31) {
      on = ((flags >> item) & 1u) != 0;
    } else {
      const std::size_t k = static_cast<std::size_t>(item - 32);
      on = it == HighDisabled().end() || k >= it->second.size() || it->second[k] == 0;
    }
    states[static_cast<std::size_t>(item - 1)] = on;
  }
  return states;
}

// Replaces the states of all items, with states[0] for item 1. Callers that add or remove items
// edit the list from ItemStates and hand it back, which carries states across the border between
// flag bits and side table.
void SetItemStates(MenuHandle menu, const std::vector<bool>& states) {
  auto b = RecordBytes(menu);
  if (b.size() < kMenuHeaderSize) return;
  auto* info = reinterpret_cast<MenuInfo*>(b.data());
  std::uint32_t flags = info->enableFlags & 1u;  // the whole menu's bit stays
  std::vector<std::uint8_t> high;
  for (std::size_t i = 0; i < states.size(); ++i) {
    const std::size_t item = i + 1;
    if (item <= 31) {
      if (states[i]) flags |= 1u << item;
    } else {
      high.push_back(states[i] ? 0 : 1);
    }
  }
  // Bits of items that do not exist read as enabled, as a new item is.
  for (std::size_t item = states.size() + 1; item <= 31; ++item) flags |= 1u << item;
  info->enableFlags = flags;
  while (!high.empty() && high.back() == 0) high.pop_back();
  if (high.empty())
    HighDisabled().erase(menu.id);
  else
    HighDisabled()[menu.id] = std::move(high);
}

std::int16_t InsertItems(MenuHandle menu, const ItemData* items, std::size_t count,
                         std::int16_t afterItem, bool moveBindings) {
  // The validity check is what allows ListEnd and FindItem to be dereferenced below without a
  // test.
  if (count == 0 || !IsValidMenu(menu)) return 0;
  const std::int16_t existing = CountMenuItems(menu);
  // Larger values are clamped to the last item, so callers pass 0x7FFF to append; negative ones
  // insert at the front.
  afterItem = std::clamp<std::int16_t>(afterItem, 0, existing);
  // Taken before the record changes, while item numbers still match the old order.
  std::vector<bool> states = ItemStates(menu, existing);
  const std::int16_t room = static_cast<std::int16_t>(0x7FFF - existing);
  // Items that would push the count past 32767 are left out.
  const auto n = static_cast<std::int16_t>(std::min<std::size_t>(count, room));
  // The new items are laid out here first, so their total size is known before the record is
  // resized.
  std::vector<std::uint8_t> bytes;
  for (std::int16_t i = 0; i < n; ++i) {
    const ItemData& d = items[i];
    // A name's length must fit in one byte, so longer texts are cut at 255.
    const std::size_t len = std::min<std::size_t>(d.text.size(), 255);
    bytes.push_back(static_cast<std::uint8_t>(len));
    bytes.insert(bytes.end(), d.text.begin(), d.text.begin() + len);
    bytes.push_back(d.icon);
    bytes.push_back(d.key);
    bytes.push_back(d.mark);
    bytes.push_back(d.style);
  }
  // The insertion point is the end marker when appending, else the start of the item that will
  // follow the new ones.
  std::size_t at;
  if (afterItem == existing) {
    at = *ListEnd(menu);
  } else {
    at = FindItem(menu, static_cast<std::int16_t>(afterItem + 1))->offset;
  }
  const std::size_t oldSize = static_cast<std::size_t>(GetHandleSize(menu));
  // Keep the zero byte at the end even when the record had lost it.
  const bool hadEnd = at < oldSize;
  const std::size_t newSize = oldSize + bytes.size() + (hadEnd ? 0 : 1);
  Grow(menu, static_cast<Size>(newSize));
  // The bytes are fetched after the resize, because a span taken earlier describes the old block.
  auto b = Bytes(menu);
  // Opens the gap before the copy fills it; the ranges may overlap, hence memmove. When appending
  // to a record with its end byte, this moves the end byte itself to the new end.
  std::memmove(b.data() + at + bytes.size(), b.data() + at, oldSize - at);
  std::memcpy(b.data() + at, bytes.data(), bytes.size());
  if (!hadEnd) b[newSize - 1] = 0;

  // The items that moved down take their enabled states along; the new
  // ones get their own.
  std::vector<bool> added;
  for (std::int16_t i = 0; i < n; ++i) added.push_back(items[i].enabled);
  // With 31 items and one inserted after item 30, old item 31 becomes item 32 and its state passes
  // from bit 31 to the side table's entry 0.
  states.insert(states.begin() + afterItem, added.begin(), added.end());
  SetItemStates(menu, states);
  auto* info = reinterpret_cast<MenuInfo*>(Bytes(menu).data());
  MarkSizeStale(menu);
  // Bindings are found by menu ID and item number, so they are told the insertion point as clamped
  // and the count really written.
  if (moveBindings) BindingsItemsInserted(info->menuID, afterItem, n);
  return n;
}

}  // namespace menus

using menus::FindItem;

MenuHandle NewMenu(std::int16_t menuID, std::string_view title) {
  const std::size_t len = std::min<std::size_t>(title.size(), 255);
  // Room for the header, the title's length byte, the title and one end byte. The block comes
  // cleared, so the end byte is already zero and the item list is empty.
  MenuHandle menu = NewHandleClear(static_cast<Size>(kMenuHeaderSize + 1 + len + 1));
  if (!menu) Failure(kMemFullErr);
  auto b = Bytes(menu);
  auto* info = reinterpret_cast<MenuInfo*>(b.data());
  info->menuID = menuID;
  info->menuWidth = -1;
  info->menuHeight = -1;
  info->menuProc = 0;
  // All bits on: the whole menu and items 1 to 31 start enabled.
  info->enableFlags = 0xFFFFFFFFu;
  b[kMenuHeaderSize] = static_cast<std::uint8_t>(len);
  std::memcpy(b.data() + kMenuHeaderSize + 1, title.data(), len);
  return menu;
}

// The list and side tables are cleaned while the handle is still valid. Entries left behind would
// pass to a later menu if it got the same id.
void DisposeMenu(MenuHandle menu) {
  if (!menu || !IsValidHandle(menu)) return;
  menus::ForgetMenuInList(menu);
  menus::ForgetRefCon(menu);
  menus::HighDisabled().erase(menu.id);
  menus::ForgetItemIndex(menu);
  DisposeHandle(menu);
}

bool IsValidMenu(MenuHandle menu) { return menus::ListEnd(menu).has_value(); }

std::int16_t GetMenuID(MenuHandle menu) {
  auto b = menus::RecordBytes(menu);
  return b.size() >= kMenuHeaderSize ? reinterpret_cast<const MenuInfo*>(b.data())->menuID : 0;
}

void SetMenuID(MenuHandle menu, std::int16_t menuID) {
  auto b = menus::RecordBytes(menu);
  if (b.size() >= kMenuHeaderSize) reinterpret_cast<MenuInfo*>(b.data())->menuID = menuID;
}

std::int16_t GetMenuWidth(MenuHandle menu) {
  auto b = menus::RecordBytes(menu);
  return b.size() >= kMenuHeaderSize ? reinterpret_cast<const MenuInfo*>(b.data())->menuWidth : 0;
}

std::int16_t GetMenuHeight(MenuHandle menu) {
  auto b = menus::RecordBytes(menu);
  return b.size() >= kMenuHeaderSize ? reinterpret_cast<const MenuInfo*>(b.data())->menuHeight : 0;
}

void GetMenuTitle(MenuHandle menu, Str255* title) {
  if (!title) return;
  auto first = menus::FirstItemOffset(menu);
  if (!first) {
    title->Assign({});
    return;
  }
  auto b = Bytes(menu);
  // The title is stored with its length byte in front, so it can be viewed as a Pascal string;
  // FirstItemOffset has checked that it fits in the block.
  title->Assign(PStringView(b.data() + kMenuHeaderSize, b.size() - kMenuHeaderSize));
}

void SetMenuTitle(MenuHandle menu, std::string_view title) {
  auto first = menus::FirstItemOffset(menu);
  if (!first) return;
  const std::size_t len = std::min<std::size_t>(title.size(), 255);
  const std::size_t oldLen = *first - kMenuHeaderSize - 1;
  const std::size_t oldSize = static_cast<std::size_t>(GetHandleSize(menu));
  const std::size_t newSize = oldSize - oldLen + len;
  // Growth comes before the move, to make room for the tail; shrinking waits until after it, so no
  // tail bytes are cut off. Going from 4 to 7 letters grows the block by 3 and moves the items 3
  // bytes up.
  if (len > oldLen) menus::Grow(menu, static_cast<Size>(newSize));
  auto b = Bytes(menu);
  std::memmove(b.data() + kMenuHeaderSize + 1 + len, b.data() + *first, oldSize - *first);
  std::memcpy(b.data() + kMenuHeaderSize + 1, title.data(), len);
  b[kMenuHeaderSize] = static_cast<std::uint8_t>(len);
  if (len < oldLen) menus::Grow(menu, static_cast<Size>(newSize));
}

std::int16_t CountMenuItems(MenuHandle menu) { return menus::ItemCount(menu); }

void DeleteMenuItem(MenuHandle menu, std::int16_t item) {
  auto place = FindItem(menu, item);
  if (!place) return;
  // Items after the deleted one move up, taking their enabled states along.
  std::vector<bool> states = menus::ItemStates(menu, CountMenuItems(menu));
  // Dropping the deleted item's state renumbers the later ones: with item 2 of 5 deleted, old item
  // 3's state becomes that of item 2.
  if (item >= 1 && static_cast<std::size_t>(item) <= states.size())
    states.erase(states.begin() + (item - 1));
  const std::size_t oldSize = static_cast<std::size_t>(GetHandleSize(menu));
  // The whole item goes: a name of 3 bytes frees 8, with the length byte and the four attributes.
  const std::size_t gap = place->End() - place->offset;
  auto b = Bytes(menu);
  std::memmove(b.data() + place->offset, b.data() + place->End(), oldSize - place->End());
  auto* info = reinterpret_cast<MenuInfo*>(b.data());
  // Read before the resize, since the pointer into the block may not hold after it.
  const std::int16_t id = info->menuID;
  menus::Grow(menu, static_cast<Size>(oldSize - gap));
  menus::SetItemStates(menu, states);
  menus::MarkSizeStale(menu);
  menus::BindingsItemDeleted(id, item);
}

void GetMenuItemText(MenuHandle menu, std::int16_t item, Str255* text) {
  if (!text) return;
  auto place = FindItem(menu, item);
  if (!place) {
    text->Assign({});
    return;
  }
  auto b = Bytes(menu);
  text->Assign({reinterpret_cast<const char*>(b.data() + place->offset + 1), place->length});
}

void SetMenuItemText(MenuHandle menu, std::int16_t item, std::string_view text) {
  auto place = FindItem(menu, item);
  if (!place) return;
  const std::size_t len = std::min<std::size_t>(text.size(), 255);
  const std::size_t oldSize = static_cast<std::size_t>(GetHandleSize(menu));
  const std::size_t newSize = oldSize - place->length + len;
  // The tail starts at the item's own attribute bytes, so its icon, key, mark and style move with
  // the following items and are kept.
  const std::size_t tail = place->AttributesAt();
  // As in SetMenuTitle, a longer text resizes first and a shorter one last. Going from 3 to 5
  // letters adds 2 bytes and moves the tail by 2.
  if (len > place->length) menus::Grow(menu, static_cast<Size>(newSize));
  auto b = Bytes(menu);
  std::memmove(b.data() + place->offset + 1 + len, b.data() + tail, oldSize - tail);
  std::memcpy(b.data() + place->offset + 1, text.data(), len);
  b[place->offset] = static_cast<std::uint8_t>(len);
  if (len < place->length) menus::Grow(menu, static_cast<Size>(newSize));
  menus::MarkSizeStale(menu);
}

namespace {

// Sets the disabled state of an item past 31.
void SetHighItemDisabled(MenuHandle menu, std::int16_t item, bool disabled) {
  auto& table = menus::HighDisabled();
  const std::size_t k = static_cast<std::size_t>(item - 32);
  auto it = table.find(menu.id);
  if (!disabled) {
    // No entry already means enabled, so nothing is created.
    if (it == table.end() || k >= it->second.size()) return;
    it->second[k] = 0;
    while (!it->second.empty() && it->second.back() == 0) it->second.pop_back();
    if (it->second.empty()) table.erase(it);
    return;
  }
  std::vector<std::uint8_t>& flags = table[menu.id];
  // Fills the gap with enabled entries: disabling item 40 in an empty table gives 9 entries, with
  // items 32 to 39 left enabled.
  if (flags.size() <= k) flags.resize(k + 1, 0);
  flags[k] = 1;
}

}  // namespace

// Item 0 sets the whole menu's bit. Items 1 to 31 are not checked against the item count, while
// higher ones must exist. Negative numbers are refused before they can reach the shift.
void EnableItem(MenuHandle menu, std::int16_t item) {
  auto b = menus::RecordBytes(menu);
  if (b.size() < kMenuHeaderSize || item < 0) return;
  if (item > 31) {
    if (item <= CountMenuItems(menu)) SetHighItemDisabled(menu, item, false);
    return;
  }
  reinterpret_cast<MenuInfo*>(b.data())->enableFlags |= 1u << item;
}

void DisableItem(MenuHandle menu, std::int16_t item) {
  auto b = menus::RecordBytes(menu);
  if (b.size() < kMenuHeaderSize || item < 0) return;
  if (item > 31) {
    if (item <= CountMenuItems(menu)) SetHighItemDisabled(menu, item, true);
    return;
  }
  reinterpret_cast<MenuInfo*>(b.data())->enableFlags &= ~(1u << item);
}

bool IsMenuItemEnabled(MenuHandle menu, std::int16_t item) {
  auto b = menus::RecordBytes(menu);
  if (b.size() < kMenuHeaderSize || item < 0) return false;
  if (item > 31) {
    const auto it = menus::HighDisabled().find(menu.id);
    const std::size_t k = static_cast<std::size_t>(item - 32);
    return it == menus::HighDisabled().end() || k >= it->second.size() || it->second[k] == 0;
  }
  // Answers the item's own bit alone; a caller that wants the effective state must ask for item 0
  // as well.
  return (reinterpret_cast<const MenuInfo*>(b.data())->enableFlags >> item) & 1u;
}

namespace {

// The attribute bytes: 0 icon, 1 key, 2 mark, 3 style.
std::uint8_t GetAttribute(MenuHandle menu, std::int16_t item, int which) {
  auto place = FindItem(menu, item);
  return place ? Bytes(menu)[place->AttributesAt() + which] : 0;
}

void SetAttribute(MenuHandle menu, std::int16_t item, int which, std::uint8_t value) {
  auto place = FindItem(menu, item);
  if (!place) return;
  Bytes(menu)[place->AttributesAt() + which] = value;
  // Any attribute write marks the size stale, even one that stores the same value.
  menus::MarkSizeStale(menu);
}

}  // namespace

// Overwrites whatever mark the item had. On a hierarchical item that byte is the sub-menu's ID,
// which a check mark would replace.
void CheckItem(MenuHandle menu, std::int16_t item, bool checked) {
  SetItemMark(menu, item, checked ? checkMark : noMark);
}
void SetItemMark(MenuHandle menu, std::int16_t item, std::uint8_t markChar) {
  SetAttribute(menu, item, 2, markChar);
}
std::uint8_t GetItemMark(MenuHandle menu, std::int16_t item) { return GetAttribute(menu, item, 2); }
void SetItemCmd(MenuHandle menu, std::int16_t item, std::uint8_t cmdChar) {
  SetAttribute(menu, item, 1, cmdChar);
}
std::uint8_t GetItemCmd(MenuHandle menu, std::int16_t item) { return GetAttribute(menu, item, 1); }
void SetItemIcon(MenuHandle menu, std::int16_t item, std::uint8_t iconIndex) {
  SetAttribute(menu, item, 0, iconIndex);
}
std::uint8_t GetItemIcon(MenuHandle menu, std::int16_t item) { return GetAttribute(menu, item, 0); }
void SetItemStyle(MenuHandle menu, std::int16_t item, Style style) {
  SetAttribute(menu, item, 3, style);
}
Style GetItemStyle(MenuHandle menu, std::int16_t item) { return GetAttribute(menu, item, 3); }

std::int16_t GetItemSubMenuID(MenuHandle menu, std::int16_t item) {
  // A key byte of hMenuCmd turns the mark byte into the sub-menu's ID, so such IDs lie between 0
  // and 255.
  return GetItemCmd(menu, item) == hMenuCmd ? GetItemMark(menu, item) : 0;
}

void SetMenuRefCon(MenuHandle menu, std::uint32_t value) {
  if (menu) menus::RefCons()[menu.id] = value;
}

std::uint32_t GetMenuRefCon(MenuHandle menu) {
  // Looks up without inserting, so asking about a menu with no value leaves the table as it was.
  auto it = menus::RefCons().find(menu.id);
  return it == menus::RefCons().end() ? 0 : it->second;
}

void menus::ForgetRefCon(MenuHandle menu) { RefCons().erase(menu.id); }

}  // namespace tb

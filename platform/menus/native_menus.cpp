/*
 * Keeps Windows-style pop-up menus as plain lists of entries and shows them through the toolbox's
 * own menu tracking. The lists live in one process-wide map keyed by the handle, and the calls
 * that read or change a menu look it up there first, so an unknown handle finds nothing.
 * TrackPopupMenuEx turns a list into temporary toolbox menus with Build, runs PopUpMenuSelect on
 * the root, maps the answered menu id and item back to an entry, then disposes of the menus.
 * Entries must stay in place from Build until that lookup, because the way back is held as
 * pointers to them.
 */
#include "platform/menus/native_menus.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_tracking.h"
#include "platform/text/windows_text.h"

namespace w32 {

namespace {

// Holds what AppendMenuA was given. For an MF_POPUP entry the id stays 0 unless SetMenuItemInfoA
// sets one, and sub is a handle this entry does not own.
struct Entry {
  std::string text;  // Windows character set
  UINT flags = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  ULONG_PTR data = 0;
};

struct NativeMenu {
  std::vector<Entry> entries;
  std::int16_t toolboxID = 0;  // the toolbox menu it stands for, when any
};

// A count, raised and lowered around PopUpMenuSelect, so that the end of a nested pop-up does not
// clear the state of the outer one.
int gPopupTracking = 0;

std::map<HMENU, std::unique_ptr<NativeMenu>>& Menus() {
  static std::map<HMENU, std::unique_ptr<NativeMenu>> menus;
  return menus;
}

NativeMenu* Find(HMENU menu) {
  auto it = Menus().find(menu);
  return it == Menus().end() ? nullptr : it->second.get();
}

// By position, item is a zero-based index; by command, sub-menu entries are skipped and the first
// entry with the id wins, without searching inside sub-menus. The pointer holds only until the
// entries change.
Entry* EntryOf(HMENU menu, UINT item, bool byPosition) {
  NativeMenu* m = Find(menu);
  if (!m) return nullptr;
  if (byPosition) return item < m->entries.size() ? &m->entries[item] : nullptr;
  for (Entry& e : m->entries) {
    if (!(e.flags & MF_POPUP) && e.id == item) return &e;
  }
  return nullptr;
}

// The toolbox menus made for one tracking: menu id -> entries shown.
struct Built {
  std::vector<tb::MenuHandle> menus;
  std::map<std::int16_t, std::vector<const Entry*>> entries;
};

// The id of the pop-up itself: out of the program's ranges.
constexpr std::int16_t kTrackingMenuID = 30000;

// A sub-menu's id must fit the item's mark byte: the highest free id of
// 1..255 (0 when all are taken).
std::int16_t FreeSubMenuID(const Built& built) {
  for (std::int16_t id = 255; id >= 1; --id) {
    if (!tb::GetMenuHandle(id) && !built.entries.count(id)) return id;
  }
  return 0;
}

// Builds the toolbox menu of the native menu's entries from `first` on. Our
// menus have one column: a column break moves the entries from there on
// into a "More" sub-menu, so that every entry stays on the screen.
tb::MenuHandle Build(HMENU handle, std::int16_t id, Built& built, int depth,
                     std::size_t first = 0) {
  NativeMenu* m = Find(handle);
  tb::MenuHandle menu = tb::NewMenu(id, "");
  built.menus.push_back(menu);
  // Entries are filed under the positive id even when the menu opens upward. The reference stays
  // good while nested calls add ids, since a map does not move its elements.
  auto& shown = built.entries[static_cast<std::int16_t>(id < 0 ? -id : id)];
  if (!m) return menu;
  // Opens a sub-menu (made by `make`) from the item just appended.
  auto attach = [&](std::int16_t item, auto make) {
    // A sub-menu that contains itself is shown only to a fixed depth.
    const std::int16_t subID = depth < 16 ? FreeSubMenuID(built) : 0;
    if (subID == 0) return;
    built.entries[subID];  // reserve the id
    tb::MenuHandle sub = make(subID);
    tb::InsertMenu(sub, tb::hierMenu);
    tb::SetItemCmd(menu, item, tb::hMenuCmd);
    tb::SetItemMark(menu, item, static_cast<std::uint8_t>(subID));
  };
  for (std::size_t i = first; i < m->entries.size(); ++i) {
    const Entry& e = m->entries[i];
    const std::int16_t item = static_cast<std::int16_t>(shown.size() + 1);
    // The test i > first keeps the entry that starts a "More" menu from breaking again at once.
    // With ten entries and a break at index 5, this menu shows entries 0 to 4 and "More" as item
    // 6; the nested Build shows entries 5 to 9.
    if ((e.flags & MF_MENUBARBREAK) && i > first) {
      tb::AppendMenuItemText(menu, "More");
      shown.push_back(nullptr);
      attach(item, [&](std::int16_t subID) { return Build(handle, subID, built, depth + 1, i); });
      break;
    }
    if (e.flags & MF_SEPARATOR) {
      tb::AppendMenuItemText(menu, "-");
    } else {
      tb::AppendMenuItemText(menu, tb::WindowsToMacRoman(e.text));
      if (e.flags & MF_CHECKED) tb::CheckItem(menu, item, true);
      if (e.flags & (MF_GRAYED | MF_DISABLED)) tb::DisableItem(menu, item);
      if ((e.flags & MF_POPUP) && e.sub) {
        attach(item, [&](std::int16_t subID) { return Build(e.sub, subID, built, depth + 1); });
      }
    }
    shown.push_back(&e);
  }
  return menu;
}

}  // namespace

HMENU CreatePopupMenu() {
  auto menu = std::make_unique<NativeMenu>();
  HMENU h = menu.get();
  Menus()[h] = std::move(menu);
  return h;
}

BOOL DestroyMenu(HMENU menu) { return Menus().erase(menu) ? TRUE : FALSE; }

BOOL AppendMenuA(HMENU menu, UINT flags, ULONG_PTR idNewItem, LPCSTR text) {
  NativeMenu* m = Find(menu);
  if (!m) return FALSE;
  Entry e;
  e.flags = flags;
  if (flags & MF_POPUP) {
    e.sub = reinterpret_cast<HMENU>(idNewItem);
  } else {
    e.id = static_cast<UINT>(idNewItem);
  }
  // Item names are stored behind a single length byte, so longer text is cut to 255.
  if (!(flags & MF_SEPARATOR) && text) e.text = std::string(text).substr(0, 255);
  m->entries.push_back(std::move(e));
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  NativeMenu* m = Find(menu);
  return m ? static_cast<int>(m->entries.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Entry* e = position < 0 ? nullptr : EntryOf(menu, static_cast<UINT>(position), true);
  return e ? e->sub : nullptr;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
  Entry* e = EntryOf(menu, item, byPosition != FALSE);
  if (!e || !info) return FALSE;
  if (info->fMask & MIIM_DATA) e->data = info->dwItemData;
  if (info->fMask & MIIM_ID) e->id = info->wID;
  return TRUE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info) {
  Entry* e = EntryOf(menu, item, byPosition != FALSE);
  if (!e || !info) return FALSE;
  if (info->fMask & MIIM_DATA) info->dwItemData = e->data;
  if (info->fMask & MIIM_ID) info->wID = e->id;
  if (info->fMask & MIIM_STATE) info->fState = e->flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
  if (info->fMask & MIIM_FTYPE) info->fType = e->flags & (MF_SEPARATOR | MF_MENUBARBREAK);
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = e->sub;
  if (info->fMask & MIIM_STRING) {
    // The text, cut to the buffer (cch counts the zero); cch becomes its length.
    if (info->dwTypeData && info->cch > 0) {
      // With a 10-character text and cch 5, four characters and the zero are written, and cch
      // comes back as 10.
      const std::size_t n = std::min<std::size_t>(e->text.size(), info->cch - 1);
      std::memcpy(info->dwTypeData, e->text.data(), n);
      info->dwTypeData[n] = '\0';
    }
    info->cch = static_cast<UINT>(e->text.size());
  }
  return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  Entry* e = EntryOf(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!e) return static_cast<DWORD>(-1);
  const DWORD previous = e->flags & MF_CHECKED;
  // Only the check bit is taken from flags, so MF_BYPOSITION is not stored and the entry's other
  // bits stay.
  e->flags = (e->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND, const TPMPARAMS*) {
  if (!Find(menu)) return FALSE;
  Built built;
  // A negative id opens the pop-up upward from the point.
  const std::int16_t rootID = (flags & TPM_BOTTOMALIGN) ? -kTrackingMenuID : kTrackingMenuID;
  tb::MenuHandle root = Build(menu, rootID, built, 0);
  ++gPopupTracking;
  std::int32_t choice = 0;
  try {
    choice =
        tb::PopUpMenuSelect(root, static_cast<std::int16_t>(y), static_cast<std::int16_t>(x), 0);
  } catch (...) {
    // The menus are plain handles that nothing frees by itself, so this path disposes of them too
    // before passing the exception on.
    --gPopupTracking;
    for (tb::MenuHandle m : built.menus) tb::DisposeMenu(m);
    throw;
  }
  --gPopupTracking;
  UINT command = 0;
  if (choice != 0) {
    // For the third item of the root, choice is (30000 << 16) | 3, which gives id 30000 and
    // element 2 of its list. A negative id, from a pop-up opened upward, is turned positive to
    // match the key used by Build.
    auto id = static_cast<std::int16_t>(choice >> 16);
    const auto item = static_cast<std::int16_t>(choice & 0xFFFF);
    if (id < 0) id = static_cast<std::int16_t>(-id);
    auto it = built.entries.find(id);
    if (it != built.entries.end() && item >= 1 &&
        static_cast<std::size_t>(item) <= it->second.size()) {
      const Entry* e = it->second[static_cast<std::size_t>(item - 1)];
      // A "More" item has no entry behind it, and an entry with id 0 gives the same answer as no
      // choice.
      if (e) command = e->id;
    }
  }
  for (tb::MenuHandle m : built.menus) tb::DisposeMenu(m);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  return command != 0 ? TRUE : FALSE;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Entry* e = position < 0 ? nullptr : EntryOf(menu, static_cast<UINT>(position), true);
  if (!e || (e->flags & MF_POPUP)) return 0xFFFFFFFFu;
  return e->id;
}

void SetMenuToolboxID(HMENU menu, std::int16_t id) {
  if (NativeMenu* m = Find(menu)) m->toolboxID = id;
}

std::int16_t GetMenuToolboxID(HMENU menu) {
  NativeMenu* m = Find(menu);
  return m ? m->toolboxID : 0;
}

bool IsPopupMenuTracking() { return gPopupTracking > 0; }

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

}  // namespace w32

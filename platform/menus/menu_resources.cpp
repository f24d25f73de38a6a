#include "platform/menus/menu_resources.h"

#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/failures/error_codes.h"
#include "platform/failures/last_errors.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_bar_internal.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_internal.h"
#include "platform/menus/menu_items.h"
#include "platform/resources/resource_flippers.h"
#include "platform/resources/resource_manager.h"

namespace tb {

namespace {

// Menus made from resources, with the resource's own block: a menu is
// answered again only while both exist (closing the resource file frees the
// block, and a file opened later is read afresh).
struct LoadedMenu {
  MenuHandle menu;
  Handle resource;
};

std::map<std::int16_t, LoadedMenu>& Loaded() {
  static std::map<std::int16_t, LoadedMenu> loaded;
  return loaded;
}

std::uint16_t U16(const std::uint8_t* p, bool big) {
  return big ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
             : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

std::uint32_t U32(const std::uint8_t* p, bool big) {
  return big ? static_cast<std::uint32_t>(U16(p, true)) << 16 | U16(p + 2, true)
             : static_cast<std::uint32_t>(U16(p + 2, false)) << 16 | U16(p, false);
}

struct ParsedItem {
  menus::ItemData data;
  MenuCommand command = 0;
};

MenuHandle Damaged() {
  SetResError(kMapReadErr);
  return kNoHandle;
}

// The resource's bytes, copied out of its handle; false when it is missing.
bool LoadBytes(ResType type, std::int16_t id, std::vector<std::uint8_t>* out,
               Handle* resource = nullptr) {
  Handle h = GetResource(type, id);
  if (!h) return false;
  auto b = Bytes(h);
  out->assign(b.begin(), b.end());
  if (resource) *resource = h;
  return true;
}

}  // namespace

MenuHandle MenuFromResourceBytes(std::span<const std::uint8_t> b, bool commands, bool big) {
  if (b.size() < kMenuHeaderSize + 1) return Damaged();
  const auto id = static_cast<std::int16_t>(U16(b.data(), big));
  const std::uint32_t enable = U32(b.data() + 10, big);
  const std::size_t titleLen = b[kMenuHeaderSize];
  std::size_t p = kMenuHeaderSize + 1 + titleLen;
  if (p > b.size()) return Damaged();
  const std::string_view title(reinterpret_cast<const char*>(b.data() + kMenuHeaderSize + 1),
                               titleLen);
  std::vector<ParsedItem> items;
  bool ended = false;
  while (p < b.size()) {
    const std::size_t len = b[p];
    if (len == 0) {
      ended = true;
      break;
    }
    if (items.size() >= 0x7FFF) return Damaged();
    std::size_t q = p + 1 + len + kItemAttributeBytes;
    if (q > b.size()) return Damaged();
    ParsedItem item;
    item.data.text = std::string_view(reinterpret_cast<const char*>(b.data() + p + 1), len);
    const std::uint8_t* attrs = b.data() + p + 1 + len;
    item.data.icon = attrs[0];
    item.data.key = attrs[1];
    item.data.mark = attrs[2];
    item.data.style = attrs[3];
    if (commands) {
      if (q % 2) ++q;
      if (q + 4 > b.size()) return Damaged();
      item.command = static_cast<MenuCommand>(U32(b.data() + q, big));
      q += 4;
    }
    items.push_back(item);
    p = q;
  }
  if (!ended) return Damaged();

  MenuHandle menu = NewMenu(id, title);
  std::vector<menus::ItemData> data;
  data.reserve(items.size());
  for (const ParsedItem& item : items) data.push_back(item.data);
  menus::InsertItems(menu, data.data(), data.size(), 0, false);
  DerefAs<MenuInfo>(menu)->enableFlags = enable;
  menus::MarkSizeStale(menu);
  if (commands) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].command != 0)
        BindCommandToItem(items[i].command, id, static_cast<std::int16_t>(i + 1));
    }
  }
  SetResError(kNoErr);
  return menu;
}

MenuHandle GetMenu(std::int16_t resID) {
  auto it = Loaded().find(resID);
  if (it != Loaded().end()) {
    if (IsValidMenu(it->second.menu) && IsValidHandle(it->second.resource)) {
      SetResError(kNoErr);
      return it->second.menu;
    }
    Loaded().erase(it);
  }
  std::vector<std::uint8_t> bytes;
  bool commands = false;
  ResType type = kMenuResType;
  Handle resource;
  if (!LoadBytes(type, resID, &bytes, &resource)) {
    type = kCommandMenuResType;
    commands = true;
    if (!LoadBytes(type, resID, &bytes, &resource)) {
      SetResError(kResNotFound);
      return kNoHandle;
    }
  }
  MenuHandle menu = MenuFromResourceBytes(bytes, commands, !HasResourceFlipper(type));
  if (menu) Loaded()[resID] = {menu, resource};
  return menu;
}

bool IsCommandMenuResource(std::int16_t resID) {
  SetResLoad(false);
  Handle h = GetResource(kCommandMenuResType, resID);
  SetResLoad(true);
  const bool found = static_cast<bool>(h);
  SetResError(kNoErr);
  return found;
}

namespace {

// Loads the menus that the hierarchical items of `menu` open, and theirs.
bool LoadSubMenus(MenuHandle menu, std::set<std::int16_t>& seen) {
  const std::int16_t count = CountMenuItems(menu);
  for (std::int16_t i = 1; i <= count; ++i) {
    const std::int16_t sub = GetItemSubMenuID(menu, i);
    if (sub == 0 || !seen.insert(sub).second) continue;
    if (GetMenuHandle(sub)) continue;
    MenuHandle subMenu = GetMenu(sub);
    if (!subMenu) return false;
    InsertMenu(subMenu, hierMenu);
    if (!LoadSubMenus(subMenu, seen)) return false;
  }
  return true;
}

}  // namespace

Handle GetNewMBar(std::int16_t menuBarID) {
  std::vector<std::uint8_t> b;
  if (!LoadBytes(kMenuBarResType, menuBarID, &b)) {
    SetResError(kResNotFound);
    return kNoHandle;
  }
  const bool big = !HasResourceFlipper(kMenuBarResType);
  if (b.size() < 2) return Damaged();
  const auto count = static_cast<std::int16_t>(U16(b.data(), big));
  if (count < 0 || 2 + 2 * static_cast<std::size_t>(count) > b.size()) return Damaged();

  // Build the new list in place of the current one, then put that back.
  Handle saved = GetMenuBar();
  ClearMenuBar();
  Handle result;
  std::int16_t error = kNoErr;
  std::set<std::int16_t> seen;
  for (std::int16_t i = 0; i < count && error == kNoErr; ++i) {
    const auto id = static_cast<std::int16_t>(U16(b.data() + 2 + 2 * i, big));
    MenuHandle menu = GetMenu(id);
    if (!menu) {
      error = ResError();
      break;
    }
    InsertMenu(menu, 0);
    seen.insert(id);
  }
  if (error == kNoErr) {
    for (MenuHandle menu : GetBarMenus()) {
      if (!LoadSubMenus(menu, seen)) {
        error = ResError();
        break;
      }
    }
  }
  if (error == kNoErr) result = GetMenuBar();
  SetMenuBar(saved);
  DisposeHandle(saved);
  SetResError(error);
  return result;
}

}  // namespace tb

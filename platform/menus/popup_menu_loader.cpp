#include "platform/menus/popup_menu_loader.h"

#include <string>
#include <vector>

#include "platform/framework/control_popup.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"

namespace tb {

namespace {
std::vector<std::string> MenuItemTexts(std::int16_t menuId) {
  std::vector<std::string> texts;
  MenuHandle menu = GetMenuHandle(menuId);
  if (!menu) menu = GetMenu(menuId);
  if (!menu) return texts;
  std::int16_t count = CountMenuItems(menu);
  for (std::int16_t item = 1; item <= count; ++item) {
    Str255 text;
    GetMenuItemText(menu, item, &text);
    texts.push_back(text.Str());
  }
  return texts;
}
}  // namespace

void InstallPopupMenuLoader() { fw::SetPopupMenuLoader(MenuItemTexts); }

}  // namespace tb

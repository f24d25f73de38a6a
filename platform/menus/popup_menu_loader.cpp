#include "platform/menus/popup_menu_loader.h"

#include <string>
#include <vector>

#include "platform/events/events.h"
#include "platform/framework/control_popup.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/menus/menu_tracking.h"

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
// The id of the menu that shows a pop-up's list for the time it is open (no
// menu resource uses it).
constexpr std::int16_t kPopupListMenuId = 30000;

// A pop-up's list as a menu of its own below the control, the current item
// checked; answers the item chosen (0: none).
std::int16_t ShowPopupList(const fw::TPopup& popup, Point at) {
  MenuHandle menu = NewMenu(kPopupListMenuId, "");
  if (!menu) return 0;
  for (std::int16_t item = 1; item <= popup.CountItems(); ++item) {
    if (popup.IsSeparator(item)) {
      AppendMenu(menu, "(-");
      continue;
    }
    AppendMenuItemText(menu, popup.GetItemText(item));
    if (!popup.IsItemEnabled(item)) DisableItem(menu, item);
  }
  CheckItem(menu, popup.GetCurrentItem(), true);
  InsertMenu(menu, hierMenu);
  const std::int32_t result = PopUpMenuSelect(menu, at.v, at.h, 0);
  // The release that ended the tracking is not a click of its own.
  EventRecord pending;
  if (EventAvail(mDownMask | mUpMask, &pending)) GetNextEvent(mDownMask | mUpMask, &pending);
  DisposeMenu(menu);
  if ((result >> 16) != kPopupListMenuId) return 0;
  return static_cast<std::int16_t>(result & 0xFFFF);
}

}  // namespace

void InstallPopupMenuLoader() { fw::SetPopupMenuLoader(MenuItemTexts); }

void InstallPopupListPresenter() { fw::SetPopupListPresenter(ShowPopupList); }

}  // namespace tb

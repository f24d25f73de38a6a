// The menu list's state and the bar's title layout (not for the program).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/menus/menu_types.h"
#include "platform/quickdraw/ports.h"

namespace tb::menus {

struct MenuList {
  std::vector<MenuHandle> bar;   // left to right
  std::vector<MenuHandle> hier;  // hierarchical and pop-up menus
  std::int16_t hilited = 0;      // the highlighted title's menu id
};
MenuList& List();

// Where each bar menu's title lies (global coordinates).
struct TitlePlace {
  MenuHandle menu;
  Rect rect;
};
std::vector<TitlePlace> TitlePlaces();

// Makes a port current and restores the previous one.
class PortScope {
 public:
  explicit PortScope(GrafPtr port);
  ~PortScope();
  PortScope(const PortScope&) = delete;
  PortScope& operator=(const PortScope&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

}  // namespace tb::menus

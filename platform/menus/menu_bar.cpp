#include "platform/menus/menu_bar.h"

#include <algorithm>
#include <cstring>

#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/menus/menu_bar_internal.h"
#include "platform/menus/menu_internal.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_look.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace tb {

namespace menus {

MenuList& List() {
  static MenuList list;
  return list;
}

void ForgetMenuInList(MenuHandle menu) {
  MenuList& l = List();
  auto drop = [&](std::vector<MenuHandle>& v) {
    v.erase(std::remove(v.begin(), v.end(), menu), v.end());
  };
  drop(l.bar);
  drop(l.hier);
}

PortScope::PortScope(GrafPtr port) {
  GetPort(&saved_);
  if (port) SetPort(port);
}

PortScope::~PortScope() {
  if (saved_) SetPort(saved_);
}

std::vector<TitlePlace> TitlePlaces() {
  std::vector<TitlePlace> out;
  if (!IsGrafInitialized()) return out;
  PortScope scope(GetScreenPort());
  GrafPtr port = GetQDPort();
  const std::int16_t font = port->txFont, size = port->txSize, mode = port->txMode;
  const Style face = port->txFace;
  UseMenuFont();
  const Rect bar = IsWindowManagerReady() ? GetMBarRect() : Rect{0, 0, theme::kMenuBarHeight, 0};
  int h = bar.left + kBarLeft;
  for (MenuHandle menu : List().bar) {
    Str255 title;
    GetMenuTitle(menu, &title);
    const int w = MenuTextWidth(title.View()) + 2 * kTitlePad;
    out.push_back({menu, Rect{bar.top, static_cast<std::int16_t>(h),
                              static_cast<std::int16_t>(bar.bottom - 1),
                              static_cast<std::int16_t>(std::min(h + w, 0x7FFF))}});
    h += w;
  }
  TextFont(font);
  TextSize(size);
  TextMode(mode);
  TextFace(face);
  return out;
}

namespace {

void PaintTitles(const Rect& bar) {
  (void)bar;
  UseMenuFont();
  const std::int16_t ascent = MenuFontAscent();
  for (const TitlePlace& t : TitlePlaces()) {
    Str255 title;
    GetMenuTitle(t.menu, &title);
    const bool lit = GetMenuID(t.menu) == List().hilited && List().hilited != 0;
    const bool enabled = IsMenuItemEnabled(t.menu, 0);
    if (lit) FillColor(t.rect, theme::kHighlightFill);
    const std::int16_t baseline =
        static_cast<std::int16_t>(t.rect.top + (t.rect.bottom - t.rect.top + ascent) / 2 - 1);
    const std::int16_t h = static_cast<std::int16_t>(t.rect.left + kTitlePad);
    if (!enabled && !lit)
      DrawMenuText(title.View(), static_cast<std::int16_t>(h + 1),
                   static_cast<std::int16_t>(baseline + 1), theme::kHighlight);
    DrawMenuText(title.View(), h, baseline,
                 lit       ? theme::kHighlightText
                 : enabled ? theme::kWindowText
                           : theme::kGrayText);
  }
}

}  // namespace

}  // namespace menus

using menus::List;
using menus::MenuList;

void InitMenus() {
  MenuList& l = List();
  l.bar.clear();
  l.hier.clear();
  l.hilited = 0;
  DrawMenuBar();
}

void ShutDownMenus() {
  MenuList& l = List();
  l.bar.clear();
  l.hier.clear();
  l.hilited = 0;
  if (IsWindowManagerReady()) SetMenuBarPainter(nullptr);
}

void InsertMenu(MenuHandle menu, std::int16_t beforeID) {
  if (!IsValidMenu(menu)) return;
  MenuList& l = List();
  // A menu whose id is in the list already is not inserted again.
  if (GetMenuHandle(GetMenuID(menu))) return;
  if (beforeID == hierMenu) {
    l.hier.insert(l.hier.begin(), menu);
    return;
  }
  auto at = std::find_if(l.bar.begin(), l.bar.end(),
                         [&](MenuHandle m) { return beforeID != 0 && GetMenuID(m) == beforeID; });
  l.bar.insert(at, menu);
}

void DeleteMenu(std::int16_t menuID) {
  MenuHandle menu = GetMenuHandle(menuID);
  if (!menu) return;
  menus::ForgetMenuInList(menu);
  if (List().hilited == menuID) List().hilited = 0;
}

MenuHandle GetMenuHandle(std::int16_t menuID) {
  MenuList& l = List();
  for (const auto* v : {&l.bar, &l.hier}) {
    for (MenuHandle m : *v) {
      if (IsValidMenu(m) && GetMenuID(m) == menuID) return m;
    }
  }
  return kNoHandle;
}

void ClearMenuBar() {
  MenuList& l = List();
  l.bar.clear();
  l.hier.clear();
  l.hilited = 0;
}

std::vector<MenuHandle> GetBarMenus() { return List().bar; }

Handle GetMenuBar() {
  MenuList& l = List();
  const std::size_t n = l.bar.size() + l.hier.size();
  Handle h = NewHandleClear(static_cast<Size>(4 + 4 * n));
  if (!h) Failure(kMemFullErr);
  auto b = Bytes(h);
  const auto barCount = static_cast<std::int16_t>(l.bar.size());
  const auto hierCount = static_cast<std::int16_t>(l.hier.size());
  std::memcpy(b.data(), &barCount, 2);
  std::memcpy(b.data() + 2, &hierCount, 2);
  std::size_t p = 4;
  for (const auto* v : {&l.bar, &l.hier}) {
    for (MenuHandle m : *v) {
      std::memcpy(b.data() + p, &m.id, 4);
      p += 4;
    }
  }
  return h;
}

void SetMenuBar(Handle menuList) {
  if (!menuList || !IsValidHandle(menuList)) return;
  auto b = Bytes(menuList);
  if (b.size() < 4) return;
  std::int16_t barCount, hierCount;
  std::memcpy(&barCount, b.data(), 2);
  std::memcpy(&hierCount, b.data() + 2, 2);
  if (barCount < 0 || hierCount < 0 ||
      4 + 4 * (static_cast<std::size_t>(barCount) + hierCount) > b.size())
    return;
  MenuList& l = List();
  l.bar.clear();
  l.hier.clear();
  std::size_t p = 4;
  for (int i = 0; i < barCount + hierCount; ++i, p += 4) {
    MenuHandle m;
    std::memcpy(&m.id, b.data() + p, 4);
    if (!IsValidMenu(m)) continue;
    (i < barCount ? l.bar : l.hier).push_back(m);
  }
  if (!GetMenuHandle(l.hilited)) l.hilited = 0;
}

void DrawMenuBar() {
  if (!IsWindowManagerReady()) return;
  SetMenuBarPainter(menus::PaintTitles);
  RedrawMenuBar();
}

void InvalMenuBar() { DrawMenuBar(); }

void HiliteMenu(std::int16_t menuID) {
  if (List().hilited == menuID) return;
  List().hilited = menuID;
  DrawMenuBar();
}

std::int16_t GetHilitedMenu() { return List().hilited; }

Rect GetMenuTitleRect(std::int16_t menuID) {
  for (const menus::TitlePlace& t : menus::TitlePlaces()) {
    if (GetMenuID(t.menu) == menuID) return t.rect;
  }
  return Rect{};
}

}  // namespace tb

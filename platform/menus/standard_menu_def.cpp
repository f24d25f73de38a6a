// The standard menu definition: a column of items in a raised 3D frame, the
// mark column on the left, the shortcut text on the right, separators as
// etched lines and the highlighted item in the selection colours.
#include <algorithm>
#include <string>

#include "platform/menus/menu_bar_internal.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_internal.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_look.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/icons.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/windows/theme.h"

namespace tb {

namespace {

using namespace menus;

// Keeps the current port's text settings and restores them.
class TextState {
 public:
  TextState() {
    GrafPtr port = GetQDPort();
    if (port) {
      font_ = port->txFont;
      face_ = port->txFace;
      mode_ = port->txMode;
      size_ = port->txSize;
    }
  }
  // Restores into whatever port is current now, so the current port must be the same at both ends
  // of the object's life.
  ~TextState() {
    if (!GetQDPort()) return;
    TextFont(font_);
    TextFace(face_);
    TextMode(mode_);
    TextSize(size_);
  }
  TextState(const TextState&) = delete;
  TextState& operator=(const TextState&) = delete;

 private:
  std::int16_t font_ = 0;
  Style face_ = normal;
  std::int16_t mode_ = srcOr;
  std::int16_t size_ = 0;
};

struct ItemTexts {
  std::string left;   // before the tab
  std::string right;  // after the tab, or the key equivalent's shortcut
};

// A tab in the name takes precedence over the key equivalent: a name made of "Open", a tab and
// "Ctrl+O" gives those two parts whatever the command byte holds. Without a tab the right part
// comes from that byte.
ItemTexts TextsOf(MenuHandle menu, std::int16_t item) {
  Str255 text;
  GetMenuItemText(menu, item, &text);
  std::string_view all = text.View();
  ItemTexts t;
  const std::size_t tab = all.find('\t');
  if (tab != std::string_view::npos) {
    t.left = all.substr(0, tab);
    t.right = all.substr(tab + 1);
  } else {
    t.left = all;
    t.right = ShortcutText(GetItemCmd(menu, item));
  }
  return t;
}

// Items with an icon show icon family 256 + icon - 1 (16 by 16) before
// their text; the text column of the whole menu moves right for it.
constexpr std::int16_t kFirstMenuIconID = 256;

bool MenuHasIcons(MenuHandle menu) {
  const std::int16_t count = CountMenuItems(menu);
  for (std::int16_t i = 1; i <= count; ++i) {
    if (GetItemIcon(menu, i) != 0) return true;
  }
  return false;
}

bool IsSeparator(MenuHandle menu, std::int16_t item) {
  Str255 text;
  GetMenuItemText(menu, item, &text);
  return text.View() == "-";
}

std::int16_t ItemHeight(MenuHandle menu, std::int16_t item) {
  return IsSeparator(menu, item) ? kSeparatorHeight : kItemHeight;
}

// Item 0 stands for the menu as a whole, so a disabled menu has no item that can be chosen,
// including those above 31 that have no bit of their own.
bool CanChoose(MenuHandle menu, std::int16_t item) {
  return IsMenuItemEnabled(menu, 0) && IsMenuItemEnabled(menu, item) && !IsSeparator(menu, item);
}

void SizeMenu(MenuHandle menu) {
  // Measured in the current port, or the screen's when there is none yet.
  menus::PortScope port(GetQDPort() ? GetQDPort() : GetScreenPort());
  // Declared after the port scope, so it is destroyed first and restores the text settings while
  // that scope is still in force.
  TextState keep;
  UseMenuFont();
  const std::int16_t count = CountMenuItems(menu);
  int textWidth = 0, keyWidth = 0, height = 2 * kMenuBorder;
  for (std::int16_t i = 1; i <= count; ++i) {
    height += ItemHeight(menu, i);
    if (IsSeparator(menu, i)) continue;
    ItemTexts t = TextsOf(menu, i);
    // The left text is measured in the item's own style and the right text in the plain one,
    // matching how DrawItem draws them.
    TextFace(GetItemStyle(menu, i));
    textWidth = std::max<int>(textWidth, MenuTextWidth(t.left));
    TextFace(normal);
    keyWidth = std::max<int>(keyWidth, MenuTextWidth(t.right));
  }
  // The widest left and right texts may come from different items: 80 and 20 on one, 50 and 60 on
  // another, reserve 80 + 60, so that both columns line up.
  int width = 2 * kMenuBorder + kMarkColumn + textWidth + kRightColumn;
  if (MenuHasIcons(menu)) width += kIconColumn;
  if (keyWidth > 0) width += kKeyGap + keyWidth;
  width = std::max<int>(width, kMinMenuWidth);
  auto* info = DerefAs<MenuInfo>(menu);
  // A sum past 16 bits is held at 32767; a plain cast would turn 40000 into -25536.
  info->menuWidth = static_cast<std::int16_t>(std::min(width, 0x7FFF));
  info->menuHeight = static_cast<std::int16_t>(std::min(height, 0x7FFF));
}

void DrawCheck(std::int16_t h, std::int16_t v, std::uint32_t color) {
  // A tick 7 pixels wide, 3 thick, its lowest point at (h + 2, v).
  for (int t = 0; t < 3; ++t) {
    // For h = 5 and v = 12 the short stroke is (5,10), (6,11), (7,12) and the long one goes from
    // (8,11) to (11,8). The passes for t = 1 and 2 repeat both one and two rows higher, which
    // gives the thickness.
    for (int i = 0; i <= 2; ++i) {
      Rect px{static_cast<std::int16_t>(v - 2 + i - t), static_cast<std::int16_t>(h + i),
              static_cast<std::int16_t>(v - 1 + i - t), static_cast<std::int16_t>(h + i + 1)};
      FillColor(px, color);
    }
    for (int i = 1; i <= 4; ++i) {
      Rect px{static_cast<std::int16_t>(v - i - t), static_cast<std::int16_t>(h + 2 + i),
              static_cast<std::int16_t>(v - i - t + 1), static_cast<std::int16_t>(h + 3 + i)};
      FillColor(px, color);
    }
  }
}

void DrawArrow(std::int16_t right, std::int16_t midV, std::uint32_t color) {
  // A triangle pointing right, 4 pixels wide and 7 high.
  for (int i = 0; i < 4; ++i) {
    // The columns run from right - 8 to right - 5 and are 7, 5, 3 and 1 pixels high, each centred
    // on midV.
    Rect col{static_cast<std::int16_t>(midV - 3 + i), static_cast<std::int16_t>(right - 8 + i),
             static_cast<std::int16_t>(midV + 4 - i), static_cast<std::int16_t>(right - 7 + i)};
    FillColor(col, color);
  }
}

void DrawItem(MenuHandle menu, const Rect& menuRect, std::int16_t item, bool highlighted) {
  Rect r = GetStandardItemRect(menu, menuRect, item);
  if (EmptyRect(&r)) return;
  if (IsSeparator(menu, item)) {
    FillColor(r, theme::kFace);
    // The dark line goes in the row above the light one, around the middle: in a rectangle from 20
    // to 28 they take rows 23 and 24.
    const std::int16_t mid = static_cast<std::int16_t>((r.top + r.bottom) / 2 - 1);
    FillColor(Rect{mid, static_cast<std::int16_t>(r.left + 1), static_cast<std::int16_t>(mid + 1),
                   static_cast<std::int16_t>(r.right - 1)},
              theme::kShadow);
    FillColor(Rect{static_cast<std::int16_t>(mid + 1), static_cast<std::int16_t>(r.left + 1),
                   static_cast<std::int16_t>(mid + 2), static_cast<std::int16_t>(r.right - 1)},
              theme::kHighlight);
    return;
  }
  const bool enabled = CanChoose(menu, item);
  highlighted = highlighted && enabled;
  FillColor(r, highlighted ? theme::kHighlightFill : theme::kFace);
  const std::uint32_t ink = highlighted ? theme::kHighlightText
                            : enabled   ? theme::kWindowText
                                        : theme::kGrayText;
  // Centres the font's ascent in the row: with a row 18 high and an ascent of 11 the baseline
  // would lie (18 + 11) / 2 - 1 = 13 below the top.
  const std::int16_t baseline =
      static_cast<std::int16_t>(r.top + (kItemHeight + MenuFontAscent()) / 2 - 1);
  ItemTexts t = TextsOf(menu, item);
  auto drawText = [&](const std::string& text, std::int16_t h, Style face) {
    TextFace(face);
    // Disabled text gets an etched look: a light copy one pixel right and down first, then the
    // grey text over it. The reverse order would cover parts of the grey.
    if (!enabled && !highlighted)
      DrawMenuText(text, static_cast<std::int16_t>(h + 1), static_cast<std::int16_t>(baseline + 1),
                   theme::kHighlight);
    DrawMenuText(text, h, baseline, ink);
    TextFace(normal);
  };
  std::int16_t textLeft = static_cast<std::int16_t>(r.left + kMarkColumn);
  if (MenuHasIcons(menu)) {
    if (const std::uint8_t icon = GetItemIcon(menu, item)) {
      const std::int16_t top = static_cast<std::int16_t>(r.top + (kItemHeight - 16) / 2);
      const Rect at{top, textLeft, static_cast<std::int16_t>(top + 16),
                    static_cast<std::int16_t>(textLeft + 16)};
      // A missing icon leaves its place empty.
      PlotIconID(&at, kAlignAbsoluteCenter, enabled ? kTransformNone : kTransformDisabled,
                 static_cast<std::int16_t>(kFirstMenuIconID + icon - 1));
    }
    textLeft = static_cast<std::int16_t>(textLeft + kIconColumn);
  }
  drawText(t.left, textLeft, GetItemStyle(menu, item));
  if (!t.right.empty()) {
    const std::int16_t w = MenuTextWidth(t.right);
    drawText(t.right, static_cast<std::int16_t>(r.right - kRightColumn - w), normal);
  }
  const std::uint8_t mark = GetItemMark(menu, item);
  const bool hier = GetItemCmd(menu, item) == hMenuCmd;
  // Tested before the mark, because a hierarchical item keeps its sub-menu's id in the mark byte:
  // id 18 would otherwise be drawn as a check mark.
  if (hier) {
    DrawArrow(r.right, static_cast<std::int16_t>((r.top + r.bottom) / 2), ink);
  } else if (mark == checkMark) {
    DrawCheck(static_cast<std::int16_t>(r.left + 5), static_cast<std::int16_t>(baseline - 1), ink);
  } else if (mark != noMark) {
    char c = static_cast<char>(mark);
    DrawMenuText(std::string_view(&c, 1), static_cast<std::int16_t>(r.left + 5), baseline, ink);
  }
}

// Draws two one-pixel rings. In each, the dark lines come after the light ones and so own the
// corners they share. DrawItem fills from kMenuBorder inwards, so a border under 2 would let items
// paint over the rings.
void DrawFrame(const Rect& r) {
  FillColor(r, theme::kFace);
  auto line = [](std::int16_t t, std::int16_t l, std::int16_t b, std::int16_t rt, std::uint32_t c) {
    FillColor(Rect{t, l, b, rt}, c);
  };
  const std::int16_t t = r.top, l = r.left, b = r.bottom, rt = r.right;
  line(t, l, static_cast<std::int16_t>(t + 1), rt, theme::kLight);
  line(t, l, b, static_cast<std::int16_t>(l + 1), theme::kLight);
  line(static_cast<std::int16_t>(b - 1), l, b, rt, theme::kDarkShadow);
  line(t, static_cast<std::int16_t>(rt - 1), b, rt, theme::kDarkShadow);
  line(static_cast<std::int16_t>(t + 1), static_cast<std::int16_t>(l + 1),
       static_cast<std::int16_t>(t + 2), static_cast<std::int16_t>(rt - 1), theme::kHighlight);
  line(static_cast<std::int16_t>(t + 1), static_cast<std::int16_t>(l + 1),
       static_cast<std::int16_t>(b - 1), static_cast<std::int16_t>(l + 2), theme::kHighlight);
  line(static_cast<std::int16_t>(b - 2), static_cast<std::int16_t>(l + 1),
       static_cast<std::int16_t>(b - 1), static_cast<std::int16_t>(rt - 1), theme::kShadow);
  line(static_cast<std::int16_t>(t + 1), static_cast<std::int16_t>(rt - 2),
       static_cast<std::int16_t>(b - 1), static_cast<std::int16_t>(rt - 1), theme::kShadow);
}

// Answers 0 over the frame, a separator or a disabled item as well as outside, so the highlight
// goes off there.
std::int16_t ItemAt(MenuHandle menu, const Rect& menuRect, Point pt) {
  if (!PtInRect(pt, &menuRect)) return 0;
  const std::int16_t count = CountMenuItems(menu);
  for (std::int16_t i = 1; i <= count; ++i) {
    Rect r = GetStandardItemRect(menu, menuRect, i);
    if (PtInRect(pt, &r)) return CanChoose(menu, i) ? i : 0;
  }
  return 0;
}

Rect ScreenBounds() {
  GrafPtr screen = GetScreenPort();
  return screen ? screen->portRect : Rect{0, 0, 768, 1024};
}

}  // namespace

// Item 3 starts at menuRect.top + kMenuBorder + the heights of items 1 and 2. The bottom of
// menuRect is not consulted, and an item number out of range gives an empty rectangle, which
// DrawItem skips.
Rect GetStandardItemRect(MenuHandle menu, const Rect& menuRect, std::int16_t item) {
  const std::int16_t count = CountMenuItems(menu);
  if (item < 1 || item > count) return Rect{};
  int top = menuRect.top + kMenuBorder;
  for (std::int16_t i = 1; i < item; ++i) top += ItemHeight(menu, i);
  return Rect{static_cast<std::int16_t>(top),
              static_cast<std::int16_t>(menuRect.left + kMenuBorder),
              static_cast<std::int16_t>(top + ItemHeight(menu, item)),
              static_cast<std::int16_t>(menuRect.right - kMenuBorder)};
}

void StandardMenuDef(std::int16_t message, MenuHandle menu, Rect* menuRect, Point hitPt,
                     std::int16_t* whichItem) {
  if (!IsValidMenu(menu) || !menuRect) return;
  switch (message) {
    case mDrawMsg: {
      TextState keep;
      UseMenuFont();
      DrawFrame(*menuRect);
      const std::int16_t count = CountMenuItems(menu);
      const std::int16_t lit = whichItem ? *whichItem : 0;
      for (std::int16_t i = 1; i <= count; ++i) DrawItem(menu, *menuRect, i, i == lit);
      break;
    }
    case mChooseMsg: {
      if (!whichItem) return;
      const std::int16_t now = ItemAt(menu, *menuRect, hitPt);
      // Nothing is redrawn while the pointer stays on the same item. On a change just the old and
      // new items are painted, so *whichItem must come in naming the item that is lit now.
      if (now == *whichItem) return;
      TextState keep;
      UseMenuFont();
      if (*whichItem > 0) DrawItem(menu, *menuRect, *whichItem, false);
      if (now > 0) DrawItem(menu, *menuRect, now, true);
      *whichItem = now;
      break;
    }
    case mSizeMsg:
      SizeMenu(menu);
      break;
    case mPopUpMsg: {
      if (IsSizeStale(menu)) SizeMenu(menu);
      const auto* info = DerefAs<MenuInfo>(menu);
      const std::int16_t item = whichItem ? *whichItem : 0;
      int top = hitPt.v;
      if (item >= 1 && item <= CountMenuItems(menu)) {
        // Laid out from 0, the rectangle's top is the item's offset in the menu. An offset of 39
        // and a point at v = 200 put the menu's top at 161, so the item appears at the point.
        Rect at = GetStandardItemRect(menu, Rect{0, 0, info->menuHeight, info->menuWidth}, item);
        top -= at.top;
      }
      int left = hitPt.h;
      const Rect screen = ScreenBounds();
      // On a screen from 0 to 768 a menu 300 high asked for at 600 moves up to 468. One 900 high
      // would give a limit of -132; the inner max raises it to the screen's top, since std::clamp
      // needs an upper bound that is not below the lower one.
      top = std::clamp<int>(top, screen.top,
                            std::max<int>(screen.top, screen.bottom - info->menuHeight));
      left = std::clamp<int>(left, screen.left,
                             std::max<int>(screen.left, screen.right - info->menuWidth));
      *menuRect = Rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                       static_cast<std::int16_t>(top + info->menuHeight),
                       static_cast<std::int16_t>(left + info->menuWidth)};
      break;
    }
    default:
      break;
  }
}

}  // namespace tb

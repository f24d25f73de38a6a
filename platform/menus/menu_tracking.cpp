#include "platform/menus/menu_tracking.h"

#include <algorithm>
#include <vector>

#include "platform/events/events.h"
#include "platform/host/host.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_bar_internal.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_internal.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_look.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"

namespace tb {

namespace {

MenuSelectHook gHook;
bool gTracking = false;

constexpr std::uint8_t kEnter = 3, kReturn = 13, kEscape = 27, kLeft = 28, kRight = 29, kUp = 30,
                       kDown = 31;

std::int32_t Choice(std::int16_t menuID, std::int16_t item) {
  if (item <= 0) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(menuID))
                                       << 16 |
                                   static_cast<std::uint16_t>(item));
}

// One menu shown in its own pop-up window, with the screen's pixels from
// under it, put back when it closes (the windows under it need no redrawing
// while the menus are tracked).
struct OpenMenu {
  MenuHandle menu;
  Rect rect{};
  WindowPtr window = nullptr;
  std::int16_t item = 0;  // highlighted
  GWorldPtr behind = nullptr;
  Rect behindRect{};
};

// The screen pixels of a rectangle, or null when no offscreen can be made
// (the windows under the menu are then redrawn by their update events).
GWorldPtr SaveBehind(const Rect& r) {
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &r, kNoHandle, nullptr, 0) != 0 || !world) return nullptr;
  menus::PortScope scope(world);
  CopyBits(GetPortBitMapForCopyBits(GetScreenPort()), GetPortBitMapForCopyBits(world), &r, &r,
           srcCopy, kNoHandle);
  return world;
}

void RestoreBehind(GWorldPtr world, const Rect& r) {
  if (!world) return;
  {
    menus::PortScope scope(world);
    CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(GetScreenPort()), &r, &r,
             srcCopy, kNoHandle);
  }
  DisposeGWorld(world);
}

class Tracker {
 public:
  explicit Tracker(bool fromBar) : fromBar_(fromBar) { gTracking = true; }
  ~Tracker() {
    CloseFrom(0);
    gTracking = false;
    // The menus are closed: the frame takes its hint away.
    Notify(0, 0);
  }
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  // Shows a menu at the rectangle's top-left (its size from the record).
  void Open(MenuHandle menu, Rect at) {
    if (menus::IsSizeStale(menu)) CalcMenuSize(menu);
    const int height = GetMenuHeight(menu), width = GetMenuWidth(menu);
    at.bottom = static_cast<std::int16_t>(at.top + std::max(height, 1));
    at.right = static_cast<std::int16_t>(at.left + std::max(width, 1));
    OpenMenu m{menu, at};
    m.behindRect =
        Rect{static_cast<std::int16_t>(at.top - 1), static_cast<std::int16_t>(at.left - 1),
             static_cast<std::int16_t>(at.bottom + 1), static_cast<std::int16_t>(at.right + 1)};
    m.behind = SaveBehind(m.behindRect);
    // Made hidden, so that it appears with the pop-up layer's thin frame only.
    m.window = NewCWindow(nullptr, &at, "", false, plainDBox, kInFront, false, 0);
    SetWindowLayer(m.window, WindowLayer::kPopup);
    ShowWindow(m.window);
    open_.push_back(m);
    Draw(open_.back());
  }

  // Positions a menu through its definition's pop-up message.
  Rect PopUpRect(MenuHandle menu, Point at, std::int16_t item) {
    if (menus::IsSizeStale(menu)) CalcMenuSize(menu);
    Rect r{};
    GetMenuDefProc(menu)(mPopUpMsg, menu, &r, at, &item);
    return r;
  }

  void CloseFrom(std::size_t depth) {
    while (open_.size() > depth) {
      OpenMenu& m = open_.back();
      DisposeWindow(m.window);
      RestoreBehind(m.behind, m.behindRect);
      open_.pop_back();
    }
  }

  // Follows the pointer; answers nothing.
  void Follow(Point pt) {
    if (fromBar_) {
      const Rect bar = GetMBarRect();
      if (PtInRect(pt, &bar)) {
        for (const menus::TitlePlace& t : menus::TitlePlaces()) {
          if (PtInRect(pt, &t.rect)) {
            OpenBarMenu(t);
            break;
          }
        }
        if (!open_.empty()) SetItem(open_.size() - 1, pt, /*outside=*/true);
        return;
      }
    }
    // The deepest open menu under the pointer.
    for (std::size_t d = open_.size(); d-- > 0;) {
      if (PtInRect(pt, &open_[d].rect)) {
        CloseFrom(d + 1);
        SetItem(d, pt, false);
        return;
      }
    }
    // Outside every menu: the innermost loses its highlight unless it has
    // no sub-menu open from it.
    if (!open_.empty()) SetItem(open_.size() - 1, pt, true);
  }

  // The choice for the pointer's position (release or click).
  std::int32_t ChoiceAt(Point pt) const {
    for (std::size_t d = open_.size(); d-- > 0;) {
      if (PtInRect(pt, &open_[d].rect)) return ChoiceOf(d);
    }
    return 0;
  }

  std::int32_t ChoiceOf(std::size_t d) const {
    const OpenMenu& m = open_[d];
    if (m.item <= 0 || GetItemSubMenuID(m.menu, m.item) != 0) return 0;
    if (!IsMenuItemEnabled(m.menu, 0) || !IsMenuItemEnabled(m.menu, m.item)) return 0;
    return Choice(GetMenuID(m.menu), m.item);
  }

  bool HasOpen() const { return !open_.empty(); }

  // True once after what the menus show changed (a menu opened or closed, a
  // highlight moved): the screen needs showing only then.
  bool TakeChange() {
    std::vector<std::int32_t> shown{barMenu_};
    for (const OpenMenu& m : open_) {
      shown.push_back(GetMenuID(m.menu));
      shown.push_back(m.item);
    }
    if (shown == lastShown_) return false;
    lastShown_ = std::move(shown);
    return true;
  }

  // The screen was given a new size and drawn again without the menus:
  // draw them again. The pixels saved from under them are stale now; the
  // windows below are redrawn by their update events when the menus close.
  void RedrawAfterResize() {
    for (OpenMenu& m : open_) {
      if (m.behind) DisposeGWorld(m.behind);
      m.behind = nullptr;
      Draw(m);
    }
    if (fromBar_ && barMenu_ != 0) HiliteMenu(barMenu_);
    lastShown_.clear();
  }
  bool FromBar() const { return fromBar_; }

  bool InsideAny(Point pt) const {
    if (fromBar_) {
      const Rect bar = GetMBarRect();
      if (PtInRect(pt, &bar)) return true;
    }
    return std::any_of(open_.begin(), open_.end(),
                       [&](const OpenMenu& m) { return PtInRect(pt, &m.rect); });
  }

  bool OnOpenTitle(Point pt) const {
    if (!fromBar_ || barMenu_ == 0) return false;
    const Rect r = GetMenuTitleRect(barMenu_);
    return PtInRect(pt, &r);
  }

  // Keyboard: answers true when tracking ends (with *result set).
  bool Key(std::uint8_t ch, std::int32_t* result) {
    *result = 0;
    if (open_.empty()) return ch == kEscape || ch == kReturn || ch == kEnter;
    // The keys act on the deepest menu with a highlighted item (a sub-menu
    // opened by pointing at its item has none until it is entered).
    std::size_t d = 0;
    for (std::size_t i = 0; i < open_.size(); ++i) {
      if (open_[i].item > 0) d = i;
    }
    if (open_.size() > 1 && open_.back().item > 0) d = open_.size() - 1;
    const MenuHandle menu = open_[d].menu;
    const std::int16_t item = open_[d].item;
    const bool hasSub = item > 0 && GetItemSubMenuID(menu, item) != 0;
    // A program-defined menu moves its own highlight on the other keys (it
    // saw the key in its choose message).
    if (GetMenuDefProc(menu) != StandardMenuDef && ch != kEscape && ch != kReturn && ch != kEnter)
      return false;
    switch (ch) {
      case kEscape:
        if (d > 0) {
          CloseFrom(d);
          return false;
        }
        return true;
      case kReturn:
      case kEnter:
        if (hasSub) {
          OpenSubMenu(d, true);
          return false;
        }
        *result = ChoiceOf(d);
        return true;
      case kUp:
      case kDown:
        Step(d, ch == kDown ? 1 : -1);
        return false;
      case kRight:
        if (hasSub) {
          OpenSubMenu(d, true);
        } else {
          NextBarMenu(1);
        }
        return false;
      case kLeft:
        if (d > 0) {
          CloseFrom(d);
        } else {
          NextBarMenu(-1);
        }
        return false;
      default: {
        const std::uint8_t want = ch >= 'a' && ch <= 'z' ? static_cast<std::uint8_t>(ch - 32) : ch;
        const std::int16_t count = CountMenuItems(menu);
        for (std::int16_t i = 1; i <= count; ++i) {
          Str255 text;
          GetMenuItemText(menu, i, &text);
          if (menus::MnemonicOf(text.View()) != want || !Choosable(menu, i)) continue;
          Highlight(d, i);
          if (GetItemSubMenuID(menu, i) != 0) {
            OpenSubMenu(d, true);
            return false;
          }
          *result = ChoiceOf(d);
          return true;
        }
        return false;
      }
    }
  }

  // Hands a waiting key-down to a program-defined menu (its choose message
  // looks at the queue) before the key is taken.
  void OfferKeyToDefinition() {
    if (open_.empty()) return;
    OpenMenu& m = open_.back();
    if (GetMenuDefProc(m.menu) == StandardMenuDef) return;
    SetItem(open_.size() - 1, GetGlobalMouse(), false);
  }

 private:
  static bool Choosable(MenuHandle menu, std::int16_t item) {
    Str255 text;
    GetMenuItemText(menu, item, &text);
    return IsMenuItemEnabled(menu, 0) && IsMenuItemEnabled(menu, item) && text.View() != "-";
  }

  void OpenBarMenu(const menus::TitlePlace& t) {
    const std::int16_t id = GetMenuID(t.menu);
    if (id == barMenu_ && !open_.empty()) return;
    CloseFrom(0);
    barMenu_ = id;
    HiliteMenu(id);
    Open(t.menu, Rect{GetMBarRect().bottom, t.rect.left, 0, 0});
    Notify(id, 0);
  }

  void NextBarMenu(int step) {
    auto places = menus::TitlePlaces();
    if (!fromBar_ || places.empty()) return;
    auto it = std::find_if(places.begin(), places.end(), [&](const menus::TitlePlace& t) {
      return GetMenuID(t.menu) == barMenu_;
    });
    const auto n = static_cast<std::ptrdiff_t>(places.size());
    std::ptrdiff_t at = it == places.end() ? 0 : (it - places.begin() + step + n) % n;
    OpenBarMenu(places[static_cast<std::size_t>(at)]);
  }

  void Draw(OpenMenu& m) {
    menus::PortScope scope(GetWindowPort(m.window));
    SetOrigin(m.rect.left, m.rect.top);
    std::int16_t item = m.item;
    GetMenuDefProc(m.menu)(mDrawMsg, m.menu, &m.rect, Point{}, &item);
  }

  // Lets the definition track the point in menu `d`; opens or closes the
  // sub-menu of the item it highlights.
  void SetItem(std::size_t d, Point pt, bool outside) {
    OpenMenu& m = open_[d];
    // A menu with a sub-menu open keeps its item while the pointer is away.
    if (outside && d + 1 < open_.size()) return;
    const std::int16_t before = m.item;
    {
      menus::PortScope scope(GetWindowPort(m.window));
      SetOrigin(m.rect.left, m.rect.top);
      Point hit = outside ? Point{-32768, -32768} : pt;
      GetMenuDefProc(m.menu)(mChooseMsg, m.menu, &m.rect, hit, &m.item);
    }
    if (m.item != before) {
      CloseFrom(d + 1);
      Notify(GetMenuID(m.menu), m.item);
      if (m.item > 0 && GetItemSubMenuID(m.menu, m.item) != 0) OpenSubMenu(d, false);
    }
  }

  void Highlight(std::size_t d, std::int16_t item) {
    OpenMenu& m = open_[d];
    Rect r = GetStandardItemRect(m.menu, m.rect, item);
    SetItem(d,
            Point{static_cast<std::int16_t>((r.top + r.bottom) / 2),
                  static_cast<std::int16_t>((r.left + r.right) / 2)},
            false);
  }

  void Step(std::size_t d, int step) {
    OpenMenu& m = open_[d];
    const std::int16_t count = CountMenuItems(m.menu);
    if (count <= 0) return;
    std::int16_t i = m.item;
    for (int tries = 0; tries < count; ++tries) {
      i = static_cast<std::int16_t>(i + step);
      if (i < 1) i = count;
      if (i > count) i = 1;
      if (Choosable(m.menu, i)) {
        Highlight(d, i);
        return;
      }
    }
  }

  // Opens the sub-menu of menu d's highlighted item (when not open yet);
  // `highlightFirst` enters it from the keyboard.
  void OpenSubMenu(std::size_t d, bool highlightFirst) {
    if (d + 1 < open_.size()) {
      if (highlightFirst && open_[d + 1].item <= 0) Step(d + 1, 1);
      return;
    }
    const OpenMenu& m = open_[d];
    MenuHandle sub = GetMenuHandle(GetItemSubMenuID(m.menu, m.item));
    if (!sub) return;
    Rect itemRect = GetStandardItemRect(m.menu, m.rect, m.item);
    Point at{static_cast<std::int16_t>(itemRect.top - menus::kMenuBorder),
             static_cast<std::int16_t>(m.rect.right - 3)};
    Rect r = PopUpRect(sub, at, 0);
    Open(sub, r);
    if (highlightFirst) Step(open_.size() - 1, 1);
  }

  void Notify(std::int16_t menuID, std::int16_t item) {
    if (gHook) gHook(menuID, item);
  }

  bool fromBar_;
  std::int16_t barMenu_ = 0;
  std::vector<OpenMenu> open_;
  std::vector<std::int32_t> lastShown_;
};

constexpr std::uint16_t kTrackMask = mDownMask | mUpMask | keyDownMask | autoKeyMask;

enum class Step { kNone, kEvent, kIdleEnd, kCancel };

// How long one wait for input lasts while nothing happens; input, a signal or
// another instance's request ends it at once.
constexpr std::uint32_t kIdleWaitTicks = 30;

Rect ScreenBounds() { return IsWindowManagerReady() ? GetPortBounds(GetScreenPort()) : Rect{}; }

// Takes one host input at a time, so that every move is followed. The
// screen is shown only when the menus changed, and the loop sleeps in the
// host's wait in between.
Step NextInput(Tracker& t, EventRecord* ev) {
  if (SessionEnding()) return Step::kCancel;
  if (QueuedEventCount() == 0) {
    if (!host::HasCurrent()) return Step::kIdleEnd;
    host::Host& h = host::Current();
    if (!h.HasInput()) {
      // Nobody is at a test's headless screen to end the gesture.
      if (!h.InputCanCome()) return Step::kIdleEnd;
      if (IsWindowManagerReady() && t.TakeChange()) PresentScreen();
      h.WaitInput(kIdleWaitTicks);
      RunEventFetchHooks();
    }
    const Rect before = ScreenBounds();
    Button();  // takes one host input and updates the pointer
    if (SessionEnding()) return Step::kCancel;
    if (!(ScreenBounds() == before)) {
      t.RedrawAfterResize();
      PresentScreen();
    }
  }
  if (QueuedEventCount() == 0) return Step::kNone;
  EventRecord waiting;
  if (EventAvail(kTrackMask, &waiting) && (waiting.what == keyDown || waiting.what == autoKey))
    t.OfferKeyToDefinition();
  if (GetNextEvent(kTrackMask, ev)) return Step::kEvent;
  return Step::kNone;
}

// Runs the tracking loop from the press at `start`; with
// `releaseOnTitleKeepsOpen` a release on the open title (or where the press
// was) keeps the menu open until the next click.
std::int32_t Track(Tracker& t, Point start, bool releaseOnTitleKeepsOpen) {
  bool sticky = false;
  bool buttonDown = true;
  Point last = start;
  t.Follow(start);
  for (;;) {
    EventRecord ev;
    const Step step = NextInput(t, &ev);
    if (step == Step::kCancel) return 0;
    if (step == Step::kIdleEnd) return buttonDown ? t.ChoiceAt(GetGlobalMouse()) : 0;
    if (step == Step::kNone) {
      Point pt = GetGlobalMouse();
      if (!(pt == last)) {
        last = pt;
        t.Follow(pt);
      }
      continue;
    }
    switch (ev.what) {
      case mouseDown:
        buttonDown = true;
        last = ev.where;
        // A click outside the menus, or on the open title again, closes them.
        if (!t.InsideAny(ev.where) || t.OnOpenTitle(ev.where)) return 0;
        t.Follow(ev.where);
        break;
      case mouseUp: {
        buttonDown = false;
        last = ev.where;
        t.Follow(ev.where);
        const bool onTitle = t.OnOpenTitle(ev.where);
        if (!sticky && releaseOnTitleKeepsOpen && t.HasOpen() &&
            (onTitle || (!t.FromBar() && ev.where == start))) {
          sticky = true;
          break;
        }
        if (onTitle) break;
        const std::int32_t choice = t.ChoiceAt(ev.where);
        if (choice != 0 || !sticky) return choice;
        if (!t.InsideAny(ev.where)) return 0;
        break;
      }
      case keyDown:
      case autoKey: {
        std::int32_t result = 0;
        if (t.Key(static_cast<std::uint8_t>(ev.message & charCodeMask), &result)) return result;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

void SetMenuSelectHook(MenuSelectHook hook) { gHook = std::move(hook); }

bool IsMenuTracking() { return gTracking; }

std::int32_t MenuSelect(Point startPt) {
  if (!IsWindowManagerReady() || gTracking) return 0;
  std::int32_t result;
  {
    Tracker t(true);
    result = Track(t, startPt, true);
  }
  // The chosen menu's title stays highlighted until the program calls
  // HiliteMenu(0), as the toolbox does; without a choice it goes now.
  HiliteMenu(static_cast<std::int16_t>(result >> 16));
  return result;
}

std::int32_t MenuKey(std::int16_t ch) {
  auto lower = [](std::int16_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<std::int16_t>(c + 32) : c;
  };
  if (ch <= 0x20 || ch > 0xFF) return 0;
  std::vector<MenuHandle> menus = GetBarMenus();
  // Then the sub-menus of the list, which the bar's items open.
  for (const auto& m : menus::List().hier) menus.push_back(m);
  for (MenuHandle menu : menus) {
    const std::int16_t count = CountMenuItems(menu);
    for (std::int16_t i = 1; i <= count; ++i) {
      const std::uint8_t key = GetItemCmd(menu, i);
      if (key <= 0x20 || key == hMenuCmd || lower(key) != lower(ch)) continue;
      if (!IsMenuItemEnabled(menu, 0) || !IsMenuItemEnabled(menu, i)) return 0;
      const std::int16_t id = GetMenuID(menu);
      if (GetMenuTitleRect(id).right > 0) HiliteMenu(id);
      return Choice(id, i);
    }
  }
  return 0;
}

std::int32_t PopUpMenuSelect(MenuHandle menu, std::int16_t top, std::int16_t left,
                             std::int16_t popUpItem) {
  if (!IsWindowManagerReady() || gTracking || !IsValidMenu(menu)) return 0;
  Tracker t(false);
  Rect r = t.PopUpRect(menu, Point{top, left}, popUpItem);
  if (GetMenuID(menu) < 0) {
    // Opening upward: the menu's bottom edge at the point.
    const std::int16_t height = static_cast<std::int16_t>(r.bottom - r.top);
    r.top = static_cast<std::int16_t>(std::max<int>(0, top - height));
  }
  t.Open(menu, r);
  return Track(t, GetGlobalMouse(), true);
}

}  // namespace tb

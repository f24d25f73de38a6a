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
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace tb {

namespace {

MenuSelectHook gHook;
bool gTracking = false;
// Set while a waiting key is offered to a program-defined menu.
bool gOfferingKey = false;

constexpr std::uint8_t kEnter = 3, kReturn = 13, kEscape = 27, kLeft = 28, kRight = 29, kUp = 30,
                       kDown = 31;

// How long the pointer rests on a hierarchical item before its sub-menu
// opens, or on another item of the parent before an open sub-menu closes
// (so that a slanting way into the sub-menu may cross other items).
constexpr std::uint32_t kSubMenuDelayTicks = 15;
// A menu taller than the room on the screen shows a strip with an arrow at
// each end; while the pointer rests on one, the items move one row per step.
constexpr std::int16_t kScrollStripHeight = 16;
constexpr std::uint32_t kScrollStepTicks = 4;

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
  Rect rect{};  // on the screen, the menu's window
  // Where the definition lays the items out: the rectangle, unless the menu
  // scrolls; then the whole column, moved by `scroll` under the strips.
  Rect items{};
  WindowPtr window = nullptr;
  std::int16_t item = 0;   // highlighted
  std::int16_t owner = 0;  // the parent's item that opened it
  bool scrolls = false;
  int scroll = 0;  // pixels of the column above the upper strip
  GWorldPtr behind = nullptr;
  Rect behindRect{};

  Rect UpStrip() const {
    return Rect{rect.top, rect.left, static_cast<std::int16_t>(rect.top + kScrollStripHeight),
                rect.right};
  }
  Rect DownStrip() const {
    return Rect{static_cast<std::int16_t>(rect.bottom - kScrollStripHeight), rect.left, rect.bottom,
                rect.right};
  }
  int MaxScroll() const {
    return std::max(0,
                    (items.bottom - items.top) - (rect.bottom - rect.top) + 2 * kScrollStripHeight);
  }
  // The pointer lies on a strip (-1 the upper, 1 the lower) or on neither.
  int StripAt(Point pt) const {
    if (!scrolls) return 0;
    const Rect up = UpStrip(), down = DownStrip();
    if (PtInRect(pt, &up)) return -1;
    if (PtInRect(pt, &down)) return 1;
    return 0;
  }
  void PlaceItems() {
    if (!scrolls) return;
    const int height = items.bottom - items.top;
    items.top = static_cast<std::int16_t>(rect.top + kScrollStripHeight - scroll);
    items.bottom = static_cast<std::int16_t>(items.top + height);
  }
};

// A strip at an end of a scrolling menu, inside the menu's side edges, with
// the menu's top (or bottom) edge and an arrow pointing its way, grey when
// the menu cannot move further that way.
void DrawScrollStrip(const Rect& strip, bool up, bool enabled) {
  auto fill = [](int top, int left, int bottom, int right, std::uint32_t colour) {
    menus::FillColor(Rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                          static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)},
                     colour);
  };
  const int b = menus::kMenuBorder;
  fill(strip.top, strip.left + b, strip.bottom, strip.right - b, theme::kFace);
  if (up) {
    fill(strip.top, strip.left, strip.top + 1, strip.right, theme::kLight);
    fill(strip.top + 1, strip.left + 1, strip.top + 2, strip.right - 1, theme::kHighlight);
  } else {
    fill(strip.bottom - 1, strip.left, strip.bottom, strip.right, theme::kDarkShadow);
    fill(strip.bottom - 2, strip.left + 1, strip.bottom - 1, strip.right - 1, theme::kShadow);
  }
  const std::uint32_t ink = enabled ? theme::kWindowText : theme::kGrayText;
  const int midH = (strip.left + strip.right) / 2, midV = (strip.top + strip.bottom) / 2;
  for (int row = 0; row < 4; ++row) {
    const int v = up ? midV - 2 + row : midV + 1 - row;
    fill(v, midH - row, v + 1, midH + row + 1, ink);
  }
}

Rect ScreenBounds() { return IsWindowManagerReady() ? GetPortBounds(GetScreenPort()) : Rect{}; }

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

  // Shows a menu at the rectangle's top-left (its size from the record),
  // kept on the screen: moved left and up where it would run off (not up
  // when `fixedTop`, as under the bar); a menu taller than the room scrolls.
  void Open(MenuHandle menu, Rect at, bool fixedTop = false, std::int16_t owner = 0) {
    if (menus::IsSizeStale(menu)) CalcMenuSize(menu);
    const int height = GetMenuHeight(menu), width = GetMenuWidth(menu);
    at.bottom = static_cast<std::int16_t>(at.top + std::max(height, 1));
    at.right = static_cast<std::int16_t>(at.left + std::max(width, 1));
    OpenMenu m{menu, at};
    m.owner = owner;
    const Rect screen = ScreenBounds();
    if (!EmptyRect(&screen)) {
      if (at.right > screen.right)
        OffsetRect(
            &at,
            static_cast<std::int16_t>(std::max(screen.left - at.left, screen.right - at.right)), 0);
      if (at.bottom > screen.bottom && !fixedTop)
        OffsetRect(
            &at, 0,
            static_cast<std::int16_t>(std::max(screen.top - at.top, screen.bottom - at.bottom)));
      m.items = at;
      if (at.bottom > screen.bottom && screen.bottom - at.top > 3 * kScrollStripHeight) {
        at.bottom = screen.bottom;
        m.scrolls = true;
      }
      m.rect = at;
      m.PlaceItems();
    } else {
      m.items = at;
    }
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
  Rect PopUpRect(MenuHandle menu, Point at, std::int16_t item) const {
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
    // The deepest open menu under the pointer. Menus below its sub-menu
    // close at once; its own sub-menu stays while the pointer is on its way
    // there (it closes when the pointer rests on another item).
    for (std::size_t d = open_.size(); d-- > 0;) {
      if (PtInRect(pt, &open_[d].rect)) {
        CloseFrom(d + 2);
        if (d > 0 && open_[d - 1].item != open_[d].owner) {
          // Back in a sub-menu whose parent had moved on: the parent shows
          // the item that opened it again.
          pending_ = Pending{};
          Highlight(d - 1, open_[d].owner);
          if (d >= open_.size()) return;
        }
        SetItem(d, pt, false);
        const int strip = open_[d].StripAt(pt);
        if (strip == 0) {
          scrollHover_ = ScrollHover{};
        } else if (!scrollHover_.active || scrollHover_.depth != d || scrollHover_.dir != strip) {
          scrollHover_ = ScrollHover{true, d, strip, now_};
        }
        return;
      }
    }
    scrollHover_ = ScrollHover{};
    // Outside every menu: the innermost loses its highlight unless it has
    // no sub-menu open from it.
    if (!open_.empty()) SetItem(open_.size() - 1, pt, true);
  }

  // The time of the input being followed (ticks).
  void SetNow(std::uint32_t now) { now_ = now; }

  // Lets time act: a sub-menu opens or closes after the pointer rested, a
  // scrolling menu moves while the pointer rests on a strip.
  void Tick() {
    if (pending_.active && now_ - pending_.since >= kSubMenuDelayTicks) {
      const Pending p = pending_;
      pending_ = Pending{};
      if (p.depth < open_.size() && open_[p.depth].item == p.item) {
        CloseFrom(p.depth + 1);
        if (HasSubMenu(p.depth)) OpenSubMenu(p.depth, false);
      }
    }
    if (scrollHover_.active && scrollHover_.depth < open_.size()) {
      const std::uint32_t steps = (now_ - scrollHover_.since) / kScrollStepTicks;
      if (steps > 0) {
        scrollHover_.since += steps * kScrollStepTicks;
        ScrollBy(scrollHover_.depth,
                 scrollHover_.dir * static_cast<int>(steps) * menus::kItemHeight);
      }
    }
  }

  // How long the loop may wait for input before time has to act.
  std::uint32_t WaitTicks(std::uint32_t most) const {
    std::uint32_t wait = most;
    auto until = [&](std::uint32_t since, std::uint32_t delay) {
      const std::uint32_t gone = now_ - since;
      wait = std::min(wait, gone >= delay ? 1u : delay - gone);
    };
    if (pending_.active) until(pending_.since, kSubMenuDelayTicks);
    if (scrollHover_.active) until(scrollHover_.since, kScrollStepTicks);
    return wait;
  }

  // A click or a release on a hierarchical item opens its sub-menu at once;
  // answers whether the point was on one.
  bool OpenSubMenuAt(Point pt) {
    for (std::size_t d = open_.size(); d-- > 0;) {
      if (!PtInRect(pt, &open_[d].rect)) continue;
      if (open_[d].StripAt(pt) != 0 || !HasSubMenu(d)) return false;
      pending_ = Pending{};
      if (d + 1 < open_.size() && open_[d + 1].owner == open_[d].item) return true;
      CloseFrom(d + 1);
      OpenSubMenu(d, false);
      return true;
    }
    return false;
  }

  // The choice for the pointer's position (release or click).
  std::int32_t ChoiceAt(Point pt) const {
    for (std::size_t d = open_.size(); d-- > 0;) {
      if (PtInRect(pt, &open_[d].rect)) return open_[d].StripAt(pt) != 0 ? 0 : ChoiceOf(d);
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
  // highlight moved, or a program's own definition was asked to follow the
  // pointer: it may have drawn beside its items): the screen needs showing
  // only then.
  bool TakeChange() {
    const bool definitionDrew = ownDefinitionAsked_;
    ownDefinitionAsked_ = false;
    std::vector<std::int32_t> shown{barMenu_};
    for (const OpenMenu& m : open_) {
      shown.push_back(GetMenuID(m.menu));
      shown.push_back(m.item);
      shown.push_back(m.scroll);
    }
    if (shown == lastShown_) return definitionDrew;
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
          Highlight(d, i, /*byKey=*/true);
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
    gOfferingKey = true;
    SetItem(open_.size() - 1, GetGlobalMouse(), false);
    gOfferingKey = false;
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
    Open(t.menu, Rect{GetMBarRect().bottom, t.rect.left, 0, 0}, /*fixedTop=*/true);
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
    Rect items = m.items;
    GetMenuDefProc(m.menu)(mDrawMsg, m.menu, &items, Point{}, &item);
    DrawStrips(m);
  }

  void DrawStrips(OpenMenu& m) {
    if (!m.scrolls) return;
    menus::PortScope scope(GetWindowPort(m.window));
    SetOrigin(m.rect.left, m.rect.top);
    DrawScrollStrip(m.UpStrip(), true, m.scroll > 0);
    DrawScrollStrip(m.DownStrip(), false, m.scroll < m.MaxScroll());
  }

  // Moves a scrolling menu's items by `delta` pixels (positive: the later
  // items come up); its sub-menus close.
  void ScrollBy(std::size_t d, int delta) {
    OpenMenu& m = open_[d];
    const int to = std::clamp(m.scroll + delta, 0, m.MaxScroll());
    if (!m.scrolls || to == m.scroll) return;
    CloseFrom(d + 1);
    if (pending_.active && pending_.depth >= d) pending_ = Pending{};
    m.scroll = to;
    m.PlaceItems();
    Draw(m);
  }

  // Scrolls until the item lies between the strips.
  void Reveal(std::size_t d, std::int16_t item) {
    OpenMenu& m = open_[d];
    if (!m.scrolls) return;
    const Rect r = GetStandardItemRect(m.menu, m.items, item);
    const int top = m.rect.top + kScrollStripHeight, bottom = m.rect.bottom - kScrollStripHeight;
    if (r.top < top) ScrollBy(d, r.top - top);
    if (r.bottom > bottom) ScrollBy(d, r.bottom - bottom);
  }

  bool HasSubMenu(std::size_t d) const {
    const OpenMenu& m = open_[d];
    return m.item > 0 && GetItemSubMenuID(m.menu, m.item) != 0;
  }

  // Lets the definition track the point in menu `d`. When the highlight
  // moved from the pointer, the sub-menu of the new item opens (or the open
  // one closes) once the pointer has rested on it; with `byKey` (the
  // keyboard) open sub-menus close at once and open only on Right or Return.
  void SetItem(std::size_t d, Point pt, bool outside, bool byKey = false) {
    OpenMenu& m = open_[d];
    // A menu with a sub-menu open, or about to open one, keeps its item
    // while the pointer is away.
    if (outside && (d + 1 < open_.size() || (pending_.active && pending_.depth == d &&
                                             pending_.item == m.item && m.item > 0)))
      return;
    const std::int16_t before = m.item;
    {
      menus::PortScope scope(GetWindowPort(m.window));
      SetOrigin(m.rect.left, m.rect.top);
      // The standard definition is told "no point" outside the menu and on
      // a scroll strip (its items may lie beyond the shown rectangle); a
      // program's own definition gets the pointer outside too, and answers
      // no item there itself (a menu that tears off follows it with its
      // outline).
      const bool ownDefinition = GetMenuDefProc(m.menu) != StandardMenuDef;
      const bool noPoint = m.StripAt(pt) != 0 || (outside && !ownDefinition);
      Point hit = noPoint ? Point{-32768, -32768} : pt;
      ownDefinitionAsked_ = ownDefinitionAsked_ || ownDefinition;
      Rect items = m.items;
      GetMenuDefProc(m.menu)(mChooseMsg, m.menu, &items, hit, &m.item);
    }
    if (m.item == before) return;
    DrawStrips(m);
    Notify(GetMenuID(m.menu), m.item);
    const bool subOpen = d + 1 < open_.size();
    if (byKey) {
      CloseFrom(d + 1);
      pending_ = Pending{};
    } else if (subOpen ? m.item == open_[d + 1].owner : !HasSubMenu(d)) {
      pending_ = Pending{};
    } else {
      pending_ = Pending{true, d, m.item, now_};
    }
  }

  void Highlight(std::size_t d, std::int16_t item, bool byKey = false) {
    Reveal(d, item);
    OpenMenu& m = open_[d];
    Rect r = GetStandardItemRect(m.menu, m.items, item);
    SetItem(d,
            Point{static_cast<std::int16_t>((r.top + r.bottom) / 2),
                  static_cast<std::int16_t>((r.left + r.right) / 2)},
            false, byKey);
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
        Highlight(d, i, /*byKey=*/true);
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
    Rect itemRect = GetStandardItemRect(m.menu, m.items, m.item);
    Point at{static_cast<std::int16_t>(itemRect.top - menus::kMenuBorder),
             static_cast<std::int16_t>(m.rect.right - 3)};
    Rect r = PopUpRect(sub, at, 0);
    // No room on the right: it opens to the left of its parent instead.
    const Rect screen = ScreenBounds();
    const int width = GetMenuWidth(sub);
    if (at.h + width > screen.right && m.rect.left + 3 - width >= screen.left) {
      r.left = static_cast<std::int16_t>(m.rect.left + 3 - width);
      r.right = static_cast<std::int16_t>(r.left + width);
    }
    Open(sub, r, false, m.item);
    if (highlightFirst) Step(open_.size() - 1, 1);
  }

  void Notify(std::int16_t menuID, std::int16_t item) {
    if (gHook) gHook(menuID, item);
  }

  // A sub-menu to open, or an open one to close, when the pointer has
  // rested on item `item` of menu `depth` since `since`.
  struct Pending {
    bool active = false;
    std::size_t depth = 0;
    std::int16_t item = 0;
    std::uint32_t since = 0;
  };
  // The pointer on a strip of a scrolling menu (`dir` -1 up, 1 down).
  struct ScrollHover {
    bool active = false;
    std::size_t depth = 0;
    int dir = 0;
    std::uint32_t since = 0;
  };

  bool fromBar_;
  std::int16_t barMenu_ = 0;
  std::vector<OpenMenu> open_;
  std::vector<std::int32_t> lastShown_;
  std::uint32_t now_ = TickCount();
  Pending pending_;
  ScrollHover scrollHover_;
  bool ownDefinitionAsked_ = false;
};

constexpr std::uint16_t kTrackMask = mDownMask | mUpMask | keyDownMask | autoKeyMask;

enum class Step { kNone, kEvent, kIdleEnd, kCancel };

// How long one wait for input lasts while nothing happens; input, a signal or
// another instance's request ends it at once.
constexpr std::uint32_t kIdleWaitTicks = 30;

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
      h.WaitInput(t.WaitTicks(kIdleWaitTicks));
      RunEventFetchHooks();
    }
    // Time as the input happened (a test's injected input carries its own).
    const host::InputEvent* next = h.PeekInput();
    t.SetNow(next ? next->ticks : TickCount());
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
      t.Tick();
      continue;
    }
    switch (ev.what) {
      case mouseDown:
        buttonDown = true;
        last = ev.where;
        // A click outside the menus, or on the open title again, closes them.
        if (!t.InsideAny(ev.where) || t.OnOpenTitle(ev.where)) return 0;
        t.Follow(ev.where);
        t.OpenSubMenuAt(ev.where);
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
        // A release on a hierarchical item shows its sub-menu and keeps the
        // menus open for a click in it.
        if (t.OpenSubMenuAt(ev.where)) {
          sticky = true;
          break;
        }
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
    t.Tick();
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

bool IsMenuKeyOffer() { return gOfferingKey; }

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

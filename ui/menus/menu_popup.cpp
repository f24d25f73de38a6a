// The pop-up machinery of the menu objects: a menu object pops up as a
// platform menu whose definition procedure asks the menu object to size,
// place, draw and hit-test its cells, so that the platform's pop-up
// tracking (mouse, keys, sub-menus, the screen under the menu) drives it.
// Each pop-up builds one platform menu per menu object shown (the object
// and its sub-menus), with ids from a small private range, and releases
// them when the pop-up ends.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs/tooltips.h"
#include "platform/events/events.h"
#include "platform/framework/view.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_tracking.h"
#include "platform/menus/menu_types.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/sound.h"
#include "ui/draw_state.h"
#include "ui/menus/menu_object.h"

namespace {

std::int16_t S16(long v) { return static_cast<std::int16_t>(v); }

// Platform menu ids of the menu objects being shown; the mark byte of a
// sub-menu item holds the id, so the range stays below 256.
constexpr std::int16_t kFirstNativeId = 236;
constexpr std::int16_t kLastNativeId = 255;

}  // namespace

// The menu objects of one pop-up, by platform menu id.
class MenuPopUpSession {
 public:
  ~MenuPopUpSession() {
    for (auto& [id, shown] : shown_) {
      tb::DeleteMenu(id);
      tb::DisposeMenu(shown.native);
      if (shown.owned) shown.object->Free();
    }
    if (definition_) tb::DisposeHandle(definition_);
  }

  static MenuPopUpSession* Current() { return current_; }

  // Builds the platform menu of `object` (and of its sub-menus); answers its id.
  std::int16_t Build(TMenuCObj* object, bool owned) {
    if (next_ > kLastNativeId) return 0;
    const std::int16_t id = next_++;
    if (!definition_) definition_ = tb::NewMenuDefinition(&DefProc);
    object->LayoutCells();
    object->UpdateCellStates();
    tb::MenuHandle native = tb::NewMenu(id, "");
    const std::int16_t count = static_cast<std::int16_t>(object->Cells().size());
    for (std::int16_t i = 1; i <= count; ++i) tb::AppendMenuItemText(native, "cell");
    tb::SetMenuDefinition(native, definition_);
    shown_[id] = Shown{object, native, owned};
    tb::InsertMenu(native, tb::hierMenu);
    for (std::int16_t i = 1; i <= count; ++i) {
      const MenuCell& c = object->Cells()[static_cast<std::size_t>(i - 1)];
      if (c.state == kCellDisabled) tb::DisableItem(native, i);
      if (c.state > kSubMenuState) {
        TMenuCObj* sub = object->NewSubMenu(S16(c.state - kSubMenuState), c.rect);
        if (!sub) continue;
        sub->SetOrigin(object->GetOrigin(false));
        const std::int16_t subId = Build(sub, true);
        if (subId) {
          tb::SetItemCmd(native, i, tb::hMenuCmd);
          tb::SetItemMark(native, i, static_cast<std::uint8_t>(subId));
        }
      }
    }
    // The size message reaches this session's definition.
    MenuPopUpSession* outer = current_;
    current_ = this;
    tb::CalcMenuSize(native);
    current_ = outer;
    return id;
  }

  TMenuCObj* ObjectOf(std::int16_t id) const {
    auto it = shown_.find(id);
    return it == shown_.end() ? nullptr : it->second.object;
  }
  tb::MenuHandle NativeOf(std::int16_t id) const {
    auto it = shown_.find(id);
    return it == shown_.end() ? tb::MenuHandle{} : it->second.native;
  }

  std::int32_t Run(std::int16_t id, std::int16_t item) {
    MenuPopUpSession* outer = current_;
    current_ = this;
    TMenuCObj* object = ObjectOf(id);
    const tb::Point origin = object->GetOrigin(true);
    const tb::Rect& b = object->Bounds();
    const std::int32_t result =
        tb::PopUpMenuSelect(NativeOf(id), S16(origin.v + b.top), S16(origin.h + b.left), item);
    current_ = outer;
    return result;
  }

 private:
  struct Shown {
    TMenuCObj* object = nullptr;
    tb::MenuHandle native{};
    bool owned = false;
    std::int16_t drawn = 0;  // the cell drawn highlighted
  };

  // Where the menu object's coordinates land on the screen for the menu's
  // rectangle.
  static tb::Point OriginFor(const TMenuCObj& object, const tb::Rect& menuRect) {
    return {S16(menuRect.top - object.Bounds().top), S16(menuRect.left - object.Bounds().left)};
  }

  static void HighlightCell(TMenuCObj& object, std::int16_t cell, tb::Point origin, bool on) {
    if (cell < 1 || cell > static_cast<std::int16_t>(object.Cells().size())) return;
    tb::Rect r = object.Cells()[static_cast<std::size_t>(cell - 1)].rect;
    tb::OffsetRect(&r, origin.h, origin.v);
    SaveDrawState state;
    TextSmoothingForDepth text(CDrawPerDevice::CurrentDepth());
    if (object.drawHighlightByCell) {
      object.DrawCell(cell, r, on, false);
      const std::int16_t s = object.Cells()[static_cast<std::size_t>(cell - 1)].state;
      if (s > kSubMenuState) object.DrawSubMenuMark(r);
    } else {
      tb::InvertRect(&r);
    }
  }

  static void DefProc(std::int16_t message, tb::MenuHandle menu, tb::Rect* menuRect,
                      tb::Point hitPt, std::int16_t* whichItem) {
    MenuPopUpSession* session = current_;
    TMenuCObj* object = session ? session->ObjectOf(tb::GetMenuID(menu)) : nullptr;
    if (!object) {
      tb::StandardMenuDef(message, menu, menuRect, hitPt, whichItem);
      return;
    }
    const tb::Rect& b = object->Bounds();
    switch (message) {
      case tb::mSizeMsg: {
        auto* info = tb::DerefAs<tb::MenuInfo>(menu);
        info->menuWidth = S16(b.right - b.left + 2);
        info->menuHeight = S16(b.bottom - b.top + 2);
        break;
      }
      case tb::mPopUpMsg: {
        // The menu opens where its origin puts it; a sub-menu beside its
        // parent cell (the platform asks for the point it chose).
        *menuRect = {hitPt.v, hitPt.h, S16(hitPt.v + b.bottom - b.top + 2),
                     S16(hitPt.h + b.right - b.left + 2)};
        break;
      }
      case tb::mDrawMsg: {
        const tb::Point origin = OriginFor(*object, *menuRect);
        object->SetOrigin(tb::Point{S16(origin.v - object->originOffset.v),
                                    S16(origin.h - object->originOffset.h)});
        object->DrawMenu();
        HighlightCell(*object, *whichItem, origin, true);
        session->shown_[tb::GetMenuID(menu)].drawn = *whichItem;
        break;
      }
      case tb::mChooseMsg: {
        const tb::Point origin = OriginFor(*object, *menuRect);
        // A waiting key moves the highlight (the arrows, Escape); otherwise
        // the mouse point is tracked.
        tb::EventRecord waiting;
        if (tb::IsMenuKeyOffer() && tb::EventAvail(tb::keyDownMask | tb::autoKeyMask, &waiting)) {
          object->HandleKey(static_cast<std::int16_t>(waiting.message & tb::charCodeMask));
        } else if (hitPt.v != -32768) {
          object->TrackPointAt(hitPt, origin);
        } else {
          object->trackedCell_ = 0;
        }
        const std::int16_t cell = object->TrackedCell();
        std::int16_t& drawn = session->shown_[tb::GetMenuID(menu)].drawn;
        if (cell != drawn) {
          HighlightCell(*object, drawn, origin, false);
          HighlightCell(*object, cell, origin, true);
          drawn = cell;
        }
        // Over a disabled cell the highlight stays, but nothing is chosen.
        *whichItem = object->OverDisabledCell() ? 0 : cell;
        break;
      }
      default:
        break;
    }
  }

  static inline MenuPopUpSession* current_ = nullptr;
  std::map<std::int16_t, Shown> shown_;
  std::int16_t next_ = kFirstNativeId;
  tb::Handle definition_{};
};

tb::Point TMenuCObj::ComputeOrigin() {
  fw::TView* view = DisplayView();
  if (!view) {
    // Nothing to place the grid by: the alert sound, and the origin stays.
    tb::SysBeep(2);
    return origin_;
  }
  tb::Point origin{0, 0};
  fw::FocusSaver saver;
  if (view->Focus()) {
    const tb::Point local = view->ViewToQDPt(fw::VPoint{0, 0});
    origin = local;
    tb::LocalToGlobal(&origin);
  }
  origin_ = origin;
  return origin_;
}

void TMenuCObj::TrackPoint(tb::Point point) { TrackPointAt(point, origin_); }

void TMenuCObj::TrackPointAt(tb::Point point, tb::Point origin) {
  // Tracking is suppressed once Escape closed the pop-up.
  if (noTearOff) {
    overDisabled_ = false;
    trackedCell_ = 0;
    return;
  }
  const tb::Point p{S16(point.v - origin.v), S16(point.h - origin.h)};
  std::int16_t cell = 0;
  overDisabled_ = false;
  // One cell never highlights: there is nothing to choose between.
  if (cells_.size() >= 2 && tb::PtInRect(p, &bounds_)) {
    bool onDisabled = false;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (!tb::PtInRect(p, &cells_[i].rect)) continue;
      if (cells_[i].state == kCellDisabled)
        onDisabled = true;
      else
        cell = S16(i + 1);
    }
    // A disabled cell keeps the highlight where it was.
    if (cell == 0 && onDisabled) {
      overDisabled_ = true;
      cell = trackedCell_;
    }
  }
  if (cell == trackedCell_) return;
  trackedCell_ = cell;
  std::string hint;
  const std::int32_t command = cell ? CommandForCell(cell) : 0;
  const MenuObjectServices& services = GetMenuObjectServices();
  if (command && services.hintText && services.hintText(command, hint) && services.showStatus)
    services.showStatus(hint);
}

void TMenuCObj::StepTrackedCell(int step) {
  const std::int16_t count = static_cast<std::int16_t>(cells_.size());
  if (dismissed || count < 2) return;
  std::int16_t cell = trackedCell_;
  // Forward from the last cell (or none) wraps to the first; backward from
  // the first (or none) to the last. Disabled cells are stepped over.
  for (std::int16_t tries = 0; tries < count; ++tries) {
    if (step > 0)
      cell = cell >= 1 && cell < count ? S16(cell + 1) : S16(1);
    else
      cell = cell > 1 && cell <= count ? S16(cell - 1) : count;
    if (cells_[static_cast<std::size_t>(cell - 1)].state != kCellDisabled) break;
  }
  const tb::Rect& r = cells_[static_cast<std::size_t>(cell - 1)].rect;
  TrackPointAt(tb::Point{r.top, r.left}, tb::Point{0, 0});
}

void TMenuCObj::HandleKey(std::int16_t key) {
  switch (key) {
    case 3:   // Enter
    case 13:  // Return: the current choice stands
      tb::CloseShownTooltip();
      break;
    case 27:  // Escape: no choice, and no tearing off
      tb::CloseShownTooltip();
      EscapeFromCell(trackedCell_);
      noTearOff = true;
      dismissed = 1;
      break;
    case 29:  // right
    case 31:  // down
      StepTrackedCell(1);
      break;
    case 28:  // left
    case 30:  // up
      StepTrackedCell(-1);
      break;
    default:
      break;
  }
}

std::int32_t TMenuCObj::PopUp() {
  dismissed = 0;
  noTearOff = false;
  trackedCell_ = 0;
  if (!DisplayView()) {
    // A grid that cannot be placed is not shown (the origin step beeps);
    // nothing is chosen and nothing tears off.
    ComputeOrigin();
    dismissed = 1;
    noTearOff = true;
    return 0;
  }
  ComputeOrigin();
  LayoutCells();
  if (cells_.empty()) {
    dismissed = 1;
    return 0;
  }
  MenuPopUpSession session;
  const std::int16_t id = session.Build(this, false);
  if (!id) {
    dismissed = 1;
    return 0;
  }
  const std::int32_t result = session.Run(id, currentCell_);
  const std::int16_t chosenMenu = S16(result >> 16);
  const std::int16_t cell = S16(result & 0xFFFF);
  TMenuCObj* chosen = session.ObjectOf(chosenMenu);
  if (!chosen || cell <= 0) {
    // Escape ends the pop-up without a choice and without tearing off.
    tb::EventRecord last;
    if (tb::EventAvail(tb::keyDownMask, &last) && (last.message & 0xFF) == 27) noTearOff = true;
    dismissed = 1;
    return 0;
  }
  chosen->chosenCell = cell;
  chosen->SetCurrentCell(cell);
  return chosen->CommandForCell(cell);
}

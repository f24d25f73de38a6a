/*
 * Handles picture buttons that can also open a menu, and sets check boxes through commands that
 * run later. DoMouseCommand drives a press through FollowMouse: phase 0 once, phase 1 while the
 * mouse is down, phase 2 at the end. The popped flag records whether the menu opened, and so
 * decides between menu and click. Posted check-box commands stay on one shared list until they run
 * or are destroyed, which lets DropCheckBoxCommandsOf reach them.
 */
#include "views/picture_popups.h"

#include <algorithm>
#include <vector>

#include "core/app_globals.h"
#include "core/layout.h"
#include "core/picture_helpers.h"
#include "core/view_helpers.h"
#include "document/main_document.h"
#include "platform/events/events.h"
#include "platform/framework/application.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"
#include "ui/hovered_frame.h"
#include "ui/look/look_routines.h"
#include "ui/menus/menu_object.h"

ORB_FW_DEFINE_CLASS(TESPopUpMDEF_Pict_Cntrl, TESPopUpMDEFMCntrl)
ORB_FW_DEFINE_CLASS(TESPopUpMDEF_Grid_Pict_Cntrl, TESPopUpMDEF_Pict_Cntrl)
ORB_FW_DEFINE_CLASS(TActionBrowserESPopUp, TESPopUpMDEFMCntrl)

namespace {

constexpr std::uint16_t kControlKey = 0x1000;

// The update commands posted and not yet run.
std::vector<TUpdateCheckBoxComm*>& Pending() {
  static std::vector<TUpdateCheckBoxComm*> pending;
  return pending;
}

// Does nothing when the command is not on the list, so PerformAction and the destructor can both
// call it for the same command.
void Forget(TUpdateCheckBoxComm* command) {
  auto& p = Pending();
  p.erase(std::remove(p.begin(), p.end(), command), p.end());
}

void DrawPictureFace(fw::TControl& control, std::int16_t pictureId, const tb::Rect& extent) {
  DrawPictureInRect(pictureId, extent, control.IsDimmed(), control.IsHilited(), true, false, false);
}

}  // namespace

// ---- TESPopUpMDEF_Pict_Cntrl -----------------------------------------------------------

void TESPopUpMDEF_Pict_Cntrl::DoPostCreate() {
  pictureId = static_cast<std::int16_t>(GetUserValue());
  TESPopUpMDEFMCntrl::DoPostCreate();
}

void TESPopUpMDEF_Pict_Cntrl::PaintContent(const tb::Rect& extent) {
  DrawPictureFace(*this, pictureId, extent);
  DrawPopUpMarks(extent);
}

void TESPopUpMDEF_Pict_Cntrl::FollowMouse(std::int16_t phase, const fw::VPoint& anchor,
                                          const fw::VPoint& current) {
  switch (phase) {
    case 0:
      // Taken before TrackPress, so it holds the highlight from before the press.
      rememberedHighlight = IsHilited() ? 1 : 0;
      TrackPress(anchor);
      currentItem_ = 0;
      pressTime = tb::TickCount();
      popped = false;
      break;
    case 1:
      // Any one of the three conditions is enough. With a double-click time of 30 ticks, a still
      // press begun at tick 1000 opens the menu at 1030.
      if (!popped && (PointsDiffer(anchor, current) || (pressModifiers & kControlKey) ||
                      tb::TickCount() - pressTime >= tb::GetDblTime())) {
        // Set before OpenMenu, so a further phase 1 step cannot open the menu a second time.
        popped = true;
        OpenMenu();
      }
      break;
    default:
      if (popped) {
        SetHilite(rememberedHighlight != 0, true);
      } else {
        // The highlight goes off wherever the button is released, but the event is sent only when
        // the pointer is still inside, so dragging off cancels the click.
        SetHilite(false, true);
        if (GetExtent().Contains(current)) {
          // A quick click is a button press.
          ++buttonPresses;
          DoEvent(GetEventNumber() ? GetEventNumber() : DefaultEventNumber(), nullptr);
        }
      }
      break;
  }
}

bool TESPopUpMDEF_Pict_Cntrl::DoMouseCommand(const fw::VPoint& where,
                                             const tb::EventRecord& event) {
  if (IsDimmed() || !IsViewEnabled()) return false;
  // Phase 1 receives no event, so the modifier keys of the press are kept here for its Control
  // test.
  pressModifiers = event.modifiers;
  FollowMouse(0, where, where);
  fw::VPoint last = where;
  // If the button is already up, the body never runs, last stays at the press point and phase 2
  // takes the press as a click.
  while (tb::StillDown()) {
    tb::Point pt;
    tb::GetMouse(&pt);
    last = QDToViewPt(pt);
    FollowMouse(1, where, last);
    if (popped) break;
  }
  FollowMouse(2, where, last);
  return true;
}

// ---- TESPopUpMDEF_Grid_Pict_Cntrl ------------------------------------------------------

std::string TESPopUpMDEF_Grid_Pict_Cntrl::HintText() const {
  tb::Str255 s;
  tb::GetIndString(s, 321, 3);
  std::string hint(s.View());
  auto* d = dynamic_cast<TMainDocument*>(gFrontDocument);
  if (d && d->layout) hint += ItemText(d->layout->gridPreset);
  return hint;
}

bool TESPopUpMDEF_Grid_Pict_Cntrl::DoSetCursor(const fw::VPoint& where) {
  // The base class decides the returned answer; the hint is shown whatever that answer is.
  const bool handled = TESPopUpMDEF_Pict_Cntrl::DoSetCursor(where);
  const std::string hint = HintText();
  const MenuObjectServices& s = GetMenuObjectServices();
  if (s.showStatus) s.showStatus(hint);
  tb::Rect frame;
  GetViewGlobalFrame(*this, frame);
  DrawHelpBalloonForView(this, 0, tb::Str255(hint), frame);
  return handled;
}

// ---- TActionBrowserESPopUp --------------------------------------------------------------

void TActionBrowserESPopUp::PaintContent(const tb::Rect& extent) {
  DrawPictureFace(*this, pictureId, extent);
}

// The menu's size plays no part in the result. The point is filled vertical first, hence top
// before right.
tb::Point TActionBrowserESPopUp::PopUpLocation(std::int16_t, std::int16_t) {
  tb::Rect global;
  GetViewGlobalFrame(*this, global);
  return tb::Point{global.top, global.right};
}

// ---- TUpdateCheckBoxComm ----------------------------------------------------------------

TUpdateCheckBoxComm::~TUpdateCheckBoxComm() { Forget(this); }

void TUpdateCheckBoxComm::PerformAction() {
  Forget(this);
  // Null once DropCheckBoxCommandsOf has cleared it; the queued command then runs without effect.
  if (!checkBox) return;
  checkBox->SetHilite(false, false);
  checkBox->SetValue(state, true);
}

void PostCheckBoxUpdate(fw::TControl* checkBox, bool state) {
  fw::TApplication* app = fw::GetApplication();
  auto* command = new TUpdateCheckBoxComm();
  command->checkBox = checkBox;
  command->state = state ? 1 : 0;
  command->Configure(0, app, false, false, nullptr);
  // With no application there is no queue, so the command runs at once and is freed here. It was
  // never listed, which Forget allows.
  if (!app) {
    command->PerformAction();
    command->Free();
    return;
  }
  // Listed before it is queued, so the pointer can be cleared at any time until the command runs.
  Pending().push_back(command);
  app->QueueEvent(command);
}

void DropCheckBoxCommandsOf(fw::TWindow* window) {
  if (!window) return;
  // Only the pointer is cleared; the command stays listed and queued, so the list does not change
  // under the loop. The call must come while the check boxes still exist, because each one is
  // asked for its window.
  for (TUpdateCheckBoxComm* c : Pending())
    if (c->checkBox && c->checkBox->GetWindow() == window) c->checkBox = nullptr;
}

#include "ui/menus/menu_control.h"

#include <cstdlib>

#include "core/preferences.h"
#include "platform/events/events.h"
#include "platform/framework/adorner.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "ui/draw_state.h"
#include "ui/hovered_frame.h"
#include "ui/look/adorners.h"
#include "ui/look/icon_controls.h"
#include "ui/menus/pallete.h"

ORB_FW_DEFINE_CLASS(TpelMenuControl, TControl)

namespace {

std::int16_t S16(long v) { return static_cast<std::int16_t>(v); }

}  // namespace

TpelMenuControl::TpelMenuControl() {
  popUpDelay_ = static_cast<std::uint32_t>(std::max<std::int16_t>(gPreferences.menuDelayTicks, 0));
}

TpelMenuControl::TpelMenuControl(const TpelMenuControl& other)
    : fw::TControl(other),
      useImages(other.useImages),
      showCurrentCell(other.showCurrentCell),
      runsCommands(other.runsCommands),
      popUpDelay_(other.popUpDelay_) {}

TpelMenuControl::~TpelMenuControl() {
  if (menu_) menu_->Free();
  DisposeImages();
}

void TpelMenuControl::SetMenuObject(TMenuCObj* menu) {
  if (menu_ && menu_ != menu) menu_->Free();
  menu_ = menu;
  imagedItem_ = 0;
}

tb::Rect TpelMenuControl::ExtentRect() const {
  const fw::VRect e = GetExtent();
  return tb::Rect{S16(e.top), S16(e.left), S16(e.bottom), S16(e.right)};
}

void TpelMenuControl::DoPostCreate() {
  fw::TControl::DoPostCreate();
  SetEventNumber(fw::mHit);
  SetMenuObject(NewMenuObject(static_cast<std::int16_t>(GetUserValue())));
  auto* frame = new TWTargetFrameAdorner;
  frame->SetUpAdorner(true);
  AttachLookAdorner(this, frame, kLookFramePriority);
  ForceRedraw();
}

TMenuCObj* TpelMenuControl::NewMenuObject(std::int16_t templateId) {
  tb::Rect frame = ExtentRect();
  TMenuCObj* menu = NewMenuCObjFromTemplate(templateId, frame, showCurrentCell);
  if (menu) menu->SetDisplayView(this);
  return menu;
}

void TpelMenuControl::Activate(bool entering) {
  if (entering) {
    if (fw::TAdorner* frame = FindAdorner(kTargetFrameId)) {
      if (Focus()) frame->Draw(this, GetExtent());
    }
    fw::TControl::Activate(entering);
  } else {
    fw::TControl::Activate(entering);
    ForceRedraw();
  }
}

void TpelMenuControl::DimState(bool state, bool redraw) {
  if (state == IsDimmed()) return;
  fw::TControl::DimState(state, false);
  if (redraw) ForceRedraw();
}

void TpelMenuControl::Draw(const fw::VRect&) {
  SaveDrawState state;
  const tb::Rect extent = ExtentRect();
  CDrawPerDevice loop(extent);
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) {
    // The icon's bevel goes under the face, except on black-and-white
    // screens while pressed, where it must stay visible over it.
    const bool iconLast = depth < 4 && IsHilited();
    if (iconAdorner_ && !iconLast) iconAdorner_->Draw(this, GetExtent());
    if (iconAdorner_ && iconLast) {
      // The face starts white under the content, whatever the bevel drawn
      // as the view's adorner left there: the bevel after it inverts it.
      tb::Rect inside = extent;
      tb::InsetRect(&inside, 1, 1);
      tb::EraseRect(&inside);
    }
    PaintContent(extent);
    if (iconAdorner_ && iconLast) iconAdorner_->Draw(this, GetExtent());
  }
}

void TpelMenuControl::PaintContent(const tb::Rect& extent) {
  SaveDrawState state;
  if (!showCurrentCell || !menu_) return;
  // The cached images hold the colour look only.
  if (useImages && !IsHilited() && CDrawPerDevice::CurrentDepth() >= 4 && PrepareImages()) {
    DrawFromImages(extent);
    return;
  }
  menu_->DrawCell(-1, extent, IsHilited(), IsDimmed());
  DrawPopUpMarks(extent);
  tb::PenNormal();
}

bool TpelMenuControl::PrepareImages() {
  if (!useImages || !showCurrentCell || !menu_) return false;
  const std::int16_t item = menu_->CellItem(menu_->CurrentCell());
  if (item != imagedItem_ || !normalImage_ || !dimmedImage_) {
    DisposeImages();
    imagedItem_ = item;
    const tb::Rect extent = ExtentRect();
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    for (int dimmed = 0; dimmed < 2; ++dimmed) {
      OwnedOffscreen& image = dimmed ? dimmedImage_ : normalImage_;
      image.Make(extent);
      tb::SetGWorld(image.get(), nullptr);
      {
        SaveDrawState state;
        tb::EraseRect(&extent);
        menu_->DrawCell(menu_->CurrentCell(), extent, false, dimmed != 0);
        DrawPopUpMarks(extent);
      }
    }
    tb::SetGWorld(port, device);
  }
  return normalImage_ && dimmedImage_;
}

void TpelMenuControl::DisposeImages() {
  normalImage_.Reset();
  dimmedImage_.Reset();
}

void TpelMenuControl::DrawFromImages(const tb::Rect& extent) {
  const OwnedOffscreen& image = IsDimmed() ? dimmedImage_ : normalImage_;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  const tb::RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBForeColor(&black);
  tb::RGBBackColor(&white);
  tb::CopyBits(tb::GetPortBitMapForCopyBits(image.get()), tb::GetPortBitMapForCopyBits(port),
               &extent, &extent, tb::srcCopy, tb::kNoHandle);
  bool hovered = false, enabled = false;
  IsHoveredView(*this, hovered, enabled);
  if (hovered) DrawBevelFrame(extent, true);
}

void TpelMenuControl::DrawPopUpMarks(const tb::Rect& r) {
  const tb::RGBColor black{0, 0, 0};
  tb::PenNormal();
  SetPopUpMarkColour(r);
  if (CellCount() > 1) {
    tb::MoveTo(S16(r.right - 3), S16(r.top + 3));
    tb::LineTo(S16(r.right - 4), S16(r.top + 4));
    tb::LineTo(S16(r.right - 4), S16(r.top + 2));
  }
  if (IsPaletteMenu(CommandForCell(CurrentCell()))) {
    for (int up = 0; up <= 3; up += 3) {
      tb::MoveTo(S16(r.right - 4), S16(r.bottom - 3 - up));
      tb::LineTo(S16(r.right - 5), S16(r.bottom - 4 - up));
      tb::LineTo(S16(r.right - 3), S16(r.bottom - 4 - up));
    }
  }
  tb::RGBForeColor(&black);
}

std::int16_t TpelMenuControl::CurrentCell() const { return menu_ ? menu_->CurrentCell() : 0; }
std::int16_t TpelMenuControl::CellCount() const { return menu_ ? menu_->CellCount() : 0; }
std::int32_t TpelMenuControl::CommandForCell(std::int16_t cell) {
  return menu_ ? menu_->CommandForCell(cell) : 0;
}

bool TpelMenuControl::IsPaletteMenu(std::int16_t menuId) {
  for (std::int16_t id : PaletteMenuIds())
    if (id == menuId) return true;
  return false;
}

void TpelMenuControl::SetCurrentItem(std::int16_t cell, bool redraw) {
  if (menu_ && menu_->CurrentCell() != cell) menu_->SetCurrentCell(cell);
  if (redraw) ForceRedraw();
}

void TpelMenuControl::InstallIconAdorner() {
  auto* adorner = new T3DIconAdorner;
  adorner->SetUpAdorner(true);
  iconAdorner_ = adorner;
  AddAdorner(adorner, 0, true);
}

void TpelMenuControl::RunCommand(std::int32_t command) {
  if (command == 0 || !runsCommands) return;
  fw::TCommandHandler* target = nullptr;
  fw::TWindow* window = GetWindow();
  if (window && window->IsFloating()) {
    const auto& s = GetMenuObjectServices();
    target = s.currentDrawingDocument ? s.currentDrawingDocument() : nullptr;
  } else if (window) {
    target = window->GetDocument();
  }
  if (target) target->HandleMenuCommand(command);
}

bool TpelMenuControl::DoSetCursor(const fw::VPoint& where) {
  const bool handled = fw::TControl::DoSetCursor(where);
  if (!iconAdorner_) RememberHoveredView(*this);
  return handled;
}

bool TpelMenuControl::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  const bool near = std::abs(event.where.h - lastPressWhere_.h) <= 4 &&
                    std::abs(event.where.v - lastPressWhere_.v) <= 4;
  clickCount_ = near && event.when - lastPressTime_ <= tb::GetDblTime() ? S16(clickCount_ + 1) : 1;
  lastPressTime_ = event.when;
  lastPressWhere_ = event.where;
  OnMouseDownInside(where, event, clickCount_);
  return true;
}

void TpelMenuControl::OnMouseDownInside(const fw::VPoint& where, const tb::EventRecord& event,
                                        std::int16_t clickCount) {
  modifiers_ = event.modifiers;
  const bool enabled = !IsDimmed() && IsViewEnabled();
  if (clickCount == 1) {
    TrackMenuPress(where, event);
  } else if (clickCount == 2) {
    if (!enabled) return;
    if (static_cast<std::int32_t>(popUpDelay_) > 0) {
      const std::int32_t command = CommandForCell(CurrentCell());
      const auto& s = GetMenuObjectServices();
      if (!command || !s.currentDrawingDocument || !s.currentDrawingDocument()) return;
      if (s.openToolOptions && s.openToolOptions(command)) return;
      if (menu_)
        RunMenu();
      else
        fw::TControl::DoMouseCommand(where, event);
    } else {
      RunMenu();
    }
  } else if (enabled) {
    RunMenu();
  }
}

void TpelMenuControl::TrackMenuPress(const fw::VPoint& where, const tb::EventRecord& event) {
  if (IsDimmed() || !IsViewEnabled()) return;
  if (menu_ && menu_->CellCount() == 1) {
    bool releasedInside = false;
    TrackPress(where);
    while (tb::StillDown()) {
      Focus();
      tb::Point pt;
      tb::GetMouse(&pt);
      const fw::VPoint mouse = QDToViewPt(pt);
      TrackMove(mouse, IsInsideForTracking(mouse));
    }
    tb::WaitMouseUp();
    Focus();
    tb::Point pt;
    tb::GetMouse(&pt);
    const fw::VPoint mouse = QDToViewPt(pt);
    releasedInside = IsInsideForTracking(mouse);
    TrackRelease(mouse, releasedInside);
    if (releasedInside) {
      MouseReleased(mouse, event);
      RunCommand(CommandForCell(1));
    }
    ForceRedraw();
    return;
  }
  // Phase 0: the press.
  TrackPress(where);
  pressTime_ = tb::TickCount();
  poppedUp_ = false;
  if (menu_) menu_->dismissed = 0;
  // Phase 1: while the button stays down.
  while (!poppedUp_ && tb::StillDown()) {
    Focus();
    tb::Point pt;
    tb::GetMouse(&pt);
    const fw::VPoint mouse = QDToViewPt(pt);
    TrackMove(mouse, IsInsideForTracking(mouse));
    const bool moved = std::abs(mouse.v - where.v) > 2 || std::abs(mouse.h - where.h) > 2;
    if (moved || (modifiers_ & tb::controlKey) || tb::TickCount() - pressTime_ >= popUpDelay_) {
      SetHilite(false, true);
      RunMenu();
    }
  }
  // Phase 2: the release.
  if (!poppedUp_) {
    tb::WaitMouseUp();
    TrackRelease(where, true);
    RunCommand(CommandForCell(CurrentCell()));
    DoEvent(fw::mMenuControlHit, &event);
  }
  SetHilite(false, false);
  ForceRedraw();
}

void TpelMenuControl::RunMenu() {
  if (!menu_ || IsDimmed() || !IsViewEnabled()) return;
  poppedUp_ = true;
  const std::int32_t command = menu_->PopUp();
  if (!menu_->noTearOff && menu_->dismissed) {
    menu_->TearOff();
  } else if (command != 0) {
    RunCommand(command);
    DoEvent(fw::mMenuControlHit, nullptr);
  }
  ForceRedraw();
}

// The menu control: a control that hosts a menu object ('NMtd' template
// from its view's user value) and shows its current cell as its face.
//
// How it is pressed decides what runs: a short press that neither moves
// nor lasts the pop-up delay runs the current cell's command (and sends
// event 11); a press held past the delay, moved more than 2 pixels or made
// with the Control key pops the whole menu up, and a choice there runs its
// command (and sends event 11); a menu of one cell acts as a push button;
// a double click opens the current tool's options when a tool takes the
// command. Commands go to the current drawing document when the control's
// window floats, otherwise to the window's document.
//
// The face can be drawn from two cached offscreen images (normal and
// dimmed), rebuilt only when the current cell's item changes, so that a
// hover change costs a copy and a bevel.
#pragma once

#include <cstdint>

#include "platform/framework/control.h"
#include "ui/menus/menu_object.h"

namespace fw {
class TAdorner;
}

class TpelMenuControl : public fw::TControl {
  ORB_FW_DECLARE_CLASS(TpelMenuControl)
 public:
  TpelMenuControl();
  TpelMenuControl(const TpelMenuControl& other);
  ~TpelMenuControl() override;

  fw::EventNumber DefaultEventNumber() const override { return fw::mHit; }
  void DoPostCreate() override;  // the template set-up
  void Activate(bool entering) override;
  void Draw(const fw::VRect& area) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  bool DoSetCursor(const fw::VPoint& where) override;
  void DimState(bool state, bool redraw) override;

  virtual void PaintContent(const tb::Rect& extent);
  // The press: a single click tracks, a double click offers the tool's
  // options, more clicks pop the menu up.
  virtual void OnMouseDownInside(const fw::VPoint& where, const tb::EventRecord& event,
                                 std::int16_t clickCount);
  virtual void SetCurrentItem(std::int16_t cell, bool redraw);
  void InstallIconAdorner();
  virtual void RunCommand(std::int32_t command);
  virtual void DrawPopUpMarks(const tb::Rect& rect);
  virtual std::int16_t CurrentCell() const;
  virtual std::int16_t CellCount() const;
  virtual std::int32_t CommandForCell(std::int16_t cell);
  static bool IsPaletteMenu(std::int16_t menuId);
  virtual TMenuCObj* NewMenuObject(std::int16_t templateId);
  bool PrepareImages();
  void DisposeImages();
  void DrawFromImages(const tb::Rect& extent);
  virtual void RunMenu();

  TMenuCObj* MenuObject() const { return menu_; }
  void SetMenuObject(TMenuCObj* menu);
  fw::TAdorner* IconAdorner() const { return iconAdorner_; }
  bool PoppedUp() const { return poppedUp_; }
  std::uint32_t PopUpDelay() const { return popUpDelay_; }
  void SetPopUpDelay(std::uint32_t ticks) { popUpDelay_ = ticks; }

  std::int16_t useImages = 0;
  bool showCurrentCell = true;
  bool runsCommands = true;

 protected:
  // The framework's press tracking with the menu control's phases.
  void TrackMenuPress(const fw::VPoint& where, const tb::EventRecord& event);
  tb::Rect ExtentRect() const;

  OwnedOffscreen normalImage_;
  OwnedOffscreen dimmedImage_;
  std::int16_t imagedItem_ = 0;
  TMenuCObj* menu_ = nullptr;
  std::uint32_t pressTime_ = 0;
  bool poppedUp_ = false;
  fw::TAdorner* iconAdorner_ = nullptr;
  std::uint32_t modifiers_ = 0;
  std::uint32_t popUpDelay_ = 0;
  // The last press, for the click count.
  std::uint32_t lastPressTime_ = 0;
  tb::Point lastPressWhere_{-32000, -32000};
  std::int16_t clickCount_ = 0;
};

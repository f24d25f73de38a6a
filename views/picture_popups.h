// Picture pop-ups and the deferred check-box update.
//
// TESPopUpMDEF_Pict_Cntrl is a button that shows a picture and pops its
// menu up when held: a quick click sends the control's event like a button;
// the menu opens once the pointer moved more than 2 pixels, when Control
// was held at the press, or when the press lasted the double-click
// interval. TESPopUpMDEF_Grid_Pict_Cntrl names the current grid in its
// hint; TActionBrowserESPopUp is the attribute browser's action pop-up
// (picture 6000, opening to its right).
//
// TUpdateCheckBoxComm sets a check box's state after the current event. It
// holds the check box without owning it; a window that posted some drops
// them when it closes (DropCheckBoxCommandsOf), so that none writes to a
// freed control.
#pragma once

#include <cstdint>

#include "platform/framework/command.h"
#include "platform/framework/control.h"
#include "ui/dialogs/popup_controls.h"

class TESPopUpMDEF_Pict_Cntrl : public TESPopUpMDEFMCntrl {
  ORB_FW_DECLARE_CLASS(TESPopUpMDEF_Pict_Cntrl)
 public:
  void DoPostCreate() override;
  void PaintContent(const tb::Rect& extent) override;
  void DrawFace(const std::string&, const tb::Rect&, bool) override {}
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  // One step of a press: 0 the press, 1 a move, 2 the release.
  virtual void FollowMouse(std::int16_t phase, const fw::VPoint& anchor, const fw::VPoint& current);
  // Opens the menu (the press-and-hold path).
  virtual void OpenMenu() { PopUpMenu(); }

  std::int16_t pictureId = 0;
  std::uint8_t rememberedHighlight = 0;
  std::uint32_t pressTime = 0;
  bool popped = false;
  std::uint16_t pressModifiers = 0;
  // Events sent as a button (tests count them).
  std::int32_t buttonPresses = 0;
};

class TESPopUpMDEF_Grid_Pict_Cntrl : public TESPopUpMDEF_Pict_Cntrl {
  ORB_FW_DECLARE_CLASS(TESPopUpMDEF_Grid_Pict_Cntrl)
 public:
  bool DoSetCursor(const fw::VPoint& where) override;
  // The hint: 'STR#' 321 item 3 and, with a drawing, its grid's item text.
  std::string HintText() const;
};

class TActionBrowserESPopUp : public TESPopUpMDEFMCntrl {
  ORB_FW_DECLARE_CLASS(TActionBrowserESPopUp)
 public:
  void PaintContent(const tb::Rect& extent) override;
  void DrawFace(const std::string&, const tb::Rect&, bool) override {}
  // The menu opens at the control's top edge, to its right.
  tb::Point PopUpLocation(std::int16_t menuHeight, std::int16_t menuWidth) override;
  std::int16_t pictureId = 6000;
};

class TUpdateCheckBoxComm : public fw::TCommand {
 public:
  TUpdateCheckBoxComm() = default;
  ~TUpdateCheckBoxComm() override;
  void PerformAction() override;
  fw::TControl* checkBox = nullptr;
  std::uint8_t state = 0;
};

// Makes and posts one for the check box (after the current event).
void PostCheckBoxUpdate(fw::TControl* checkBox, bool state);
// Drops the posted updates whose check box lies in the window.
void DropCheckBoxCommandsOf(fw::TWindow* window);

// Pop-up menu controls, built on the menu control.
//
// TESPopUp is a menu object that shows the items of a platform menu ('MENU'
// or 'CMNU') as cells the program draws, opening below its menu rectangle
// or, for a negative menu id, above it. TPopUpMenuCObj opens with its
// current cell over the control. TESPopUpMenuControl hosts a TESPopUp and
// draws its face (the current item's text and an arrow); the command of
// one of its items is the command that stands for an unbound item,
// -(menu id x 256 + item), for menus above 127 or items above 255: the
// owners of such pop-ups (fonts, layers, sizes) read the control's current
// item, never the command.
//
// TESPopUpMDEFMCntrl pops its platform menu up through the platform's own
// pop-up tracking: the mouse sends event 32 and then the control's own
// event number on release; space and the up and down arrows pop it up and
// send event 11. TESFreePopup pops up at a screen point (context menus);
// TStyleMDEFMCntrl checks text styles, TFontSizeMDEFMCntrl picks a font size
// (its last item asks for another size in dialog 1037); TTextHandESPUpMCntrl
// shows a fixed text; TPictPopUpMenuControl shows the current cell's
// picture and TDimmHeadsMenuControl lets the menu object draw it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/menus/menu_types.h"
#include "platform/resources/res_types.h"
#include "ui/menus/menu_control.h"
#include "ui/menus/menu_object.h"

// The four attribute bytes of a menu item and whether it is disabled;
// false for an item the menu does not have.
struct MenuItemAttributes {
  std::int16_t icon = 0;
  std::int16_t key = 0;
  std::int16_t mark = 0;
  std::uint8_t style = 0;
  bool disabled = false;
};
bool ReadMenuItemAttributes(tb::MenuHandle menu, std::int16_t item, MenuItemAttributes& out);

class TESPopUp : public TMenuCObj {
  ORB_FW_DECLARE_CLASS(TESPopUp)
 public:
  virtual void InitFromMenu(std::int16_t signedId, fw::TView* owner);

  void LayoutCells() override;
  void DrawMenu() override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
  std::int32_t CommandForCell(std::int16_t index) override;
  void GetCellSize(std::int16_t& height, std::int16_t& width) override;
  void DrawCells(const tb::Rect& area, tb::Point origin) override;
  std::int16_t CellMark(std::int16_t index) const override;
  void DrawDisabledCell(const tb::Rect&) override {}
  TMenuCObj* NewSubMenu(std::int16_t menuId, const tb::Rect& rect) override;
  std::int16_t CellCount() const override;

  std::int16_t MenuId() const { return menuId_; }
  tb::MenuHandle Menu() const { return menu_; }
  std::int16_t Direction() const { return direction_; }
  tb::ResType MenuKind() const { return kind_; }
  bool markCurrent = true;
  // A command the tracking set; it wins over the chosen cell's.
  std::int32_t pendingCommand = 0;

 private:
  std::int16_t menuId_ = 0;
  tb::MenuHandle menu_{};
  std::int16_t direction_ = 0;
  tb::ResType kind_ = 0;
};

class TPopUpMenuCObj : public TMenuCObj {
  ORB_FW_DECLARE_CLASS(TPopUpMenuCObj)
 public:
  tb::Rect GetMenuRect() const override;
};

class TESPopUpMenuControl : public TpelMenuControl {
  ORB_FW_DECLARE_CLASS(TESPopUpMenuControl)
 public:
  virtual tb::MenuHandle MenuHandle() const;
  virtual std::string ItemText(std::int16_t item) const;
  virtual void InsertItem(const std::string& text, std::int16_t after);
  virtual void DeleteItem(std::int16_t item);
  virtual void SetItemText(std::int16_t item, const std::string& text);
  virtual void DeleteAllItems();
  virtual void DrawFace(const std::string& text, const tb::Rect& box, bool dimmed);

  void DoPostCreate() override;
  void PaintContent(const tb::Rect& extent) override;
  bool DoSetCursor(const fw::VPoint& where) override;
  void SetCurrentItem(std::int16_t item, bool redraw) override;
  std::int16_t CurrentCell() const override;
  TMenuCObj* NewMenuObject(std::int16_t templateId) override;
  std::int16_t CellCount() const override;
  std::int32_t CommandForCell(std::int16_t item) override;
  // The item of this control's menu that `command` stands for; 0 when the
  // command is not one of them.

  // The template's menu id (negative opens upward).
  std::int16_t SignedMenuId() const { return menuId_; }
  void SetSignedMenuId(std::int16_t id) { menuId_ = id; }
  std::string fontName = "Tahoma";
  std::int16_t fontSize = 10;

 protected:
  // The background box of the pop-up's face.
  void DrawBackgroundBox(const tb::Rect& box);
  std::int16_t menuId_ = 0;
  std::int16_t shownState_ = 0;
};

class TESPopUpMDEFMCntrl : public TESPopUpMenuControl {
  ORB_FW_DECLARE_CLASS(TESPopUpMDEFMCntrl)
 public:
  std::int16_t MenuId() const {
    return static_cast<std::int16_t>(menuId_ < 0 ? -menuId_ : menuId_);
  }
  std::int16_t PopUpDirection() const { return menuId_ < 0 ? -1 : 1; }
  virtual tb::Point PopUpLocation(std::int16_t menuHeight, std::int16_t menuWidth);
  virtual void InstallMenuDefinition(tb::MenuHandle menu, tb::Handle definition);
  virtual void PopUpMenu();
  virtual bool AcceptChoice(std::int32_t choice);

  void RespondToKeyDown(const tb::EventRecord& event) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  void SetCurrentItem(std::int16_t item, bool redraw) override;
  std::int16_t CurrentCell() const override { return currentItem_; }
  TMenuCObj* NewMenuObject(std::int16_t) override { return nullptr; }
  void RunMenu() override;
  tb::MenuHandle MenuHandle() const override;
  std::int16_t CellCount() const override;

  tb::Handle menuDefinition{};

 protected:
  std::int16_t currentItem_ = 1;
  bool menuShown_ = false;
};

class TESFreePopup : public TESPopUpMDEFMCntrl {
  ORB_FW_DECLARE_CLASS(TESFreePopup)
 public:
  TESFreePopup() = default;
  TESFreePopup(std::int16_t menuId, tb::Point screenPoint);
  void PaintContent(const tb::Rect&) override {}
  tb::Point PopUpLocation(std::int16_t, std::int16_t) override { return location_; }

 private:
  tb::Point location_{0, 0};
};

class TTextHandESPUpMCntrl : public TESPopUpMDEFMCntrl {
  ORB_FW_DECLARE_CLASS(TTextHandESPUpMCntrl)
 public:
  void PaintContent(const tb::Rect& extent) override;
};

class TStyleMDEFMCntrl : public TESPopUpMDEFMCntrl {
  ORB_FW_DECLARE_CLASS(TStyleMDEFMCntrl)
 public:
  void DoPostCreate() override;
  bool AcceptChoice(std::int32_t choice) override;
  std::int16_t lastChosen = 0;
};

class TFontSizeMDEFMCntrl : public TESPopUpMDEFMCntrl {
  ORB_FW_DECLARE_CLASS(TFontSizeMDEFMCntrl)
 public:
  bool AcceptChoice(std::int32_t choice) override;
  void PaintContent(const tb::Rect& extent) override;
  std::int16_t size = 12;
  bool otherSize = true;
  // Counts the sizes chosen in the menu (a refused choice or a dismissed
  // menu counts nothing), so that the owner can tell a choice from a
  // press that chose nothing.
  std::uint32_t choices = 0;
};

class TPictPopUpMenuControl : public TpelMenuControl {
  ORB_FW_DECLARE_CLASS(TPictPopUpMenuControl)
 public:
  void PaintContent(const tb::Rect& extent) override;

 protected:
  // The arrow's place and the content box left of it.
  void FaceGeometry(const tb::Rect& extent, tb::Rect& arrow, tb::Rect& content) const;
  void DrawArrow(const tb::Rect& arrow) const;
  virtual void DrawContent(const tb::Rect& content);
};

// A chooser of one cell of its menu object, such as a line head: the
// current cell is the control's value (0: none chosen), a press pops the
// grid up at once, and a choice becomes the current cell and sends event 11
// without running a command.
class TDimmHeadsMenuControl : public TPictPopUpMenuControl {
  ORB_FW_DECLARE_CLASS(TDimmHeadsMenuControl)
 public:
  void DoPostCreate() override;
  std::int32_t GetValue() const override;
  // Values outside 0 to the cell count are ignored.
  void SetValue(std::int32_t value, bool redraw) override;
  void OnMouseDownInside(const fw::VPoint& where, const tb::EventRecord& event,
                         std::int16_t clickCount) override;

 protected:
  void DrawContent(const tb::Rect& content) override;
};

void SetPopupItemEnabled(TESPopUpMenuControl& control, std::int16_t item, bool enabled);
// The last chosen item of a style pop-up, the size of a font-size pop-up.
std::int16_t PopupCurrentItem(const TESPopUpMDEFMCntrl& control);
void SetFontSizePopupValue(TFontSizeMDEFMCntrl& control, std::int16_t size);
void SetStylePopupStyle(TStyleMDEFMCntrl& control, tb::Style style);
void GetStylePopupStyle(const TStyleMDEFMCntrl& control, tb::Style& style);
void StylePopupItemStyle(const TStyleMDEFMCntrl& control, tb::Style& style);
void SetStyleMenuChecks(tb::MenuHandle menu, tb::Style style);
void StyleFromMenuChecks(tb::MenuHandle menu, tb::Style& style);
void RegisterPopupControlCreators();

// Tool palettes: a TPallete is a row of buttons in the palette view of a
// floating window, each button a group of related tools (a menu object).
// A button shows the group's current tool; holding it pops the group up,
// and the tool chosen there becomes the group's current tool and its
// command runs. SelectCommand shows a tool chosen elsewhere (menu,
// shortcut, tool switch) in its group and presses its button.
//
// Buttons are laid out from the button template (picture 29505, scaled by
// the screen scale): AddToolGroup places the next button to the right,
// NewRow starts a row below, AddGap moves the next button 3 pixels down. A
// palette holds at most 20 groups; the builder stays within it.
//
// The palette unit also keeps, for the run, the palette command list
// (command and picture of every palette tool, in the order the groups were
// added) and the menu ids of 'MBAR' 500 (the palette menus).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/framework/object.h"
#include "platform/quickdraw/qd_types.h"

namespace fw {
class TView;
}
class TMenuCObj;

// One palette tool: its command and its picture.
struct PaletteCommandEntry {
  std::int16_t command = 0;
  std::int16_t picture = 0;
  bool operator==(const PaletteCommandEntry&) const = default;
};

inline constexpr int kMaxPaletteGroups = 20;
inline constexpr std::int16_t kPaletteButtonPicture = 29505;
inline constexpr std::int16_t kPaletteMenuBar = 500;

class TPallete : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TPallete)
 public:
  TPallete() = default;
  TPallete(const TPallete& other);
  ~TPallete() override;

  virtual void Init();
  virtual void MarkGroupsForCommand(std::int16_t command);
  virtual void AddToolGroup(std::int16_t count, std::int16_t columns, std::int16_t firstPicture,
                            std::int16_t firstCommand, bool addToCommandList);
  virtual void AddMenuObjectGroup(TMenuCObj* menu, std::int16_t count, std::int16_t columns,
                                  std::int16_t firstItem, std::int16_t firstCommand);
  virtual void AddExistingMenuObject(TMenuCObj* menu);
  virtual void DrawButtons(const tb::Rect& area);
  virtual void MouseDown(tb::Point point);
  virtual void MouseHeld(tb::Point point);
  virtual void MouseMoved(tb::Point point);
  virtual std::int16_t FindGroupAt(tb::Point point, bool answerCommand) const;
  virtual std::int16_t MouseUp();
  virtual void SelectCommand(std::int16_t command, bool pressed);
  virtual bool IsCommandPressed(std::int16_t command) const;
  virtual std::int16_t PictureForCommand(std::int16_t command) const;
  virtual void NewRow();
  virtual void AddGap();
  virtual void ReleaseGroups();
  virtual void Hook() {}
  virtual bool OffersOptions(std::int16_t command) const;
  // Whether the command can be chosen now; an unavailable tool's button is
  // drawn dimmed. The base offers every command.
  virtual bool IsCommandAvailable(std::int16_t /*command*/) const { return true; }
  virtual void FitWindow();
  virtual void RedrawPressed();
  virtual void LoadButtonTemplate();
  virtual void PopUpGroupAt(tb::Point point);
  virtual std::int16_t GroupIndexAt(tb::Point point) const;

  std::int16_t pressedGroup = -1;
  std::int16_t lastGroup = -1;
  std::array<TMenuCObj*, kMaxPaletteGroups> groups{};
  std::array<tb::Rect, kMaxPaletteGroups> buttons{};
  std::array<bool, kMaxPaletteGroups> pressed{};
  bool poppedUp = false;
  fw::TView* paletteView = nullptr;
  std::int16_t paletteNumber = 128;
  tb::Point nextPosition{0, 0};
  tb::Rect buttonTemplate{};

 private:
  // Draws group i's button (pressed or not) with its marks, focused on the
  // palette view.
  void DrawButton(int i, bool isPressed);
  // The command range of group i holds the command.
  bool GroupHolds(int i, std::int16_t command) const;
  std::int16_t GroupCommand(int i) const;
};

// The palette of the current drawing mode (the one the palette view shows).
extern TPallete* gCurrentPallete;

// The palettes of the three drawing modes (1 drafting, 2 building, 3 3D
// display), kept for the run by whoever made them (the palette view); null
// when none was made. Other modes answer a null slot.
TPallete*& PalleteOfMode(std::int16_t mode);
// Makes the palette of the mode current, shows it in its palette view and
// selects the selection tool (command 2000) in it. Nothing when the mode
// has no palette.
void ShowPalleteOfMode(std::int16_t mode);

// Registers the creators of the menu control, the picture controls and the
// menu objects a template may name; creates the palette command list and
// loads 'MBAR' 500.
void InitPaletteUnit();
// Appends count entries (first command + k, first picture + k) when the
// list exists.
void AddPaletteCommandEntries(std::int16_t count, std::int16_t firstPicture,
                              std::int16_t firstCommand);
const std::vector<PaletteCommandEntry>* PaletteCommandList();
// The menu ids of 'MBAR' 500; empty when it is missing.
const std::vector<std::int16_t>& PaletteMenuIds();
// Frees what InitPaletteUnit made (tests).
void ResetPaletteUnit();

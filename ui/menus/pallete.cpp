/*
 * Runs a palette of buttons in which each button stands for one menu object and shows that
 * object's current cell. The arrays groups, buttons and pressed share one index running from 0 to
 * lastGroup, and nextPosition is the spot where the next button goes. The button template and the
 * view must be set before groups are added, because adding copies both. A press then goes through
 * MouseDown, MouseHeld and MouseUp, which share pressedGroup and poppedUp. Around this sit the
 * table of palettes by mode, the list of command and picture pairs, and the menu ids.
 */
#include "ui/menus/pallete.h"

#include <memory>

#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/memory/memory.h"
#include "platform/menus/menu_resources.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "ui/look/pictures.h"
#include "ui/look_colors.h"
#include "ui/menus/menu_control.h"
#include "ui/menus/menu_object.h"

ORB_FW_DEFINE_CLASS(TPallete, TObject)

TPallete* gCurrentPallete = nullptr;

// Answers a reference so that callers can fill or clear the slot. A mode outside 1 to 3 gets a
// spare slot that is nulled on each such call, so nothing stored there is found again.
TPallete*& PalleteOfMode(std::int16_t mode) {
  static std::array<TPallete*, 4> palettes{};
  static TPallete* none = nullptr;
  if (mode < 1 || mode > 3) {
    none = nullptr;
    return none;
  }
  return palettes[static_cast<std::size_t>(mode)];
}

// The redraw happens only when the palette changes, but command 2000 is selected every time. A
// palette with no group holding 2000 keeps its cells and pressed states.
void ShowPalleteOfMode(std::int16_t mode) {
  TPallete* palette = PalleteOfMode(mode);
  if (!palette) return;
  if (gCurrentPallete != palette) {
    gCurrentPallete = palette;
    if (palette->paletteView) palette->paletteView->ForceRedraw();
  }
  palette->SelectCommand(2000, true);
}

namespace {

std::int16_t S16(long v) { return static_cast<std::int16_t>(v); }

// The pointer is null before InitPaletteUnit and after ResetPaletteUnit, and that null is what the
// functions below test or hand out.
std::unique_ptr<std::vector<PaletteCommandEntry>>& CommandList() {
  static std::unique_ptr<std::vector<PaletteCommandEntry>> list;
  return list;
}

std::vector<std::int16_t>& MenuIds() {
  static std::vector<std::int16_t> ids;
  return ids;
}

template <class T>
fw::TObject* Create() {
  return new T;
}

}  // namespace

void InitPaletteUnit() {
  fw::SetClassCreator("TpelMenuControl", &Create<TpelMenuControl>);
  fw::SetClassCreator("TMenuCommPicture", &Create<TMenuCommPicture>);
  fw::SetClassCreator("TActionPicture", &Create<TActionPicture>);
  fw::SetClassCreator("TTextListMenuCObj", &Create<TTextListMenuCObj>);
  fw::SetClassCreator("TPalleteMenuCObj", &Create<TPalleteMenuCObj>);
  CommandList() = std::make_unique<std::vector<PaletteCommandEntry>>();
  CommandList()->reserve(40);
  MenuIds().clear();
  if (tb::Handle bar = tb::GetResource(tb::kMenuBarResType, kPaletteMenuBar)) {
    const std::size_t size = tb::GetHandleSize(bar);
    const auto* p = reinterpret_cast<const std::uint8_t*>(tb::Deref(bar));
    if (size >= 2) {
      // The resource is read as high-byte-first words, a count and then the ids: bytes 0, 2, 0,
      // 128, 1, 4 give a count of 2 and ids 128 and 260. The loop also stops at the handle's size,
      // so a count that is too large reads no further than the last whole word.
      const int count = p[0] << 8 | p[1];
      for (int i = 0; i < count && 2 + 2 * i + 1 < static_cast<int>(size); ++i)
        MenuIds().push_back(S16(p[2 + 2 * i] << 8 | p[3 + 2 * i]));
    }
    tb::ReleaseResource(bar);
  }
}

// Destroys the list, so a pointer obtained earlier from PaletteCommandList must not be used after
// this.
void ResetPaletteUnit() {
  CommandList().reset();
  MenuIds().clear();
}

// Commands and pictures advance together: count 3, picture 500 and command 2000 add the pairs
// 2000/500, 2001/501 and 2002/502.
void AddPaletteCommandEntries(std::int16_t count, std::int16_t firstPicture,
                              std::int16_t firstCommand) {
  if (!CommandList()) return;
  for (std::int16_t k = 0; k < count; ++k)
    CommandList()->push_back({S16(firstCommand + k), S16(firstPicture + k)});
}

const std::vector<PaletteCommandEntry>* PaletteCommandList() { return CommandList().get(); }
const std::vector<std::int16_t>& PaletteMenuIds() { return MenuIds(); }

// ---- TPallete --------------------------------------------------------------------

TPallete::TPallete(const TPallete& other)
    : fw::TObject(other),
      paletteNumber(other.paletteNumber),
      buttonTemplate(other.buttonTemplate) {}

// The global pointer and the mode slots are cleared here because ShowPalleteOfMode would otherwise
// call into a destroyed palette.
TPallete::~TPallete() {
  if (gCurrentPallete == this) gCurrentPallete = nullptr;
  for (std::int16_t mode = 1; mode <= 3; ++mode)
    if (PalleteOfMode(mode) == this) PalleteOfMode(mode) = nullptr;
  ReleaseGroups();
}

// A lastGroup of -1 means no groups, which makes every loop up to lastGroup run zero times.
void TPallete::Init() {
  lastGroup = -1;
  nextPosition = {0, 0};
  paletteNumber = 128;
}

// Answers 0 for a slot without a menu object.
std::int16_t TPallete::GroupCommand(int i) const {
  TMenuCObj* g = groups[static_cast<std::size_t>(i)];
  return g ? g->CommandForCell(g->CurrentCell()) : 0;
}

// Relies on a group's commands being consecutive: first command 2000 with 4 cells holds 2000 to
// 2003. A true answer also guarantees that the slot has a menu object, which callers rely on.
bool TPallete::GroupHolds(int i, std::int16_t command) const {
  TMenuCObj* g = groups[static_cast<std::size_t>(i)];
  if (!g) return false;
  const std::int16_t first = g->FirstCommand();
  return first > 0 && command >= first && command <= first + g->CellCount() - 1;
}

// Changes only the flags; the buttons look different after the next draw.
void TPallete::MarkGroupsForCommand(std::int16_t command) {
  for (int i = 0; i <= lastGroup; ++i)
    pressed[static_cast<std::size_t>(i)] = GroupCommand(i) == command;
}

// The palette owns the object it makes here, and ReleaseGroups frees it. The pop-up rectangle is
// the button moved right by its own width: a button from 48 to 72 gets one from 72 to 96, and the
// next button starts at 72.
void TPallete::AddToolGroup(std::int16_t count, std::int16_t columns, std::int16_t firstPicture,
                            std::int16_t firstCommand, bool addToCommandList) {
  ++lastGroup;
  const auto i = static_cast<std::size_t>(lastGroup);
  if (addToCommandList) AddPaletteCommandEntries(count, firstPicture, firstCommand);
  tb::Rect button = buttonTemplate;
  tb::OffsetRect(&button, nextPosition.h, nextPosition.v);
  buttons[i] = button;
  pressed[i] = false;
  auto* group = new TPalleteMenuCObj;
  group->ownerPalette = this;
  group->keptElsewhere = false;
  group->SetDisplayView(paletteView);
  groups[i] = group;
  const std::int16_t w = S16(button.right - button.left);
  tb::Rect popUp = button;
  tb::OffsetRect(&popUp, w, 0);
  group->Init(count, columns, firstPicture, firstCommand, popUp);
  nextPosition.h = S16(nextPosition.h + w);
}

// Takes ownership of the caller's object, since keptElsewhere is false, and sets up its cells. The
// pop-up rectangle and the next button both sit one pixel further right than in AddToolGroup.
void TPallete::AddMenuObjectGroup(TMenuCObj* menu, std::int16_t count, std::int16_t columns,
                                  std::int16_t firstItem, std::int16_t firstCommand) {
  if (!menu) return;
  ++lastGroup;
  const auto i = static_cast<std::size_t>(lastGroup);
  tb::Rect button = buttonTemplate;
  tb::OffsetRect(&button, nextPosition.h, nextPosition.v);
  buttons[i] = button;
  pressed[i] = false;
  menu->ownerPalette = this;
  menu->keptElsewhere = false;
  menu->SetDisplayView(paletteView);
  groups[i] = menu;
  const std::int16_t w = S16(button.right - button.left);
  tb::Rect popUp = button;
  tb::OffsetRect(&popUp, S16(w + 1), 0);
  menu->Init(count, columns, firstItem, firstCommand, popUp);
  nextPosition.h = S16(nextPosition.h + w + 1);
}

// The object stays the caller's: it is not initialised here, and ReleaseGroups drops it without
// freeing it. It must therefore outlive its use in this palette.
void TPallete::AddExistingMenuObject(TMenuCObj* menu) {
  if (!menu) return;
  ++lastGroup;
  const auto i = static_cast<std::size_t>(lastGroup);
  tb::Rect button = buttonTemplate;
  tb::OffsetRect(&button, nextPosition.h, nextPosition.v);
  buttons[i] = button;
  pressed[i] = false;
  menu->ownerPalette = this;
  menu->SetDisplayView(paletteView);
  menu->keptElsewhere = true;
  groups[i] = menu;
  nextPosition.h = S16(nextPosition.h + button.right - button.left);
}

// Does not focus the view itself, so callers must have done so. The availability test uses the
// group's current command, so the dimming can change with the chosen cell.
void TPallete::DrawButton(int i, bool isPressed) {
  TMenuCObj* g = groups[static_cast<std::size_t>(i)];
  if (!g) return;
  const tb::Rect& r = buttons[static_cast<std::size_t>(i)];
  const bool dimmed =
      (paletteView && paletteView->IsDimmed()) || !IsCommandAvailable(GroupCommand(i));
  g->DrawCell(-1, r, isPressed, dimmed);
  g->DrawPopUpMarks(r);
}

void TPallete::DrawButtons(const tb::Rect& area) {
  tb::PenNormal();
  for (int i = 0; i <= lastGroup; ++i) {
    tb::Rect common;
    if (tb::SectRect(&buttons[static_cast<std::size_t>(i)], &area, &common))
      DrawButton(i, pressed[static_cast<std::size_t>(i)]);
  }
}

void TPallete::MouseDown(tb::Point point) {
  pressedGroup = GroupIndexAt(point);
  poppedUp = false;
}

void TPallete::MouseHeld(tb::Point point) {
  if (poppedUp) return;
  PopUpGroupAt(point);
  // Set even when no menu was shown, so each press tries to pop up at most once until MouseDown
  // clears it.
  poppedUp = true;
}

void TPallete::MouseMoved(tb::Point point) {
  if (pressedGroup >= 0 && poppedUp) {
    TMenuCObj* g = groups[static_cast<std::size_t>(pressedGroup)];
    if (g && g->HitWhilePoppedUp(point)) {
      // The program's menu objects never answer yes: nothing to draw.
    }
  }
}

// Answers either the group's command or its number counted from 1, so that 0 can mean no button. A
// button whose answer is 0 does not end the search.
std::int16_t TPallete::FindGroupAt(tb::Point point, bool answerCommand) const {
  for (int i = 0; i <= lastGroup; ++i) {
    if (!tb::PtInRect(point, &buttons[static_cast<std::size_t>(i)])) continue;
    const std::int16_t answer = answerCommand ? GroupCommand(i) : S16(i + 1);
    if (answer) return answer;
  }
  return 0;
}

// Answers the command if the press reached MouseHeld or the group's object is marked initialised.
// Otherwise SelectCommand draws the button released and the answer is 0. Clearing pressedGroup
// makes a second call answer 0.
std::int16_t TPallete::MouseUp() {
  if (pressedGroup < 0) return 0;
  std::int16_t result = 0;
  {
    fw::FocusSaver saver;
    const bool focused = paletteView && paletteView->Focus();
    const int i = pressedGroup;
    const std::int16_t command = GroupCommand(i);
    if (command > 0) {
      pressed[static_cast<std::size_t>(i)] = true;
      if (focused) DrawButton(i, true);
      TMenuCObj* g = groups[static_cast<std::size_t>(i)];
      if (poppedUp || (g && g->initialised))
        result = command;
      else
        SelectCommand(command, false);
    }
  }
  pressedGroup = -1;
  return result;
}

// With isPressed true, each group holding the command moves to its cell; with false, only groups
// already showing it are touched. In a group starting at 2000, command 2002 selects cell 3. Other
// groups' pressed flags are left alone.
void TPallete::SelectCommand(std::int16_t command, bool isPressed) {
  fw::FocusSaver saver;
  const bool focused = paletteView && paletteView->Focus();
  for (int i = 0; i <= lastGroup; ++i) {
    if (!isPressed && GroupCommand(i) != command) continue;
    if (!GroupHolds(i, command)) continue;
    TMenuCObj* g = groups[static_cast<std::size_t>(i)];
    g->SetCurrentCell(S16(command - g->FirstCommand() + 1));
    pressed[static_cast<std::size_t>(i)] = isPressed;
    if (focused) DrawButton(i, isPressed);
  }
}

bool TPallete::IsCommandPressed(std::int16_t command) const {
  for (int i = 0; i <= lastGroup; ++i)
    if (pressed[static_cast<std::size_t>(i)] && GroupCommand(i) == command) return true;
  return false;
}

std::int16_t TPallete::PictureForCommand(std::int16_t command) const {
  for (int i = 0; i <= lastGroup; ++i) {
    if (!GroupHolds(i, command)) continue;
    TMenuCObj* g = groups[static_cast<std::size_t>(i)];
    return g->CellItem(S16(command - g->FirstCommand() + 1));
  }
  return 0;
}

// Rows are one template height apart, whatever the groups in them.
void TPallete::NewRow() {
  nextPosition.h = 0;
  nextPosition.v = S16(nextPosition.v + buttonTemplate.bottom - buttonTemplate.top);
}

void TPallete::AddGap() { nextPosition.v = S16(nextPosition.v + 3); }

// Resetting lastGroup makes a repeated call do nothing, so the destructor can follow an earlier
// release.
void TPallete::ReleaseGroups() {
  for (int i = 0; i <= lastGroup && i < kMaxPaletteGroups; ++i) {
    TMenuCObj*& g = groups[static_cast<std::size_t>(i)];
    if (g && !g->keptElsewhere) g->Free();
    g = nullptr;
  }
  lastGroup = -1;
}

bool TPallete::OffersOptions(std::int16_t) const { return true; }

void TPallete::FitWindow() {
  if (!paletteView || lastGroup < 0) return;
  fw::TWindow* window = paletteView->GetWindow();
  if (!window) return;
  // Only the button added last sets the size, so it has to be the one furthest down and right for
  // the window to hold them all.
  const tb::Rect& last = buttons[static_cast<std::size_t>(lastGroup)];
  window->Resize(fw::VPoint{last.bottom, last.right}, true);
}

void TPallete::RedrawPressed() {
  fw::FocusSaver saver;
  // Without focus the flags stay set, so they still match what is on the screen.
  if (!paletteView || !paletteView->Focus()) return;
  for (int i = 0; i <= lastGroup; ++i) {
    if (!pressed[static_cast<std::size_t>(i)]) continue;
    pressed[static_cast<std::size_t>(i)] = false;
    tb::EraseRect(&buttons[static_cast<std::size_t>(i)]);
    DrawButton(i, false);
  }
}

void TPallete::LoadButtonTemplate() {
  tb::PicHandle pic = tb::GetPicture(kPaletteButtonPicture);
  if (!pic) tb::Failure(tb::kResNotFound, 0);
  tb::Rect frame = tb::GetPictureFrame(pic);
  frame.bottom = S16(frame.bottom + 2);
  frame.right = S16(frame.right + 2);
  // The frame grows by 2 before scaling, and the result is then moved to 0, 0. At scale 2, a frame
  // from 10 to 30 becomes 10 to 32, then 20 to 64, and ends as 0 to 44.
  tb::Rect scaled{S16(static_cast<int>(frame.top * gScreenScale)),
                  S16(static_cast<int>(frame.left * gScreenScale)),
                  S16(static_cast<int>(frame.bottom * gScreenScale)),
                  S16(static_cast<int>(frame.right * gScreenScale))};
  tb::OffsetRect(&scaled, S16(-scaled.left), S16(-scaled.top));
  buttonTemplate = scaled;
}

void TPallete::PopUpGroupAt(tb::Point point) {
  fw::FocusSaver saver;
  const bool focused = paletteView && paletteView->Focus();
  pressedGroup = GroupIndexAt(point);
  if (pressedGroup < 0) return;
  TMenuCObj* g = groups[static_cast<std::size_t>(pressedGroup)];
  if (!g || g->CellCount() <= 1) return;
  if (focused) {
    RedrawPressed();
    // RedrawPressed works under a FocusSaver of its own, so the view is focused again before this
    // button is drawn.
    paletteView->Focus();
    DrawButton(pressedGroup, true);
  }
  // The answer is not needed here: PopUp makes a chosen cell the current one of its menu object,
  // and MouseUp reads the command from there. After Escape the earlier cell still stands.
  g->PopUp();
}

// Where buttons overlap, the one added last wins, unlike in FindGroupAt, which takes the first
// with an answer.
std::int16_t TPallete::GroupIndexAt(tb::Point point) const {
  std::int16_t found = -1;
  for (int i = 0; i <= lastGroup; ++i)
    if (tb::PtInRect(point, &buttons[static_cast<std::size_t>(i)])) found = S16(i);
  return found;
}

#include "ui/dialogs/popup_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture_helpers.h"
#include "core/text_in_box.h"
#include "core/view_helpers.h"
#include "platform/events/events.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/memory/memory.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/menus/menu_tracking.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_manager.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/draw_state.h"
#include "ui/hovered_frame.h"
#include "ui/look_colors.h"

ORB_FW_DEFINE_CLASS(TESPopUp, TMenuCObj)
ORB_FW_DEFINE_CLASS(TPopUpMenuCObj, TMenuCObj)
ORB_FW_DEFINE_CLASS(TESPopUpMenuControl, TpelMenuControl)
ORB_FW_DEFINE_CLASS(TESPopUpMDEFMCntrl, TESPopUpMenuControl)
ORB_FW_DEFINE_CLASS(TESFreePopup, TESPopUpMDEFMCntrl)
ORB_FW_DEFINE_CLASS(TTextHandESPUpMCntrl, TESPopUpMDEFMCntrl)
ORB_FW_DEFINE_CLASS(TStyleMDEFMCntrl, TESPopUpMDEFMCntrl)
ORB_FW_DEFINE_CLASS(TFontSizeMDEFMCntrl, TESPopUpMDEFMCntrl)
ORB_FW_DEFINE_CLASS(TPictPopUpMenuControl, TpelMenuControl)
ORB_FW_DEFINE_CLASS(TDimmHeadsMenuControl, TPictPopUpMenuControl)

namespace {

std::int16_t S16(long v) { return static_cast<std::int16_t>(v); }

constexpr std::int16_t kArrowPicture = 137;
constexpr std::int16_t kKeySymbolPicture = 7000;
constexpr std::int16_t kKeySymbolDimmedPicture = 7001;
constexpr std::int16_t kFontSizeDialog = 1037;
constexpr fw::IDType kFontSizeField = fw::MakeID("FoSi");
constexpr fw::IDType kOkItem = fw::MakeID("ok  ");

// The menu of the id, loaded into the menu list when it is not there.
tb::MenuHandle LoadMenu(std::int16_t id) {
  if (tb::MenuHandle m = tb::GetMenuHandle(id)) return m;
  tb::MenuHandle m = tb::GetMenu(id);
  if (m) tb::InsertMenu(m, tb::hierMenu);
  return m;
}

// The item's text with the menu's meta characters taken out.
std::string StrippedText(tb::MenuHandle menu, std::int16_t item) {
  tb::Str255 text;
  tb::GetMenuItemText(menu, item, &text);
  std::string s(text.View());
  std::string out;
  for (char c : s)
    if (c != '&') out += c;
  return out;
}

tb::PicHandle LoadArrow() {
  tb::PicHandle pic = tb::GetPicture(kArrowPicture);
  if (!pic) tb::Failure(tb::kResNotFound, 0);
  return pic;
}

void DrawPictureAt(tb::PicHandle pic, tb::Rect at, bool dimmed) {
  tb::DrawPicture(pic, &at);
  if (dimmed) {
    tb::PenPat(&tb::kGrayPat);
    tb::PenMode(tb::patBic);
    tb::PaintRect(&at);
    tb::PenNormal();
  }
}

tb::Rect PictureSize(tb::PicHandle pic) {
  tb::Rect f = tb::GetPictureFrame(pic);
  tb::OffsetRect(&f, S16(-f.left), S16(-f.top));
  return f;
}

// The arrow's rectangle in `box`: vertically centred, its right edge 4
// pixels left of the box's.
tb::Rect ArrowRect(tb::PicHandle arrow, const tb::Rect& box) {
  const tb::Rect size = PictureSize(arrow);
  tb::Rect r;
  r.right = S16(box.right - 4);
  r.left = S16(r.right - size.right);
  r.top = S16(box.top + (box.bottom - box.top - size.bottom) / 2);
  r.bottom = S16(r.top + size.bottom);
  return r;
}

void DrawBox(const tb::Rect& box, bool dimmed, bool highlighted, bool hovered, bool enabled) {
  DrawPictureInRect(0, box, dimmed, highlighted, true, false, true);
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(dimmed ? &gShadowColour : &black);
  tb::FrameRect(&box);
  tb::RGBForeColor(&black);
  tb::Rect in = box;
  tb::InsetRect(&in, 1, 1);
  if (highlighted)
    DrawBevelFrame(in, false);
  else if (hovered && enabled)
    DrawBevelFrame(in, true);
}

}  // namespace

// ---- Menu records ---------------------------------------------------------------

bool ReadMenuItemAttributes(tb::MenuHandle menu, std::int16_t item, MenuItemAttributes& out) {
  out = MenuItemAttributes{};
  if (!menu || item < 1) return false;
  const std::span<std::uint8_t> bytes = tb::Bytes(menu);
  std::size_t at = tb::kMenuHeaderSize;
  if (at >= bytes.size()) return false;
  at += 1 + bytes[at];  // the title
  for (std::int16_t i = 1; at < bytes.size() && bytes[at] != 0; ++i) {
    const std::size_t length = bytes[at];
    const std::size_t attributes = at + 1 + length;
    if (attributes + tb::kItemAttributeBytes > bytes.size()) return false;
    if (i == item) {
      out.icon = bytes[attributes];
      out.key = bytes[attributes + 1];
      out.mark = bytes[attributes + 2];
      out.style = bytes[attributes + 3];
      std::uint32_t enable = 0;
      std::memcpy(&enable, bytes.data() + 10, 4);
      out.disabled = item <= 31 && !(enable & (1u << item));
      return true;
    }
    at = attributes + tb::kItemAttributeBytes;
  }
  return false;
}

TMenuCObj* NewPlatformMenuSubMenu(std::int16_t menuId, const tb::Rect& rect, fw::TView* owner) {
  auto* menu = new TESPopUp;
  menu->InitFromMenu(menuId, owner);
  menu->SetMenuRect(rect);
  return menu;
}

// ---- TESPopUp -------------------------------------------------------------------

void TESPopUp::InitFromMenu(std::int16_t signedId, fw::TView* owner) {
  SetDisplayView(owner);
  tb::Rect rect{};
  if (owner) {
    const fw::VRect e = owner->GetExtent();
    rect = {S16(e.top), S16(e.left), S16(e.bottom), S16(e.right)};
  }
  direction_ = signedId < 0 ? -1 : 1;
  menuId_ = S16(std::abs(signedId));
  menu_ = LoadMenu(menuId_);
  std::int16_t count = 0;
  kind_ = 0;
  if (menu_) {
    count = tb::CountMenuItems(menu_);
    if (tb::Handle h = tb::GetResource(tb::kCommandMenuResType, menuId_)) {
      kind_ = tb::kCommandMenuResType;
      tb::ReleaseResource(h);
    } else if (tb::Handle m = tb::GetResource(tb::kMenuResType, menuId_)) {
      kind_ = tb::kMenuResType;
      tb::ReleaseResource(m);
    }
  }
  Init(count, 1, 0, 0, rect);
}

std::int16_t TESPopUp::CellCount() const { return menu_ ? tb::CountMenuItems(menu_) : 0; }

void TESPopUp::GetCellSize(std::int16_t& height, std::int16_t& width) {
  height = 14;
  if (!menu_) {
    width = 76;
    return;
  }
  SaveDrawState state;
  tb::TextFont(1);
  tb::TextFace(tb::normal);
  tb::TextSize(9);
  tb::TextMode(tb::srcOr);
  std::int16_t widest = 0;
  for (std::int16_t i = 1; i <= tb::CountMenuItems(menu_); ++i) {
    MenuItemAttributes a;
    ReadMenuItemAttributes(menu_, i, a);
    std::int16_t w = tb::StringWidth(tb::Str255(StrippedText(menu_, i)));
    if (a.key != 0) w = S16(w + 22);
    widest = std::max(widest, w);
  }
  width = S16(widest + 18);
}

void TESPopUp::LayoutCells() {
  chosenCell = 0;
  TMenuCObj::LayoutCells();
  if (cells_.empty()) return;
  const tb::Rect menuRect = GetMenuRect();
  const std::int16_t dh = S16(menuRect.left - bounds_.left);
  const std::int16_t dv =
      direction_ > 0 ? S16(menuRect.bottom - bounds_.top) : S16(menuRect.top - bounds_.bottom);
  for (MenuCell& c : cells_) tb::OffsetRect(&c.rect, dh, dv);
  tb::OffsetRect(&bounds_, dh, dv);
}

void TESPopUp::DrawMenu() {
  const std::int16_t current = currentCell_;
  cellCount_ = CellCount();
  LayoutCells();
  currentCell_ = current;
  TMenuCObj::DrawMenu();
}

void TESPopUp::DrawCells(const tb::Rect& area, tb::Point origin) {
  SaveDrawState state;
  tb::PenNormal();
  tb::TextMode(tb::srcOr);
  tb::Rect frame = bounds_;
  tb::OffsetRect(&frame, origin.h, origin.v);
  tb::FrameRect(&frame);
  TMenuCObj::DrawCells(area, origin);
}

void TESPopUp::DrawCell(std::int16_t signedItem, const tb::Rect& rect, bool, bool) {
  if (signedItem == 0 || !menu_) return;
  SaveDrawState state;
  const std::int16_t item = S16(std::abs(signedItem));
  tb::TextFont(1);
  tb::TextFace(tb::normal);
  tb::TextSize(9);
  tb::TextMode(tb::srcOr);
  MenuItemAttributes a;
  ReadMenuItemAttributes(menu_, item, a);
  tb::Str255 raw;
  tb::GetMenuItemText(menu_, item, &raw);
  if (raw.View() == "-") {
    tb::PenPat(&tb::kGrayPat);
    tb::MoveTo(rect.left, S16(rect.top + 8));
    tb::LineTo(S16(rect.right - 1), S16(rect.top + 8));
    tb::PenPat(&tb::kBlackPat);
    return;
  }
  tb::MoveTo(S16(rect.left + 12), S16(rect.bottom - 3));
  if (a.disabled) tb::TextMode(tb::grayishTextOr);
  if (signedItem < 0) return;
  tb::DrawString(tb::Str255(StrippedText(menu_, item)));
  if (a.key > 27) {
    if (tb::PicHandle key =
            tb::GetPicture(a.disabled ? kKeySymbolDimmedPicture : kKeySymbolPicture)) {
      const tb::Rect size = PictureSize(key);
      const tb::Rect at{S16(rect.bottom - 3 - size.bottom), S16(rect.right - 18),
                        S16(rect.bottom - 3), S16(rect.right - 18 + size.right)};
      tb::DrawPicture(key, &at);
    }
    tb::MoveTo(S16(rect.right - 8), S16(rect.bottom - 3));
    tb::DrawChar(static_cast<char>(a.key));
  }
  if (markCurrent && (item == currentCell_ || a.mark == tb::checkMark)) {
    const tb::RGBColor black{0, 0, 0};
    tb::RGBForeColor(&black);
    tb::PenSize(2, 2);
    const std::int16_t h = S16(rect.left + 3), v = S16(rect.bottom - 13);
    tb::MoveTo(S16(h + 1), S16(v + 4));
    tb::LineTo(S16(h + 3), S16(v + 7));
    tb::LineTo(S16(h + 7), S16(v + 1));
    tb::PenNormal();
  }
}

std::int16_t TESPopUp::CellMark(std::int16_t item) const {
  MenuItemAttributes a;
  if (!ReadMenuItemAttributes(menu_, item, a)) return 0;
  if (a.key == tb::hMenuCmd) return S16(a.mark + kSubMenuState);
  return a.disabled ? kCellDisabled : 0;
}

std::int32_t TESPopUp::CommandForCell(std::int16_t) {
  if (pendingCommand) {
    const std::int32_t command = pendingCommand;
    pendingCommand = 0;
    return command;
  }
  if (!chosenCell) return 0;
  if (kind_ == tb::kCommandMenuResType) return tb::LookupMenuItemCommand(menuId_, chosenCell);
  if (kind_ == tb::kMenuResType) return menuId_;
  return 0;
}

TMenuCObj* TESPopUp::NewSubMenu(std::int16_t menuId, const tb::Rect& rect) {
  auto* sub = new TESPopUp;
  sub->InitFromMenu(menuId, DisplayView());
  tb::Rect r = rect;
  tb::OffsetRect(&r, 0, S16(rect.top - rect.bottom));
  sub->SetMenuRect(r);
  return sub;
}

// ---- TPopUpMenuCObj -------------------------------------------------------------

tb::Rect TPopUpMenuCObj::GetMenuRect() const {
  tb::Rect r = TMenuCObj::GetMenuRect();
  if (cells_.empty() || currentCell_ < 1 || currentCell_ > static_cast<int>(cells_.size()))
    return r;
  const tb::Rect& first = cells_.front().rect;
  const tb::Rect& current = cells_[static_cast<std::size_t>(currentCell_ - 1)].rect;
  const std::int16_t h = cellSize_.v ? cellSize_.v : S16(first.bottom - first.top);
  tb::OffsetRect(&r, S16(-(current.left - first.left)), S16(-(current.top - first.top + h)));
  return r;
}

// ---- TESPopUpMenuControl ----------------------------------------------------------

void TESPopUpMenuControl::DoPostCreate() {
  menuId_ = S16(GetUserValue());
  SetUserValue(0);
  TpelMenuControl::DoPostCreate();
  fontName = "Tahoma";
  fontSize = S16(static_cast<int>(gScreenScale * 10));
  ViewEnable(true, false);
}

TMenuCObj* TESPopUpMenuControl::NewMenuObject(std::int16_t) {
  auto* menu = new TESPopUp;
  menu->InitFromMenu(menuId_, this);
  return menu;
}

tb::MenuHandle TESPopUpMenuControl::MenuHandle() const {
  auto* popUp = dynamic_cast<TESPopUp*>(MenuObject());
  return popUp ? popUp->Menu() : tb::MenuHandle{};
}

std::int16_t TESPopUpMenuControl::CellCount() const {
  tb::MenuHandle m = MenuHandle();
  return m ? tb::CountMenuItems(m) : 0;
}

std::int16_t TESPopUpMenuControl::CurrentCell() const {
  return MenuObject() ? MenuObject()->CurrentCell() : 0;
}

std::string TESPopUpMenuControl::ItemText(std::int16_t item) const {
  tb::MenuHandle m = MenuHandle();
  if (!m || item < 1 || item > tb::CountMenuItems(m)) return {};
  return StrippedText(m, item);
}

void TESPopUpMenuControl::InsertItem(const std::string& text, std::int16_t after) {
  tb::MenuHandle m = MenuHandle();
  if (!m || text.empty()) return;
  const std::int16_t count = tb::CountMenuItems(m);
  const std::int16_t position = after > count ? S16(count + 1) : S16(after + 1);
  tb::InsertMenuItem(m, "temp", S16(position - 1));
  tb::SetMenuItemText(m, position, text);
  tb::CalcMenuSize(m);
}

void TESPopUpMenuControl::DeleteItem(std::int16_t item) {
  tb::MenuHandle m = MenuHandle();
  if (!m || item < 1 || item > tb::CountMenuItems(m)) return;
  tb::DeleteMenuItem(m, item);
}

void TESPopUpMenuControl::SetItemText(std::int16_t item, const std::string& text) {
  tb::MenuHandle m = MenuHandle();
  if (!m || item < 1 || item > tb::CountMenuItems(m)) return;
  tb::SetMenuItemText(m, item, text);
  if (item == CurrentCell()) ForceRedraw();
}

void TESPopUpMenuControl::DeleteAllItems() {
  tb::MenuHandle m = MenuHandle();
  if (!m) return;
  for (std::int16_t i = tb::CountMenuItems(m); i >= 1; --i) tb::DeleteMenuItem(m, i);
}

void TESPopUpMenuControl::SetCurrentItem(std::int16_t item, bool redraw) {
  TMenuCObj* menu = MenuObject();
  if (!menu || item < 0 || item > CellCount()) return;
  const std::int16_t before = menu->CurrentCell();
  menu->SetCurrentCell(item);
  const std::int16_t state = menu->CellMark(item);
  const bool changed = before != item || state != shownState_;
  shownState_ = state;
  if (redraw && changed) ForceRedraw();
}

std::int32_t TESPopUpMenuControl::CommandForCell(std::int16_t item) {
  const std::int16_t id = S16(std::abs(menuId_));
  if (id > 127 || item > 255) return tb::UnboundItemCommand(id, item);
  return tb::LookupMenuItemCommand(id, item);
}

void TESPopUpMenuControl::DrawBackgroundBox(const tb::Rect& box) {
  bool hovered = false, enabled = false;
  IsHoveredView(*this, hovered, enabled);
  DrawBox(box, IsDimmed(), IsHilited(), hovered, enabled);
}

void TESPopUpMenuControl::PaintContent(const tb::Rect& extent) {
  SaveDrawState state;
  DrawBackgroundBox(extent);
  const std::int16_t current = CurrentCell();
  if (current > 0 && current <= CellCount()) DrawFace(ItemText(current), extent, IsDimmed());
}

void TESPopUpMenuControl::DrawFace(const std::string& text, const tb::Rect& box, bool dimmed) {
  tb::PicHandle arrow = LoadArrow();
  tb::Rect arrowRect = ArrowRect(arrow, box);
  const std::int16_t scale = S16(static_cast<int>(gScreenScale));
  const tb::Rect insets{scale, 5, S16(-scale), S16(box.right - arrowRect.left)};
  DrawTextInBox(tb::Str255(text), box, insets, true, dimmed, IsHilited());
  if (IsHilited()) tb::OffsetRect(&arrowRect, 1, 1);
  DrawPictureAt(arrow, arrowRect, dimmed);
}

bool TESPopUpMenuControl::DoSetCursor(const fw::VPoint& where) {
  const bool handled = TpelMenuControl::DoSetCursor(where);
  const std::int16_t current = CurrentCell();
  const std::int32_t command = current > 0 ? CommandForCell(current) : 0;
  const auto& s = GetMenuObjectServices();
  std::string hint;
  if (command && s.hintText && s.hintText(command, hint) && s.showStatus) s.showStatus(hint);
  return handled;
}

// ---- TESPopUpMDEFMCntrl -----------------------------------------------------------

tb::MenuHandle TESPopUpMDEFMCntrl::MenuHandle() const { return LoadMenu(MenuId()); }

std::int16_t TESPopUpMDEFMCntrl::CellCount() const {
  tb::MenuHandle m = MenuHandle();
  return m ? tb::CountMenuItems(m) : 0;
}

tb::Point TESPopUpMDEFMCntrl::PopUpLocation(std::int16_t, std::int16_t) {
  tb::Rect global;
  GetViewGlobalFrame(*this, global);
  return tb::Point{PopUpDirection() > 0 ? global.bottom : global.top, global.left};
}

void TESPopUpMDEFMCntrl::InstallMenuDefinition(tb::MenuHandle menu, tb::Handle definition) {
  if (!menu) return;
  tb::SetMenuDefinition(menu, definition);
  tb::CalcMenuSize(menu);
  for (std::int16_t i = 1; i <= tb::CountMenuItems(menu); ++i) {
    if (tb::GetItemCmd(menu, i) != tb::hMenuCmd) continue;
    tb::MenuHandle sub = tb::GetMenuHandle(tb::GetItemMark(menu, i));
    if (sub && sub != menu) InstallMenuDefinition(sub, definition);
  }
}

void TESPopUpMDEFMCntrl::PopUpMenu() {
  tb::MenuHandle menu = MenuHandle();
  if (!menu) return;
  const tb::Handle own = tb::GetMenuDefinition(menu);
  InstallMenuDefinition(menu, menuDefinition);
  const tb::Point at = PopUpLocation(tb::GetMenuHeight(menu), tb::GetMenuWidth(menu));
  // The items get their menu letters while the menu is up, so that a letter
  // key chooses its item; the texts are put back afterwards, as the menu's
  // other readers (and the names inserted into it) expect them.
  std::vector<std::string> texts(static_cast<std::size_t>(tb::CountMenuItems(menu)));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    tb::Str255 text;
    tb::GetMenuItemText(menu, S16(i + 1), &text);
    texts[i] = std::string(text.View());
  }
  AssignMenuLetters(menu);
  // The platform opens a menu with a negative id upward from the point.
  const std::int16_t id = MenuId();
  if (PopUpDirection() < 0) tb::SetMenuID(menu, S16(-id));
  std::int32_t result = tb::PopUpMenuSelect(menu, at.v, at.h, currentItem_);
  if (PopUpDirection() < 0) tb::SetMenuID(menu, id);
  for (std::size_t i = 0; i < texts.size() && i < std::size_t(tb::CountMenuItems(menu)); ++i)
    tb::SetMenuItemText(menu, S16(i + 1), texts[i]);
  tb::EventRecord pending;
  if (tb::EventAvail(tb::mDownMask | tb::mUpMask, &pending))
    tb::GetNextEvent(tb::mDownMask | tb::mUpMask, &pending);
  if (result && fw::GetApplication()) fw::GetApplication()->InvalidateMenus();
  InstallMenuDefinition(menu, own);
  std::int16_t chosenMenu = S16(result >> 16);
  if (chosenMenu < 0) chosenMenu = S16(-chosenMenu);
  const std::int16_t item = S16(result & 0xFFFF);
  if (chosenMenu == 0) return;
  const std::int32_t command = chosenMenu <= 127 ? tb::LookupMenuItemCommand(chosenMenu, item) : 0;
  if (!AcceptChoice(static_cast<std::int32_t>(chosenMenu) << 16 | item)) return;
  if (chosenMenu == id) SetCurrentItem(item, true);
  if (command > 0 && runsCommands) RunCommand(command);
}

bool TESPopUpMDEFMCntrl::AcceptChoice(std::int32_t) { return true; }

bool TESPopUpMDEFMCntrl::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  if (IsDimmed() || !IsViewEnabled()) return false;
  // Phase 0: the press.
  TrackPress(where);
  // Phase 1: the menu pops up and its tracking takes the release: a press
  // held goes on into the menu, and a click (released already or not) leaves
  // it open for the next click.
  menuShown_ = true;
  PopUpMenu();
  // Phase 2: the release.
  TrackRelease(where, true);
  DoEvent(fw::mPopupHit, &event);
  DoEvent(GetEventNumber() ? GetEventNumber() : DefaultEventNumber(), &event);
  ForceRedraw();
  return true;
}

void TESPopUpMDEFMCntrl::RespondToKeyDown(const tb::EventRecord& event) {
  const auto key = static_cast<std::uint8_t>(event.message & 0xFF);
  if (key == 32 || key == 31 || key == 30) {
    RememberHoveredView(*this);
    SetHilite(true, true);
    PopUpMenu();
    SetHilite(false, false);
    ForceRedraw();
    DoEvent(fw::mMenuControlHit, &event);
    return;
  }
  TESPopUpMenuControl::RespondToKeyDown(event);
}

void TESPopUpMDEFMCntrl::SetCurrentItem(std::int16_t item, bool redraw) {
  if (item < 0 || item > CellCount()) return;
  const bool changed = item != currentItem_;
  currentItem_ = item;
  if (redraw && changed) ForceRedraw();
}

void TESPopUpMDEFMCntrl::RunMenu() {
  if (!IsDimmed()) PopUpMenu();
}

// ---- TESFreePopup -----------------------------------------------------------------

TESFreePopup::TESFreePopup(std::int16_t menuId, tb::Point screenPoint) : location_(screenPoint) {
  SetUserValue(menuId);
  DoPostCreate();
}

// ---- TTextHandESPUpMCntrl ---------------------------------------------------------

void TTextHandESPUpMCntrl::PaintContent(const tb::Rect& extent) {
  SaveDrawState state;
  DrawBackgroundBox(extent);
  const auto text = static_cast<tb::Handle>(GetUserValue());
  if (text && tb::IsValidHandle(text) && tb::GetHandleSize(text) > 0) {
    const std::span<std::uint8_t> bytes = tb::Bytes(text);
    const std::size_t n = std::min<std::size_t>(bytes[0], bytes.size() - 1);
    DrawFace(std::string(reinterpret_cast<const char*>(bytes.data() + 1), n), extent, IsDimmed());
  }
}

// ---- Style pop-up -------------------------------------------------------------------

void TStyleMDEFMCntrl::DoPostCreate() {
  TESPopUpMDEFMCntrl::DoPostCreate();
  if (tb::MenuHandle m = MenuHandle())
    for (std::int16_t item : {8, 7, 6, 5})
      if (item <= tb::CountMenuItems(m)) tb::DeleteMenuItem(m, item);
}

bool TStyleMDEFMCntrl::AcceptChoice(std::int32_t choice) {
  const std::int16_t item = S16(choice & 0xFFFF);
  lastChosen = item;
  if (tb::MenuHandle m = MenuHandle()) {
    if (item < 2) {
      for (std::int16_t i = 1; i <= tb::CountMenuItems(m); ++i) tb::CheckItem(m, i, false);
    } else {
      tb::CheckItem(m, item, tb::GetItemMark(m, item) == 0);
    }
  }
  return true;
}

void SetStyleMenuChecks(tb::MenuHandle menu, tb::Style style) {
  if (!menu) return;
  const std::int16_t last = std::min<std::int16_t>(tb::CountMenuItems(menu), 8);
  const bool both = last >= 8 && (style & (1 << 5)) && (style & (1 << 6));
  for (std::int16_t i = 2; i <= last; ++i) {
    bool on = (style & (1 << (i - 2))) != 0;
    if (both && (i == 7 || i == 8)) on = false;
    tb::CheckItem(menu, i, on);
  }
  if (tb::CountMenuItems(menu) >= 1) tb::CheckItem(menu, 1, false);
}

void StyleFromMenuChecks(tb::MenuHandle menu, tb::Style& style) {
  style = 0;
  if (!menu) return;
  const std::int16_t last = std::min<std::int16_t>(tb::CountMenuItems(menu), 8);
  for (std::int16_t i = 2; i <= last; ++i)
    if (tb::GetItemMark(menu, i) != 0) style = static_cast<tb::Style>(style | (1 << (i - 2)));
}

void SetStylePopupStyle(TStyleMDEFMCntrl& control, tb::Style style) {
  SetStyleMenuChecks(control.MenuHandle(), style);
}

void GetStylePopupStyle(const TStyleMDEFMCntrl& control, tb::Style& style) {
  StyleFromMenuChecks(control.MenuHandle(), style);
}

void StylePopupItemStyle(const TStyleMDEFMCntrl& control, tb::Style& style) {
  style = control.lastChosen < 2 ? 0 : static_cast<tb::Style>(1 << (control.lastChosen - 2));
}

// ---- Font-size pop-up ---------------------------------------------------------------

bool TFontSizeMDEFMCntrl::AcceptChoice(std::int32_t choice) {
  const std::int16_t item = S16(choice & 0xFFFF);
  tb::MenuHandle m = MenuHandle();
  const std::int16_t count = m ? tb::CountMenuItems(m) : 0;
  if (item != count) {
    const long value = std::strtol(StrippedText(m, item).c_str(), nullptr, 10);
    if (value == 0) return false;
    size = S16(value);
    ++choices;
    return true;
  }
  if (!otherSize) return false;
  fw::DialogScope scope{fw::NewWindowFromTemplate(kFontSizeDialog), fw::GetCurrentTarget()};
  if (!scope.window) return false;
  auto* field = dynamic_cast<fw::TNumberText*>(scope.window->FindSubviewById(kFontSizeField));
  if (field) field->SetValue(size, true);
  if (RunModalDialogView(scope.window) != kOkItem) return false;
  if (field) size = S16(field->GetValue());
  ++choices;
  return true;
}

void TFontSizeMDEFMCntrl::PaintContent(const tb::Rect& extent) {
  SaveDrawState state;
  DrawBackgroundBox(extent);
  DrawFace(std::to_string(size), extent, IsDimmed());
}

void SetFontSizePopupValue(TFontSizeMDEFMCntrl& control, std::int16_t size) {
  std::int16_t value = size;
  if (size >= 1000)
    value = S16(size / 100 * 100);
  else if (size >= 100)
    value = S16(size / 10 * 10);
  if (value != control.size) {
    control.size = value;
    control.ForceRedraw();
  }
}

std::int16_t PopupCurrentItem(const TESPopUpMDEFMCntrl& control) {
  if (auto* style = dynamic_cast<const TStyleMDEFMCntrl*>(&control)) return style->lastChosen;
  if (auto* font = dynamic_cast<const TFontSizeMDEFMCntrl*>(&control)) return font->size;
  return control.CurrentCell();
}

void SetPopupItemEnabled(TESPopUpMenuControl& control, std::int16_t item, bool enabled) {
  tb::MenuHandle m = control.MenuHandle();
  if (!m) return;
  if (enabled)
    tb::EnableItem(m, item);
  else
    tb::DisableItem(m, item);
}

// ---- Picture pop-ups ---------------------------------------------------------------

void TPictPopUpMenuControl::FaceGeometry(const tb::Rect& extent, tb::Rect& arrow,
                                         tb::Rect& content) const {
  arrow = ArrowRect(LoadArrow(), extent);
  content = extent;
  SaveDrawState state;
  content.left = S16(content.left + tb::CharWidth(static_cast<char>(0xC3)) + 2);
  content.right = S16(arrow.left - 2);
}

void TPictPopUpMenuControl::DrawArrow(const tb::Rect& arrow) const {
  tb::Rect r = arrow;
  if (IsHilited()) tb::OffsetRect(&r, 1, 1);
  DrawPictureAt(LoadArrow(), r, IsDimmed());
}

void TPictPopUpMenuControl::DrawContent(const tb::Rect& content) {
  TMenuCObj* menu = MenuObject();
  tb::PicHandle pic = tb::GetPicture(menu->CellItem(menu->CurrentCell()));
  if (!pic) return;
  const tb::Rect size = PictureSize(pic);
  tb::Rect at{S16(content.top + (content.bottom - content.top - size.bottom) / 2),
              S16(content.left + (content.right - content.left - size.right) / 2), 0, 0};
  at.bottom = S16(at.top + size.bottom);
  at.right = S16(at.left + size.right);
  if (IsHilited()) tb::OffsetRect(&at, 1, 1);
  DrawPictureAt(pic, at, IsDimmed());
}

void TPictPopUpMenuControl::PaintContent(const tb::Rect& extent) {
  SaveDrawState state;
  tb::Rect arrow, content;
  FaceGeometry(extent, arrow, content);
  bool hovered = false, enabled = false;
  IsHoveredView(*this, hovered, enabled);
  DrawBox(extent, IsDimmed(), IsHilited(), hovered, enabled);
  if (showCurrentCell && MenuObject()) DrawContent(content);
  DrawArrow(arrow);
}

void TDimmHeadsMenuControl::DoPostCreate() {
  TPictPopUpMenuControl::DoPostCreate();
  runsCommands = false;
}

std::int32_t TDimmHeadsMenuControl::GetValue() const { return CurrentCell(); }

void TDimmHeadsMenuControl::SetValue(std::int32_t value, bool redraw) {
  if (!MenuObject() || value < 0 || value > CellCount()) return;
  SetCurrentItem(S16(value), redraw);
}

void TDimmHeadsMenuControl::OnMouseDownInside(const fw::VPoint&, const tb::EventRecord& event,
                                              std::int16_t) {
  modifiers_ = event.modifiers;
  if (IsDimmed() || !IsViewEnabled()) return;
  SetHilite(true, true);
  RunMenu();
  SetHilite(false, true);
}

void TDimmHeadsMenuControl::DrawContent(const tb::Rect& content) {
  tb::Rect r = content;
  if (IsHilited()) tb::OffsetRect(&r, 1, 1);
  MenuObject()->DrawCell(-1, r, false, IsDimmed());
}

// ---- Registration --------------------------------------------------------------------

namespace {
template <class T>
fw::TObject* Create() {
  return new T;
}
}  // namespace

void RegisterPopupControlCreators() {
  fw::SetClassCreator("TESPopUp", &Create<TESPopUp>);
  fw::SetClassCreator("TESPopUpMenuControl", &Create<TESPopUpMenuControl>);
  fw::SetClassCreator("TTextHandESPUpMCntrl", &Create<TTextHandESPUpMCntrl>);
  fw::SetClassCreator("TPopUpMenuCObj", &Create<TPopUpMenuCObj>);
  fw::SetClassCreator("TPictPopUpMenuControl", &Create<TPictPopUpMenuControl>);
  fw::SetClassCreator("TDimmHeadsMenuControl", &Create<TDimmHeadsMenuControl>);
  fw::SetClassCreator("TStyleMDEFMCntrl", &Create<TStyleMDEFMCntrl>);
  fw::SetClassCreator("TFontSizeMDEFMCntrl", &Create<TFontSizeMDEFMCntrl>);
}

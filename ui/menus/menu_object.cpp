#include "ui/menus/menu_object.h"

#include <algorithm>
#include <cstdlib>

#include "core/picture_helpers.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/framework/control.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "ui/draw_state.h"
#include "ui/hovered_frame.h"
#include "ui/look_colors.h"
#include "ui/menus/menu_control.h"
#include "ui/menus/pallete.h"

ORB_FW_DEFINE_CLASS(TMenuCObj, TObject)
ORB_FW_DEFINE_CLASS(TPalleteMenuCObj, TMenuCObj)
ORB_FW_DEFINE_CLASS(TTextListMenuCObj, TMenuCObj)
ORB_FW_DEFINE_CLASS(TTearOffClusterObj, TMenuCObj)

namespace {

MenuObjectServices& Services() {
  static MenuObjectServices services;
  return services;
}

constexpr tb::RGBColor kBlack{0, 0, 0};
constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr tb::RGBColor kRed{0xFFFF, 0, 0};
constexpr tb::RGBColor kMiddleGray{0xC000, 0xC000, 0xC000};
constexpr tb::RGBColor kLightGray{0xE3DD, 0xE3DD, 0xE3DD};
constexpr tb::RGBColor kDarkGray{0x4E20, 0x4E20, 0x4E20};

std::int16_t S16(long v) { return static_cast<std::int16_t>(v); }

tb::Rect Moved(tb::Rect r, std::int16_t dv, std::int16_t dh) {
  tb::OffsetRect(&r, dh, dv);
  return r;
}

void Fore(const tb::RGBColor& c) { tb::RGBForeColor(&c); }

void Line(int h0, int v0, int h1, int v1) {
  tb::MoveTo(S16(h0), S16(v0));
  tb::LineTo(S16(h1), S16(v1));
}

std::int16_t BigEndian16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(p[0] << 8 | p[1]);
}

// The small 9 by 9 mark: a check.
void DrawSmallMark(std::int16_t h, std::int16_t v) {
  tb::PenState pen;
  tb::GetPenState(&pen);
  tb::PenSize(2, 2);
  Line(h + 1, v + 4, h + 3, v + 7);
  Line(h + 3, v + 7, h + 7, v + 1);
  tb::SetPenState(&pen);
}


}  // namespace

void SetMenuObjectServices(MenuObjectServices services) { Services() = std::move(services); }
const MenuObjectServices& GetMenuObjectServices() { return Services(); }

// ---- Offscreen ----------------------------------------------------------------

void OwnedOffscreen::Make(const tb::Rect& bounds) {
  Reset();
  if (tb::NewGWorld(&world_, 32, &bounds, tb::kNoHandle, nullptr, 0) != 0 || !world_) {
    world_ = nullptr;
    tb::Failure(tb::kMemFullErr, 0);
  }
}

void OwnedOffscreen::Reset() {
  if (world_) tb::DisposeGWorld(world_);
  world_ = nullptr;
}

// ---- Pictures -------------------------------------------------------------------

void DrawBevelFrame(const tb::Rect& r, bool raised) {
  Fore(raised ? gLightColour : gShadowColour);
  Line(r.left, r.bottom - 1, r.left, r.top);
  Line(r.left, r.top, r.right - 1, r.top);
  Fore(raised ? gShadowColour : gLightColour);
  Line(r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
  Line(r.right - 1, r.bottom - 1, r.left + 1, r.bottom - 1);
  Fore(kBlack);
}

namespace {

// Whether the drawing now is for a device below 4 bits per pixel.
bool BlackAndWhite() { return CDrawPerDevice::CurrentDepth() < 4; }

// A picture cell on a device below 4 bits per pixel: white where the colour
// look fills the face, the picture in black and white (dimmed, thinned with
// the gray pattern), a black frame where the colour look has a bevel, and
// the inside inverted while pressed.
void DrawPictureCellBlackAndWhite(std::int16_t pictureId, const tb::Rect& rect, bool dimmed,
                                  bool pressed, bool bevel, bool fill) {
  SaveDrawState state;
  if (fill) tb::EraseRect(&rect);
  DrawPictureInRect(pictureId, rect, dimmed, false, true, false, false);
  MapToBlackAndWhite(rect);
  if (!bevel) return;
  Fore(kBlack);
  tb::FrameRect(&rect);
  if (pressed) {
    tb::Rect inside = rect;
    tb::InsetRect(&inside, 1, 1);
    tb::InvertRect(&inside);
  }
}

// The cell's picture in the look of the device drawn for.
void DrawCellPicture(std::int16_t pictureId, const tb::Rect& rect, bool dimmed, bool pressed,
                     bool bevel, bool fill) {
  if (BlackAndWhite())
    DrawPictureCellBlackAndWhite(pictureId, rect, dimmed, pressed, bevel, fill);
  else
    DrawPictureInRect(pictureId, rect, dimmed, pressed, true, bevel, fill);
}

}  // namespace

// ---- TMenuCObj --------------------------------------------------------------------

void TMenuCObj::Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
                     std::int16_t firstCommand, const tb::Rect& rect) {
  initialised = true;
  firstCommand_ = firstCommand;
  cellCount_ = count;
  cells_.assign(static_cast<std::size_t>(std::max<int>(count, 0)), MenuCell{});
  cellSize_ = {S16(rect.bottom - rect.top), S16(rect.right - rect.left)};
  bounds_ = rect;
  menuRect_ = rect;
  columns_ = columns;
  firstItem_ = firstItem;
  dismissed = 0;
  LayoutCells();
}

void TMenuCObj::LayoutCells() {
  const std::int16_t count = CellCount();
  cellCount_ = count;
  if (count <= 0) return;
  if (cells_.size() != static_cast<std::size_t>(count)) {
    cells_.resize(static_cast<std::size_t>(count));
    UpdateCellStates();
  }
  const tb::Rect menuRect = GetMenuRect();
  const bool oneRow = columns_ == 0;
  const int n = std::min<int>(oneRow ? count : std::abs(columns_), count);
  std::int16_t height = 0, width = 0;
  GetCellSize(height, width);
  tb::Rect first = menuRect;
  if (height != 0 && width != 0)
    first = {menuRect.top, menuRect.left, S16(menuRect.top + height), S16(menuRect.left + width)};
  const int w = first.right - first.left, h = first.bottom - first.top;
  const int rows = count / n + (count % n ? 1 : 0);
  int k = 0;
  tb::Rect last = first;
  auto place = [&](int across, int down) {
    last = Moved(first, S16(down * h), S16(across * w));
    if (k >= count) return;
    MenuCell& c = cells_[static_cast<std::size_t>(k)];
    c.rect = last;
    c.item = oneRow ? firstItem_ : S16(firstItem_ + k);
    ++k;
  };
  if (columns_ >= 0) {
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < n; ++j) place(j, i);
  } else {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < rows; ++j) place(i, j);
  }
  bounds_ = {first.top, first.left, last.bottom, last.right};
}

std::int16_t TMenuCObj::CellItem(std::int16_t index) const {
  if (index < 1 || index > static_cast<std::int16_t>(cells_.size())) return 0;
  return cells_[static_cast<std::size_t>(index - 1)].item;
}

std::int32_t TMenuCObj::CommandForCell(std::int16_t index) {
  return firstCommand_ > 0 ? index + firstCommand_ - 1 : 0;
}

void TMenuCObj::GetCellSize(std::int16_t& height, std::int16_t& width) {
  height = cellSize_.v;
  width = cellSize_.h;
}

tb::Point TMenuCObj::GetOrigin(bool withOffset) const {
  tb::Point p = origin_;
  if (withOffset) {
    p.v = S16(p.v + originOffset.v);
    p.h = S16(p.h + originOffset.h);
  }
  return p;
}

bool TMenuCObj::OwnerOffersOptions(std::int16_t command) const {
  return ownerPalette && ownerPalette->OffersOptions(command);
}

void TMenuCObj::UpdateCellStates() {
  std::int16_t marked = 0;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const std::int16_t s = CellMark(S16(i + 1));
    cells_[i].state = s;
    if (s < kSubMenuState && (s & kCellMarked)) marked = S16(i + 1);
  }
  if (marked) currentCell_ = marked;
}

std::int16_t TMenuCObj::CellMark(std::int16_t index) const {
  return index == currentCell_ ? kCellMarked : 0;
}

void TMenuCObj::DrawDisabledCell(const tb::Rect& rect) {
  tb::Rect r = rect;
  tb::InsetRect(&r, 1, 1);
  tb::PenPat(&tb::kGrayPat);
  tb::PenMode(tb::patBic);
  Fore(kBlack);
  tb::PaintRect(&r);
  tb::PenNormal();
}

void TMenuCObj::DrawSubMenuMark(const tb::Rect& rect) {
  tb::PicHandle pic = tb::GetPicture(158);
  if (!pic) return;
  const tb::Rect frame = tb::GetPictureFrame(pic);
  const std::int16_t w = S16(frame.right - frame.left), h = S16(frame.bottom - frame.top);
  tb::Rect to;
  to.right = S16(rect.right - 4);
  to.left = S16(to.right - w);
  to.top = S16(rect.top + (rect.bottom - rect.top - h) / 2);
  to.bottom = S16(to.top + h);
  tb::DrawPicture(pic, &to);
  if (BlackAndWhite()) MapToBlackAndWhite(to);
}

std::int16_t TMenuCObj::FindCellAt(tb::Point point, tb::Rect* cellRect) const {
  const tb::Point p{S16(point.v + bounds_.top), S16(point.h + bounds_.left)};
  std::int16_t found = 0;
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (tb::PtInRect(p, &cells_[i].rect)) found = S16(i + 1);
  if (found && cellRect)
    *cellRect = Moved(cells_[static_cast<std::size_t>(found - 1)].rect, S16(-bounds_.top),
                      S16(-bounds_.left));
  return found;
}

std::int16_t TMenuCObj::FindCellWithState(std::int16_t bits) const {
  std::int16_t found = 0;
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].state < kSubMenuState && (cells_[i].state & bits)) found = S16(i + 1);
  return found;
}

void TMenuCObj::DrawCells(const tb::Rect&, tb::Point origin) {
  SaveDrawState state;
  TextSmoothingForDepth text(CDrawPerDevice::CurrentDepth());
  LayoutCells();
  UpdateCellStates();
  tb::PenNormal();
  tb::TextMode(tb::srcOr);
  tb::TextFont(1);
  tb::TextSize(12);
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const tb::Rect r = Moved(cells_[i].rect, origin.v, origin.h);
    DrawCell(S16(i + 1), r, false, false);
    if (cells_[i].state == kCellDisabled) DrawDisabledCell(r);
    if (cells_[i].state > kSubMenuState) DrawSubMenuMark(r);
  }
  if (drawMarks) DrawCellMarks(origin);
  tb::PenNormal();
  tb::TextMode(tb::srcOr);
}

void TMenuCObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) {
  std::int16_t id = CellItem(index == -1 ? currentCell_ : index);
  if (id < 100) id = 1;
  bool fill = false;
  bool bevel = true;
  fw::TView* view = DisplayView();
  if (index == -1 && view) {
    if (view->IsMemberClass("TpelMenuControl") &&
        static_cast<TpelMenuControl*>(view)->IconAdorner())
      bevel = false;
    if (view->IsMemberClass("TWindow") && static_cast<fw::TWindow*>(view)->IsFloating())
      bevel = false;
  }
  if (bevel && view) {
    fill = true;
    if (dimmed) {
      bevel = false;
    } else if (index == -1) {
      bool hovered = false, enabled = false;
      IsHoveredView(*view, hovered, enabled);
      bevel = hovered;
    } else if (pressed) {
      pressed = false;
    } else {
      bevel = false;
    }
  }
  DrawCellPicture(id, rect, dimmed, pressed, bevel, fill);
}

void SetPopUpMarkColour(const tb::Rect& r) {
  if (BlackAndWhite()) {
    // Black, or white on a pressed (inverted) cell, read next to the marks.
    tb::RGBColor under;
    tb::GetCPixel(S16(r.right - 2), S16(r.top + 2), &under);
    Fore(under.red < 0x8000 ? kWhite : kBlack);
  } else {
    Fore(kRed);
  }
}

void TMenuCObj::DrawPopUpMarks(const tb::Rect& r) {
  tb::PenNormal();
  SetPopUpMarkColour(r);
  if (CellCount() > 1) {
    Line(r.right - 3, r.top + 3, r.right - 4, r.top + 4);
    Line(r.right - 4, r.top + 4, r.right - 4, r.top + 2);
  }
  if (OwnerOffersOptions(CommandForCell(currentCell_))) {
    for (int up = 0; up <= 3; up += 3) {
      Line(r.right - 4, r.bottom - 3 - up, r.right - 5, r.bottom - 4 - up);
      Line(r.right - 5, r.bottom - 4 - up, r.right - 3, r.bottom - 4 - up);
    }
  }
  Fore(kBlack);
}

void TMenuCObj::DrawCellMarks(tb::Point origin) {
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  tb::TextMode(tb::srcXor);
  tb::TextFont(1);
  tb::TextFace(tb::normal);
  tb::TextSize(9);
  for (const MenuCell& c : cells_) {
    const std::int16_t s = c.state >= kSubMenuState ? 0 : c.state;
    if (s == 0) continue;
    tb::Rect r = Moved(c.rect, origin.v, origin.h);
    tb::InsetRect(&r, markInset.h, markInset.v);
    if (s & 0x100) {
      tb::PenSize(3, 3);
      tb::PenMode(tb::patCopy);
      Line(r.left - 1, r.top - 1, r.right - 1, r.bottom - 1);
      Line(r.right - 1, r.top - 1, r.left - 1, r.bottom - 1);
      tb::PenSize(1, 1);
      tb::PenMode(tb::patXor);
    }
    if (s & 2) tb::FrameRect(&r);
    if (s & 4) {
      tb::Rect in = r;
      tb::InsetRect(&in, 1, 1);
      tb::PenPat(&tb::kGrayPat);
      tb::FrameRect(&in);
      tb::PenPat(&tb::kBlackPat);
    }
    if (s & 0x28) DrawSmallMark(S16(r.left + 4), S16(r.bottom - 14));
    if (s & 0x30) DrawSmallMark(S16(r.right - 12), S16(r.bottom - 14));
    const std::int16_t mid = S16((r.left + r.right) / 2);
    if (s & 0x40) {
      tb::Rect half{r.top, r.left, r.bottom, mid};
      tb::InsetRect(&half, 2, 2);
      tb::PenPat(&tb::kGrayPat);
      tb::FrameRect(&half);
      tb::PenPat(&tb::kBlackPat);
    }
    if (s & 0x80) {
      tb::Rect half{r.top, mid, r.bottom, r.right};
      tb::InsetRect(&half, 2, 2);
      tb::PenPat(&tb::kGrayPat);
      tb::FrameRect(&half);
      tb::PenPat(&tb::kBlackPat);
    }
  }
  tb::PenNormal();
}

void TMenuCObj::DrawMenu() {
  SaveDrawState state;
  LayoutCells();
  // The origin is the one the pop-up placed the menu at (computed when it
  // opened, and moved with the menu where the screen's edge pushed it).
  const tb::Point origin = GetOrigin(true);
  if (!cells_.empty()) {
    // The cells and their shadow are drawn offscreen and copied into the
    // port in one go, the bounds grown by 2 at the bottom and right for the
    // shadow. What lies under the menu is kept by the pop-up itself.
    tb::Rect shown = bounds_;
    shown.bottom = S16(shown.bottom + 2);
    shown.right = S16(shown.right + 2);
    tb::OffsetRect(&shown, origin.h, origin.v);
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    OwnedOffscreen drawing;
    drawing.Make(shown);
    tb::SetGWorld(drawing.get(), nullptr);
    tb::TextFont(1);
    tb::TextSize(12);
    tb::EraseRect(&shown);
    DrawCells(shown, origin);
    const tb::Rect at = Moved(bounds_, origin.v, origin.h);
    tb::PenSize(2, 2);
    Fore(kBlack);
    Line(at.right, at.top + 2, at.right, at.bottom);
    Line(at.right, at.bottom, at.left + 2, at.bottom);
    tb::PenNormal();
    tb::SetGWorld(port, device);
    tb::RgnHandle clip = tb::NewRgn();
    tb::GetClip(clip);
    tb::ClipRect(&shown);
    Fore(kBlack);
    tb::RGBBackColor(&kWhite);
    tb::CopyBits(tb::GetPortBitMapForCopyBits(drawing.get()), tb::GetPortBitMapForCopyBits(port),
                 &shown, &shown, tb::srcCopy, tb::kNoHandle);
    tb::SetClip(clip);
    tb::DisposeRgn(clip);
  }
  highlightedCell_ = 0;
  trackedCell_ = 0;
}

TMenuCObj* TMenuCObj::NewSubMenu(std::int16_t templateId, const tb::Rect& rect) {
  MenuTemplate t;
  if (ReadMenuTemplate(templateId, t)) {
    TMenuCObj* menu =
        t.className.empty()
            ? new TMenuCObj
            : static_cast<TMenuCObj*>(fw::NewObjectByClassName(t.className, "TMenuCObj"));
    tb::Rect r = rect;
    if (t.height) r.bottom = S16(r.top + t.height);
    if (t.width) r.right = S16(r.left + t.width);
    menu->Init(t.count, t.columns, t.firstItem, t.firstCommand, r);
    menu->ownerPalette = nullptr;
    menu->SetDisplayView(DisplayView());
    return menu;
  }
  return NewPlatformMenuSubMenu(templateId, Moved(rect, S16(rect.top - rect.bottom), 0),
                                DisplayView());
}

void TMenuCObj::TrackHover(tb::Point point) {
  const tb::Point origin = GetOrigin(true);
  const tb::Point local{S16(point.v - origin.v), S16(point.h - origin.h)};
  const tb::Point rel{S16(local.v - bounds_.top), S16(local.h - bounds_.left)};
  const std::int16_t cell = FindCellAt(rel, nullptr);
  if (cell == highlightedCell_) return;
  highlightedCell_ = cell;
  std::string hint;
  const std::int16_t command = cell ? CommandForCell(cell) : 0;
  if (command && Services().hintText && Services().hintText(command, hint) && Services().showStatus)
    Services().showStatus(hint);
}

// ---- Templates ------------------------------------------------------------------

bool ReadMenuTemplate(std::int16_t templateId, MenuTemplate& out) {
  tb::Handle h = tb::GetResource(tb::MakeResType("NMtd"), templateId);
  if (!h) return false;
  const std::size_t size = tb::GetHandleSize(h);
  const auto* p = reinterpret_cast<const std::uint8_t*>(tb::Deref(h));
  if (size < 15) {
    tb::ReleaseResource(h);
    return false;
  }
  out.count = BigEndian16(p);
  out.columns = BigEndian16(p + 2);
  out.firstItem = BigEndian16(p + 4);
  out.firstCommand = BigEndian16(p + 6);
  out.height = S16(static_cast<int>(BigEndian16(p + 8) * gScreenScale));
  out.width = S16(static_cast<int>(BigEndian16(p + 10) * gScreenScale));
  out.showCurrent = p[12] != 0;
  const std::size_t length = std::min<std::size_t>(p[14], size - 15);
  out.className.assign(reinterpret_cast<const char*>(p + 15), length);
  tb::ReleaseResource(h);
  return true;
}

TMenuCObj* NewMenuCObjFromTemplate(std::int16_t templateId, tb::Rect& frame, bool& showCurrent) {
  MenuTemplate t;
  if (!ReadMenuTemplate(templateId, t)) return nullptr;
  TMenuCObj* menu =
      t.className.empty()
          ? new TMenuCObj
          : static_cast<TMenuCObj*>(fw::NewObjectByClassName(t.className, "TMenuCObj"));
  showCurrent = t.showCurrent;
  const std::int16_t height = S16(frame.bottom - frame.top);
  tb::OffsetRect(&frame, 0, height);
  if (t.height) frame.bottom = S16(frame.top + t.height);
  if (t.width) frame.right = S16(frame.left + t.width);
  menu->Init(t.count, t.columns, t.firstItem, t.firstCommand, frame);
  menu->ownerPalette = nullptr;
  menu->SetDisplayView(nullptr);
  return menu;
}

// ---- TPalleteMenuCObj -----------------------------------------------------------

void TPalleteMenuCObj::Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
                            std::int16_t firstCommand, const tb::Rect& rect) {
  const tb::Rect copy = rect;
  TMenuCObj::Init(count, columns, firstItem, firstCommand, copy);
}

void TPalleteMenuCObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed,
                                bool dimmed) {
  std::int16_t id = CellItem(index == -1 ? currentCell_ : index);
  if (id < 100) id = 1;
  bool bevel = true;
  if (dimmed) {
    bevel = false;
  } else if (index == -1) {
    fw::TView* view = DisplayView();
    tb::Rect global = rect;
    fw::TWindow* window = view ? view->GetWindow() : nullptr;
    if (window) {
      tb::Point tl{rect.top, rect.left}, br{rect.bottom, rect.right};
      tb::LocalToGlobal(&tl);
      tb::LocalToGlobal(&br);
      global = {tl.v, tl.h, br.v, br.h};
    }
    bevel = pressed || FrameMatches(gHoveredFrame, window, global);
  } else if (pressed) {
    pressed = false;
  } else {
    bevel = false;
  }
  DrawCellPicture(id, rect, dimmed, pressed, bevel, true);
}

// ---- TTextListMenuCObj ----------------------------------------------------------

std::string TTextListMenuCObj::ItemText(std::int16_t index) const {
  return "Item " + std::to_string(index);
}

void TTextListMenuCObj::GetCellSize(std::int16_t& height, std::int16_t& width) {
  SaveDrawState state;
  tb::TextFont(1);
  tb::TextFace(tb::normal);
  tb::TextSize(9);
  std::int16_t widest = 0;
  for (std::int16_t i = 1; i <= CellCount(); ++i)
    widest = std::max(widest, tb::StringWidth(tb::Str255(ItemText(i))));
  height = 12;
  width = S16(widest + 8);
}

void TTextListMenuCObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  tb::Rect r = rect;
  if (index < 1) {
    DrawTextFieldFrame(rect);
    tb::InsetRect(&r, 2, 2);
    index = currentCell_;
  } else {
    tb::EraseRect(&r);
  }
  tb::TextFont(1);
  tb::TextSize(9);
  tb::MoveTo(S16(r.left + 4), S16(r.bottom - 2));
  tb::DrawString(tb::Str255(ItemText(index)));
}

tb::Rect DrawTextFieldFrame(const tb::Rect& rect) {
  tb::PenNormal();
  tb::Rect r = rect;
  Fore(kBlack);
  tb::FrameRect(&r);
  tb::InsetRect(&r, 1, 1);
  if (BlackAndWhite()) {
    // The closed field in black and white: white inside the black frame
    // (the same rectangle back as the colour look gives).
    Fore(kWhite);
    tb::PaintRect(&r);
    Fore(kBlack);
    return r;
  }
  Fore(kMiddleGray);
  tb::PaintRect(&r);
  for (int pass = 0; pass < 2; ++pass) {
    Fore(kLightGray);
    Line(r.left, r.bottom - 1, r.left, r.top);
    Line(r.left, r.top, r.right - 1, r.top);
    Fore(kDarkGray);
    Line(r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
    Line(r.right - 1, r.bottom - 1, r.left + 1, r.bottom - 1);
    tb::InsetRect(&r, 1, 1);
  }
  Fore(kBlack);
  tb::InsetRect(&r, -2, -2);
  return r;
}

void DrawSnapCellBevel(const tb::Rect& r) {
  if (BlackAndWhite()) {
    // White in a black frame.
    Fore(kWhite);
    tb::PaintRect(&r);
    Fore(kBlack);
    tb::FrameRect(&r);
    return;
  }
  Fore(kMiddleGray);
  tb::PaintRect(&r);
  Fore(kLightGray);
  Line(r.left, r.bottom, r.left, r.top);
  Line(r.left, r.top, r.right - 1, r.top);
  Fore(kDarkGray);
  Line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
  Line(r.right - 1, r.bottom - 1, r.left + 1, r.bottom - 1);
  Fore(kBlack);
}

// ---- TTearOffClusterObj ---------------------------------------------------------

TTearOffClusterObj::TTearOffClusterObj() {
  drawMarks = true;
  drawHighlightByCell = false;
}

TTearOffClusterObj::TTearOffClusterObj(const TTearOffClusterObj& other)
    : TMenuCObj(other),
      tearOffAllowed(other.tearOffAllowed),
      showCurrentMark(other.showCurrentMark),
      noWrap(other.noWrap),
      firstValueOffset(other.firstValueOffset),
      headerCellCount(other.headerCellCount),
      headerRowHeight(other.headerRowHeight),
      valueOffset(other.valueOffset) {}

TTearOffClusterObj::~TTearOffClusterObj() = default;

std::int16_t& TTearOffClusterObj::DesktopHeightOverride() {
  static std::int16_t height = 0;
  return height;
}

void TTearOffClusterObj::LayoutCells() {
  TMenuCObj::LayoutCells();
  const std::int16_t count = static_cast<std::int16_t>(cells_.size());
  if (count == 0) return;
  const std::int16_t H = std::min(headerCellCount, count);
  if (H > 0) {
    std::int16_t top = cells_[0].rect.top;
    std::int16_t bottom = cells_[0].rect.bottom;
    if (headerRowHeight) bottom = S16(top + headerRowHeight);
    if (!tearOffAllowed) {
      const std::int16_t hgt = S16(bottom - top);
      top = S16(top - hgt);
      bottom = S16(bottom - hgt);
    }
    const int w = (bounds_.right - bounds_.left) / H;
    for (std::int16_t i = 0; i < H; ++i) {
      tb::Rect& r = cells_[static_cast<std::size_t>(i)].rect;
      r = {top, S16(bounds_.left + i * w), bottom, S16(bounds_.left + (i + 1) * w)};
    }
    if (H < count) {
      const std::int16_t shift = S16(bottom - cells_[static_cast<std::size_t>(H)].rect.top);
      for (std::int16_t i = H; i < count; ++i)
        tb::OffsetRect(&cells_[static_cast<std::size_t>(i)].rect, 0, shift);
      bounds_.bottom = cells_.back().rect.bottom;
    }
  }
  if (!tearOffAllowed && firstValueOffset < count)
    bounds_.top = cells_[static_cast<std::size_t>(firstValueOffset)].rect.top;
  if (!noWrap) {
    std::int16_t desktop = DesktopHeightOverride();
    if (!desktop) {
      const tb::Rect client = tb::GetDesktopClientRect();
      desktop = S16(client.bottom - client.top);
    }
    const int limit = desktop * 9 / 10;
    if (bounds_.bottom - bounds_.top > limit) {
      const int width = bounds_.right - bounds_.left;
      int running = cells_[0].rect.bottom - bounds_.top;
      int shiftH = 0, shiftV = 0, tallest = 0;
      bool wrapped = false;
      std::int16_t previousBottom = cells_[0].rect.bottom;
      for (std::size_t i = 1; i < cells_.size(); ++i) {
        tb::Rect& r = cells_[i].rect;
        const std::int16_t originalBottom = r.bottom;
        if (originalBottom != previousBottom) running += originalBottom - previousBottom;
        previousBottom = originalBottom;
        if (running >= limit) {
          const int finished = (cells_[i - 1].rect.bottom) - bounds_.top;
          tallest = std::max(tallest, finished);
          bounds_.right = S16(bounds_.right + width);
          shiftH += width;
          shiftV = cells_[0].rect.top - r.top;
          wrapped = true;
          running = (r.bottom + shiftV) - bounds_.top;
        }
        if (wrapped) tb::OffsetRect(&r, S16(shiftH), S16(shiftV));
      }
      if (wrapped) {
        const int lastColumn = cells_.back().rect.bottom - bounds_.top;
        tallest = std::max(tallest, lastColumn);
        bounds_.bottom = S16(bounds_.top + tallest);
      }
    }
  }
  bounds_.bottom = S16(bounds_.bottom + 1);
  bounds_.right = S16(bounds_.right + 1);
}

void TTearOffClusterObj::DrawMenu() {
  TMenuCObj::DrawMenu();
  if (highlightedCell_) currentCell_ = highlightedCell_;
}

void TTearOffClusterObj::FrameCell(std::int16_t index, tb::Point origin, bool black) {
  if (index < 1 || index > static_cast<std::int16_t>(cells_.size())) return;
  tb::Rect r = Moved(cells_[static_cast<std::size_t>(index - 1)].rect, origin.v, origin.h);
  r.bottom = S16(r.bottom + 1);
  r.right = S16(r.right + 1);
  tb::PenNormal();
  Fore(black ? kBlack : kWhite);
  tb::FrameRect(&r);
  Fore(kBlack);
}

void TTearOffClusterObj::TrackHover(tb::Point point) {
  if (cells_.size() <= 1) return;
  const tb::Point origin = GetOrigin(false);
  const tb::Point p{S16(point.v - originOffset.v), S16(point.h - originOffset.h)};
  std::int16_t cell = 0;
  if (tb::PtInRect(p, &bounds_))
    for (std::size_t i = 0; i < cells_.size(); ++i)
      if (tb::PtInRect(p, &cells_[i].rect)) cell = S16(i + 1);
  if (cell == highlightedCell_) return;
  FrameCell(highlightedCell_, origin, false);
  if (cell) {
    FrameCell(currentCell_, origin, false);
    FrameCell(cell, origin, true);
  }
  highlightedCell_ = cell;
}

void TTearOffClusterObj::DrawTearOffOutline(tb::Point point) {
  const bool possible = !noTearOff && tearOffAllowed && cells_.size() > 1;
  bool applies = false;
  if (possible) {
    const tb::Point origin = GetOrigin(true);
    const tb::Rect shown = Moved(bounds_, origin.v, origin.h);
    bool inView = false;
    if (fw::TView* view = DisplayView()) {
      tb::Rect extent;
      GetViewGlobalFrame(*view, extent);
      inView = tb::PtInRect(point, &extent);
    }
    applies = !tb::PtInRect(point, &shown) && !inView;
  }
  if (!applies && !outlineShown) return;
  if (applies && outlineShown && point == lastOutline) return;
  // The outline is drawn over everything: on the screen's own port.
  if (!outlinePort_) outlinePort_ = tb::GetScreenPort();
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(outlinePort_);
  tb::PenNormal();
  tb::PenPat(&tb::kGrayPat);
  tb::PenMode(tb::patXor);
  const tb::Rect outline{0, 0, S16(static_cast<int>(175 * gScreenScale)),
                         S16(static_cast<int>(185 * gScreenScale))};
  if (outlineShown) {
    const tb::Rect r = Moved(outline, lastOutline.v, lastOutline.h);
    tb::FrameRect(&r);
  }
  if (applies) {
    const tb::Rect r = Moved(outline, point.v, point.h);
    tb::FrameRect(&r);
    lastOutline = point;
    outlineShown = true;
  } else {
    outlineShown = false;
  }
  tb::PenNormal();
  tb::SetPort(saved);
}

void TTearOffClusterObj::TearOff() {
  if (tearOffAllowed && outlinePort_ && outlineShown) {
    noTearOff = true;
    DrawTearOffOutline(lastOutline);  // erases: the flag makes the outline inapplicable
    noTearOff = false;
  }
  const auto& s = Services();
  if (!s.currentDrawingDocument || !s.currentDrawingDocument()) return;
  fw::TView* view = DisplayView();
  if (!view) return;
  const char c = static_cast<char>(view->GetIdentifier() & 0xFF);
  if (c < '1' || c > '8') return;
  if (s.openTearOffPalette)
    s.openTearOffPalette(S16(c - '0'), tb::Point{S16(lastOutline.v - 10), lastOutline.h});
}

void TTearOffClusterObj::DrawCells(const tb::Rect& area, tb::Point origin) {
  workingValue = 0;
  outlineShown = false;
  const tb::Rect r = Moved(bounds_, origin.v, origin.h);
  tb::EraseRect(&r);
  TMenuCObj::DrawCells(area, origin);
}

void TTearOffClusterObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed,
                                  bool dimmed) {
  (void)pressed;
  tb::Rect r = rect;
  if (index == -1) index = currentCell_;
  tb::EraseRect(&r);
  tb::TextFont(1);
  tb::TextSize(9);
  tb::TextMode(dimmed ? tb::grayishTextOr : tb::srcOr);
  const std::int16_t value = S16(index - headerCellCount - valueOffset);
  const tb::Str255 text(std::to_string(value));
  tb::MoveTo(S16(r.left + (r.right - r.left - tb::StringWidth(text)) / 2), S16(r.bottom - 3));
  tb::DrawString(text);
  tb::TextMode(tb::srcOr);
}

std::int16_t TTearOffClusterObj::CellMark(std::int16_t index) const {
  return showCurrentMark ? TMenuCObj::CellMark(index) : 0;
}

std::int16_t TTearOffClusterObj::FindCellWithState(std::int16_t bits) const {
  const std::int16_t cell = TMenuCObj::FindCellWithState(bits);
  return cell ? S16(cell - valueOffset - headerCellCount) : 0;
}

std::int32_t TTearOffClusterObj::PopUp() {
  struct Tracking {
    bool& flag;
    explicit Tracking(bool& f) : flag(f) { flag = true; }
    ~Tracking() { flag = false; }
  } scope(tracking);
  return TMenuCObj::PopUp();
}

std::int16_t TTearOffClusterObj::CurrentValue() const {
  return S16(currentCell_ - headerCellCount - valueOffset);
}

void TTearOffClusterObj::RefreshCellMarks(tb::Point origin) {
  DrawCellMarks(origin);
  UpdateCellStates();
  DrawCellMarks(origin);
}

void TTearOffClusterObj::TrackPointAt(tb::Point point, tb::Point origin) {
  SaveDrawState state;
  trackedCell_ = 0;
  const tb::Point p{S16(point.v - origin.v), S16(point.h - origin.h)};
  if (cells_.size() > 1) {
    if (!noTearOff && tb::PtInRect(p, &bounds_))
      for (std::size_t i = 0; i < cells_.size(); ++i)
        if (tb::PtInRect(p, &cells_[i].rect)) trackedCell_ = S16(i + 1);
    if (trackedCell_ != highlightedCell_) {
      FrameCell(highlightedCell_, origin, false);
      if (trackedCell_) {
        FrameCell(currentCell_, origin, false);
        FrameCell(trackedCell_, origin, true);
      }
      highlightedCell_ = trackedCell_;
    }
  }
  DrawTearOffOutline(point);
  const auto source = StatusTextSource();
  const std::int16_t n = S16(trackedCell_ - firstValueOffset);
  std::string name;
  if (source && n > 0 && source(n, name) && Services().showStatus) Services().showStatus(name);
}

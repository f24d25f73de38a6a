#include "platform/framework/control_popup.h"

#include <algorithm>

#include "platform/framework/activation_behaviors.h"
#include "platform/framework/screen_scale.h"

#include "platform/events/events.h"
#include "platform/framework/control_look.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/host/host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/theme.h"

namespace fw {

namespace theme = tb::theme;

ORB_FW_DEFINE_CLASS(TPopup, TControl)

namespace {

PopupMenuLoader& Loader() {
  static PopupMenuLoader loader;
  return loader;
}

PopupListPresenter& Presenter() {
  static PopupListPresenter presenter;
  return presenter;
}

}  // namespace

void SetPopupMenuLoader(PopupMenuLoader loader) { Loader() = std::move(loader); }

void SetPopupListPresenter(PopupListPresenter presenter) { Presenter() = std::move(presenter); }

bool TPopup::ListFitsInWindow() const {
  const TWindow* window = GetWindow();
  if (!window) return true;
  const VPoint bottom = LocalToWindow(VPoint{GetSize().v + CountItems() * kPopupRowHeight, 0});
  return bottom.v <= window->GetSize().v;
}

void TPopup::DoPostCreate() {
  if (items_.empty() && menuId_ != 0 && Loader()) {
    SetItems(Loader()(menuId_));
    if (current_ < 1 || current_ > CountItems()) current_ = 1;
  }
}

std::string TPopup::GetItemText(std::int16_t item) const {
  if (item < 1 || item > CountItems()) return {};
  return items_[static_cast<std::size_t>(item - 1)].text;
}

void TPopup::SetCurrentItem(std::int16_t item, bool redraw) {
  if (item < 1 || item > CountItems() || item == current_) return;
  current_ = item;
  if (redraw) ForceRedraw();
}

void TPopup::AppendItem(const std::string& text) {
  items_.push_back(Item{text, true, text == "-"});
}

void TPopup::SetItemText(std::int16_t item, const std::string& text) {
  if (item < 1 || item > CountItems()) return;
  Item& it = items_[static_cast<std::size_t>(item - 1)];
  it.text = text;
  it.separator = false;
}

bool TPopup::IsSeparator(std::int16_t item) const {
  return item >= 1 && item <= CountItems() && items_[static_cast<std::size_t>(item - 1)].separator;
}

void TPopup::SetItems(const std::vector<std::string>& texts) {
  items_.clear();
  for (const std::string& t : texts) AppendItem(t);
  if (current_ > CountItems()) current_ = 1;
  ForceRedraw();
}

void TPopup::EnableItem(std::int16_t item, bool enabled) {
  if (item >= 1 && item <= CountItems())
    items_[static_cast<std::size_t>(item - 1)].enabled = enabled;
}

bool TPopup::IsItemEnabled(std::int16_t item) const {
  return item >= 1 && item <= CountItems() && items_[static_cast<std::size_t>(item - 1)].enabled;
}

bool TPopup::SetCurrentItemByText(const std::string& text, bool redraw) {
  for (std::int16_t i = 1; i <= CountItems(); ++i) {
    if (items_[static_cast<std::size_t>(i - 1)].text == text) {
      SetCurrentItem(i, redraw);
      return true;
    }
  }
  return false;
}

VRect TPopup::ItemRect(std::int16_t item) const {
  const VCoordinate top = GetSize().v + (item - 1) * kPopupRowHeight;
  return VRect{top, 0, top + kPopupRowHeight, GetSize().h};
}

namespace {

// The pop-up's arrow: a small triangle pointing down, at the right end.
tb::Rect DrawPopupArrow(const tb::Rect& r, std::uint32_t rgb) {
  tb::RGBColor fore;
  tb::GetForeColor(&fore);
  const tb::RGBColor ink = theme::ToRGB(rgb);
  tb::RGBForeColor(&ink);
  const int cx = r.right - 11;
  const int cy = (r.top + r.bottom) / 2 - 2;
  for (int i = 0; i < 4; ++i) {
    tb::MoveTo(static_cast<std::int16_t>(cx - 3 + i), static_cast<std::int16_t>(cy + i));
    tb::LineTo(static_cast<std::int16_t>(cx + 3 - i), static_cast<std::int16_t>(cy + i));
  }
  tb::RGBForeColor(&fore);
  return tb::Rect{static_cast<std::int16_t>(cy), static_cast<std::int16_t>(cx - 3),
                  static_cast<std::int16_t>(cy + 4), static_cast<std::int16_t>(cx + 4)};
}

}  // namespace

void TPopup::Draw(const VRect&) {
  const tb::Rect r = ViewToQDRect(GetExtent());
  tb::Rect text = r;
  text.left = static_cast<std::int16_t>(text.left + 6);
  text.right = static_cast<std::int16_t>(text.right - 18);
  const look::LabelFont font{LabelFontNumber(), LabelFontSize()};
  look::DrawPerDevice(r, [&](std::int16_t depth) {
    if (depth < look::kColourLookDepth) {
      // A white box in a black frame with a drop shadow, as a pop-up
      // shows on a 1-bit screen; pressed, its inside is inverted.
      tb::Rect box = r;
      box.right = static_cast<std::int16_t>(box.right - 1);
      box.bottom = static_cast<std::int16_t>(box.bottom - 1);
      look::EraseWhite(r);
      look::FrameBlack(box);
      look::Fill(tb::Rect{static_cast<std::int16_t>(r.bottom - 1),
                          static_cast<std::int16_t>(r.left + 2), r.bottom, r.right},
                 0x000000);
      look::Fill(tb::Rect{static_cast<std::int16_t>(r.top + 2),
                          static_cast<std::int16_t>(r.right - 1), r.bottom, r.right},
                 0x000000);
      const bool pressed = IsHilited() && !IsDimmed();
      if (pressed) {
        tb::Rect inside = box;
        tb::InsetRect(&inside, 1, 1);
        look::Fill(inside, 0x000000);
      }
      look::DrawLabelBW(text, GetCurrentItemText(), 0, IsDimmed(), pressed, font);
      const tb::Rect arrow = DrawPopupArrow(r, pressed ? 0xFFFFFF : 0x000000);
      if (IsDimmed()) look::DimWithGrayPattern(arrow);
      return;
    }
    look::Fill(r, IsHilited() ? theme::kLight : theme::kFace);
    look::Bevel(r, true);
    look::DrawLabel(text, GetCurrentItemText(), 0,
                    IsDimmed() ? theme::kGrayText : theme::kWindowText, font);
    DrawPopupArrow(r, IsDimmed() ? theme::kGrayText : theme::kWindowText);
  });
}

void TPopup::DrawList(std::int16_t hilited) {
  // The list lies below the control, outside its extent: draw with the
  // window's clip instead of the view's.
  tb::Rect clip{-32000, -32000, 32000, 32000};
  tb::ClipRect(&clip);
  const VRect all{GetSize().v, 0, GetSize().v + CountItems() * kPopupRowHeight, GetSize().h};
  look::DrawPerDevice(ViewToQDRect(all), [&](std::int16_t depth) {
    const bool colour = depth >= look::kColourLookDepth;
    for (std::int16_t i = 1; i <= CountItems(); ++i) {
      const tb::Rect row = ViewToQDRect(ItemRect(i));
      const bool on = i == hilited && IsItemEnabled(i) && !IsSeparator(i);
      tb::Rect text = row;
      text.left = static_cast<std::int16_t>(text.left + 6);
      if (IsSeparator(i)) {
        // A line across the row's middle, short of its ends.
        look::Fill(row, colour ? theme::kWindow : 0xFFFFFF);
        const auto middle = static_cast<std::int16_t>((row.top + row.bottom) / 2);
        look::Fill(tb::Rect{middle, static_cast<std::int16_t>(row.left + 4),
                            static_cast<std::int16_t>(middle + 1),
                            static_cast<std::int16_t>(row.right - 4)},
                   colour ? theme::kShadow : 0x000000);
        continue;
      }
      if (!colour) {
        // Black on white; the chosen row inverted, disabled rows dimmed.
        look::Fill(row, on ? 0x000000 : 0xFFFFFF);
        look::DrawLabelBW(text, GetItemText(i), 0, !IsItemEnabled(i), on);
        continue;
      }
      look::Fill(row, on ? theme::kHighlightFill : theme::kWindow);
      look::DrawLabel(text, GetItemText(i), 0,
                      !IsItemEnabled(i) ? theme::kGrayText
                      : on              ? theme::kHighlightText
                                        : theme::kWindowText);
    }
    look::Frame(ViewToQDRect(all), colour ? theme::kDarkShadow : 0x000000);
  });
}

std::int16_t TPopup::ItemForKey(std::uint8_t key, std::int16_t from) const {
  const std::int16_t count = CountItems();
  auto choosable = [this](std::int16_t i) { return IsItemEnabled(i) && !IsSeparator(i); };
  auto upper = [](std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
  };
  if (key == 30 || key == 31) {
    // Up and down step over disabled items and separators; the ends stay.
    const int step = key == 31 ? 1 : -1;
    for (int i = (from < 1 ? (step > 0 ? 0 : count + 1) : from) + step; i >= 1 && i <= count;
         i += step)
      if (choosable(static_cast<std::int16_t>(i))) return static_cast<std::int16_t>(i);
    return from;
  }
  if (key <= 32) return 0;
  // A character: the next item after `from` (wrapping) whose text starts
  // with it, as in the list of a drop-down box.
  for (int n = 1; n <= count; ++n) {
    const auto i = static_cast<std::int16_t>((std::max<int>(from, 0) + n - 1) % count + 1);
    const std::string& text = items_[static_cast<std::size_t>(i - 1)].text;
    if (!text.empty() && choosable(i) && upper(static_cast<std::uint8_t>(text[0])) == upper(key))
      return i;
  }
  return 0;
}

bool TPopup::DoMouseCommand(const VPoint&, const tb::EventRecord& event) {
  if (IsDimmed() || CountItems() == 0) return false;
  SetHilite(true, true);
  if (Presenter() && !ListFitsInWindow()) {
    // The window would cut the list off: it opens as a menu of its own.
    Focus();
    const tb::Rect face = ViewToQDRect(VRect{0, 0, GetSize().v, GetSize().h});
    tb::Point at{face.bottom, face.left};
    tb::LocalToGlobal(&at);
    const std::int16_t chosen = Presenter()(*this, at);
    SetHilite(false, true);
    if (chosen >= 1 && chosen <= CountItems() && IsItemEnabled(chosen) && !IsSeparator(chosen)) {
      SetCurrentItem(chosen, true);
      MouseReleased(VPoint{GetSize().v / 2, GetSize().h / 2}, event);
    }
    return true;
  }
  auto itemAt = [this](const VPoint& p) -> std::int16_t {
    for (std::int16_t i = 1; i <= CountItems(); ++i) {
      if (ItemRect(i).Contains(p)) return i;
    }
    return 0;
  };
  Focus();
  std::int16_t hilited = current_;
  DrawList(hilited);
  VPoint mouse;
  auto readMouse = [&] {
    Focus();
    tb::Point pt;
    tb::GetMouse(&pt);
    mouse = QDToViewPt(pt);
  };
  auto followPress = [&] {
    while (tb::StillDown()) {
      readMouse();
      const std::int16_t now = itemAt(mouse);
      if (now != hilited) {
        hilited = now;
        DrawList(hilited);
      }
    }
    tb::WaitMouseUp();
    readMouse();
  };
  followPress();
  std::int16_t chosen = itemAt(mouse);
  // A click on the pop-up itself leaves the list open: the next press
  // chooses the item its release is on; a press elsewhere or Escape closes
  // the list. Meanwhile the up and down arrows and an item's first
  // character move the highlight, and Return or Enter choose the
  // highlighted item.
  const VRect face{0, 0, GetSize().v, GetSize().h};
  if (!chosen && face.Contains(mouse)) {
    for (;;) {
      tb::EventRecord next;
      if (!tb::WaitNextEvent(tb::mDownMask | tb::keyDownMask, &next, 1)) {
        // Nobody is left to click (a session ending, a test's screen).
        if (tb::SessionEnding() || !host::HasCurrent() || !host::Current().InputCanCome()) break;
        continue;
      }
      if (next.what == tb::keyDown) {
        const auto key = static_cast<std::uint8_t>(next.message & tb::charCodeMask);
        if (key == 27) break;
        if (key == 13 || key == 3) {
          chosen = hilited;
          break;
        }
        const std::int16_t to = ItemForKey(key, hilited);
        if (to && to != hilited) {
          hilited = to;
          DrawList(hilited);
        }
        continue;
      }
      Focus();
      tb::Point local = next.where;
      tb::GlobalToLocal(&local);
      if (!itemAt(QDToViewPt(local))) {
        tb::WaitMouseUp();
        break;
      }
      followPress();
      chosen = itemAt(mouse);
      break;
    }
  }
  // The list's pixels come back through the window's update.
  const VRect all{GetSize().v, 0, GetSize().v + CountItems() * kPopupRowHeight, GetSize().h};
  TView* root = this;
  while (root->GetSuperView()) root = root->GetSuperView();
  root->InvalidateVRect(LocalToWindow(all).Offset(VPoint{} - root->GetOffsetInWindow()));
  SetHilite(false, true);
  if (chosen && IsItemEnabled(chosen) && !IsSeparator(chosen)) {
    SetCurrentItem(chosen, true);
    MouseReleased(mouse, event);
  }
  return true;
}

void TPopup::ReadFields(TemplateReader& reader) {
  TControl::ReadFields(reader);
  current_ = reader.I16();
  menuId_ = reader.I16();
  const std::int16_t count = reader.I16In(0, 255);
  items_.clear();
  for (std::int16_t i = 0; i < count; ++i) AppendItem(reader.PString());
  if (count > 0 && (current_ < 1 || current_ > count)) reader.BadField("current item");
  // The native pop-up takes the interface font, except on a double-byte
  // system, where it keeps the system's.
  if (!IsDoubleByteSystem()) SetNativeControlFont(TahomaFontNumber, TahomaFontSize);
  AttachActivationBehaviour();
}

void TPopup::AttachActivationBehaviour() {
  firstTargetFlag = true;
  if (!GetBehaviorWithIdentifier(kActivationBehaviorId)) AddBehavior(new PopupActivationBehavior);
}

}  // namespace fw

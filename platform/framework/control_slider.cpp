#include "platform/framework/control_slider.h"

#include <algorithm>

#include "platform/events/events.h"
#include "platform/framework/control_look.h"
#include "platform/framework/template_reader.h"
#include "platform/quickdraw/devices.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace fw {

namespace theme = tb::theme;

ORB_FW_DEFINE_CLASS(AGASliderMA, TControl)

void AGASliderMA::SetValue(std::int32_t value, bool redraw) {
  value = std::clamp(value, min_, max_);
  if (value == value_) return;
  value_ = value;
  if (redraw) ForceRedraw();
}

void AGASliderMA::SetLimits(std::int32_t minimum, std::int32_t maximum, bool redraw) {
  min_ = minimum;
  max_ = std::max(minimum, maximum);
  value_ = std::clamp(value_, min_, max_);
  if (redraw) ForceRedraw();
}

std::int32_t AGASliderMA::ValueAt(const VPoint& where) const {
  const int dir = IsVertical() ? vSel : hSel;
  const VCoordinate track = GetSize()[dir] - kSliderThumb;
  if (track <= 0 || max_ <= min_) return min_;
  const VCoordinate at = std::clamp<VCoordinate>(where[dir] - kSliderThumb / 2, 0, track);
  // Rounded to the nearest value; the ends are exact.
  const std::int64_t range = std::int64_t{max_} - min_;
  return static_cast<std::int32_t>(min_ + (std::int64_t{at} * range + track / 2) / track);
}

VRect AGASliderMA::ThumbRect() const {
  const int dir = IsVertical() ? vSel : hSel;
  const VCoordinate track = GetSize()[dir] - kSliderThumb;
  const std::int64_t range = std::int64_t{max_} - min_;
  const VCoordinate at =
      range > 0 ? static_cast<VCoordinate>((std::int64_t{value_} - min_) * track / range) : 0;
  return IsVertical() ? VRect{at, 0, at + kSliderThumb, GetSize().h}
                      : VRect{0, at, GetSize().v, at + kSliderThumb};
}

bool AGASliderMA::DoMouseCommand(const VPoint& where, const tb::EventRecord& event) {
  if (IsDimmed()) return false;
  SetHilite(true, false);
  SetValue(ValueAt(where), true);
  UpdateNow();
  VPoint mouse = where;
  auto readMouse = [&] {
    Focus();
    tb::Point pt;
    tb::GetMouse(&pt);
    mouse = QDToViewPt(pt);
  };
  while (tb::StillDown()) {
    readMouse();
    SetValue(ValueAt(mouse), true);
    UpdateNow();
  }
  tb::WaitMouseUp();
  readMouse();
  SetValue(ValueAt(mouse), true);
  SetHilite(false, true);
  MouseReleased(mouse, event);
  return true;
}

void KitDeviceLoopDesktopBounds(tb::RgnHandle rgn, const KitDeviceDrawer& draw) {
  struct Data {
    const KitDeviceDrawer* draw;
    tb::Rect desk;
  } data{&draw, tb::GetDesktopClientRect()};
  // Every screen device the loop yields is taken with the desktop's client
  // rectangle as its bounds.
  tb::DeviceLoop(
      rgn,
      [](std::int16_t depth, std::int16_t, tb::GDHandle, std::intptr_t user) {
        const auto* d = reinterpret_cast<const Data*>(user);
        (*d->draw)(depth, d->desk);
      },
      reinterpret_cast<std::intptr_t>(&data), 0);
}

bool KitSliderDrawPicture(const tb::Rect& rect, bool enabled) {
  const tb::PicHandle picture = tb::GetPicture(enabled ? 1011 : 1010);
  if (!picture) return false;
  // The framework lies below the program's picture helpers, so it draws the
  // picture as they draw a plain face: centred in the rectangle at its own
  // size, neither framed nor filled.
  const tb::Rect frame = tb::GetPictureFrame(picture);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  const auto left = static_cast<std::int16_t>(rect.left + (rect.right - rect.left - w) / 2);
  const auto top = static_cast<std::int16_t>(rect.top + (rect.bottom - rect.top - h) / 2);
  const tb::Rect dst{top, left, static_cast<std::int16_t>(top + h),
                     static_cast<std::int16_t>(left + w)};
  tb::RgnHandle rgn = tb::NewRgn();
  if (!rgn) return false;
  tb::RectRgn(rgn, &rect);
  KitDeviceLoopDesktopBounds(
      rgn, [&](std::int16_t, const tb::Rect&) { tb::DrawPicture(picture, &dst); });
  tb::DisposeRgn(rgn);
  return true;
}

void AGASliderMA::Draw(const VRect&) {
  const VRect extent = GetExtent();
  VRect track = IsVertical() ? VRect{0, extent.right / 2 - 2, extent.bottom, extent.right / 2 + 2}
                             : VRect{extent.bottom / 2 - 2, 0, extent.bottom / 2 + 2, extent.right};
  const tb::Rect tr = ViewToQDRect(track);
  const tb::Rect thumb = ViewToQDRect(ThumbRect());
  look::DrawPerDevice(ViewToQDRect(extent), [&](std::int16_t depth) {
    if (depth < look::kColourLookDepth) {
      // A black-framed track and a white thumb in a black frame, black
      // while pressed; dimmed, thinned with the gray pattern.
      look::EraseWhite(ViewToQDRect(extent));
      look::FrameBlack(tr);
      look::Fill(thumb, IsHilited() ? 0x000000 : 0xFFFFFF);
      look::FrameBlack(thumb);
      if (IsDimmed()) look::DimWithGrayPattern(ViewToQDRect(extent));
      return;
    }
    look::Fill(ViewToQDRect(extent), theme::kFace);
    look::Fill(tr, theme::kShadow);
    // The thumb is the appearance's picture when the resources hold one.
    if (KitSliderDrawPicture(thumb, !IsDimmed())) return;
    look::Fill(thumb, IsHilited() ? theme::kLight : theme::kFace);
    look::Bevel(thumb, true);
  });
}

void AGASliderMA::ReadFields(TemplateReader& reader) {
  TControl::ReadFields(reader);
  min_ = reader.I32();
  max_ = reader.I32();
  value_ = reader.I32();
  if (max_ < min_ || value_ < min_ || value_ > max_) reader.BadField("slider range");
}

}  // namespace fw

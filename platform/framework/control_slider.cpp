#include "platform/framework/control_slider.h"

#include <algorithm>

#include "platform/events/events.h"
#include "platform/framework/control_look.h"
#include "platform/framework/template_reader.h"
#include "platform/windows/theme.h"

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

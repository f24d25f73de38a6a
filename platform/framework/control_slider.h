// AGASliderMA: the appearance kit's slider: a thumb on a horizontal (or, when
// taller than wide, vertical) track, with a 32-bit value between a minimum
// and a maximum. Dragging the thumb or pressing the track sets the value;
// the release sends the control's event. Fields (after the control's): i32
// minimum, i32 maximum, i32 value.
#pragma once

#include <functional>

#include "platform/framework/control.h"

namespace fw {

class AGASliderMA : public TControl {
  ORB_FW_DECLARE_CLASS(AGASliderMA)
 public:
  std::int32_t GetValue() const override { return value_; }
  void SetValue(std::int32_t value, bool redraw) override;
  std::int32_t GetMinimum() const { return min_; }
  std::int32_t GetMaximum() const { return max_; }
  void SetLimits(std::int32_t minimum, std::int32_t maximum, bool redraw);
  bool IsVertical() const { return GetSize().v > GetSize().h; }
  // The value for a position along the track (view coordinates).
  std::int32_t ValueAt(const VPoint& where) const;
  VRect ThumbRect() const;

  bool DoMouseCommand(const VPoint& where, const tb::EventRecord& event) override;
  void Draw(const VRect& area) override;
  void ReadFields(TemplateReader& reader) override;

 private:
  std::int32_t min_ = 0;
  std::int32_t max_ = 100;
  std::int32_t value_ = 0;
};

// The thumb's length along the track.
inline constexpr VCoordinate kSliderThumb = 11;

// The appearance's loop over the screen devices that meet the region: each
// is drawn with its depth and, as its bounds, the desktop's client
// rectangle.
using KitDeviceDrawer = std::function<void(std::int16_t depth, const tb::Rect& deviceBounds)>;
void KitDeviceLoopDesktopBounds(tb::RgnHandle rgn, const KitDeviceDrawer& draw);
// The slider's part drawn in each device as picture 1011 (enabled) or 1010,
// centred in the rectangle; false when the picture is missing.
bool KitSliderDrawPicture(const tb::Rect& rect, bool enabled);

}  // namespace fw

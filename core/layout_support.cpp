#include "core/layout_support.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/layout.h"
#include "platform/framework/view.h"
#include "platform/quickdraw/ports.h"

namespace {

ReferencePointFilter gFilter = nullptr;
void* gFilterData = nullptr;

std::uint16_t Shifted(std::uint16_t component, std::int32_t by) {
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(component + by, 0, 65535));
}

}  // namespace

void ContrastAgainstBackground(const LayOutPreferences& preferences, tb::RGBColor& colour) {
  if (!preferences.useWindowColours || !(colour == preferences.backgroundColour)) return;
  if (colour.red == 0 && colour.green == 0 && colour.blue == 0) {
    colour = {0xFFFF, 0xFFFF, 0xFFFF};
    return;
  }
  const std::int32_t brightness =
      (std::int32_t(colour.red) + std::int32_t(colour.green) + std::int32_t(colour.blue)) / 3;
  const std::int32_t by = brightness > 32768 ? -0x4000 : 0x4000;
  colour = {Shifted(colour.red, by), Shifted(colour.green, by), Shifted(colour.blue, by)};
}

void SetPreviewViewsState(fw::TView* dialog, bool flag) {
  if (!dialog) return;
  if (fw::TView* v = dialog->FindSubviewById(fw::MakeID("Pres"))) {
    v->ViewEnable(!flag, true);
    v->Show(!flag, true);
  }
  if (fw::TView* v = dialog->FindSubviewById(fw::MakeID("VW15"))) v->Show(!flag, true);
  if (fw::TView* v = dialog->FindSubviewById(fw::MakeID("PrFr"))) {
    v->ViewEnable(flag, true);
    v->Show(flag, true);
  }
}

ReferencePointFilter SetReferencePointFilter(ReferencePointFilter filter, void* userData) {
  gFilterData = userData;
  return std::exchange(gFilter, filter);
}

bool ReferencePointAccepted(const RealPair& point) {
  return !gFilter || gFilter(point, gFilterData);
}

void SplitDecimalHours(double hours, std::int16_t& wholeHours, std::int16_t& minutes) {
  if (hours > 24) {
    wholeHours = 24;
    minutes = 0;
    return;
  }
  if (!(hours > -32768)) hours = 0;  // nothing sensible below: no hours at all
  wholeHours = static_cast<std::int16_t>(std::trunc(hours));
  minutes = static_cast<std::int16_t>(std::trunc((hours - wholeHours) * 60));
}

double DecimalHoursOfTime(std::int16_t hour, std::int16_t minute, std::int16_t second, bool pm) {
  double h = (hour == 12 ? 0 : hour) + minute / 60.0 + second / 3600.0;
  if (pm) h += 12;
  return h;
}

// Small helpers beside the layout: the pen colour, colours that must not
// vanish into the background, the preview views of the dimension dialogs,
// the reference-point filter and decimal hours.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

struct LayOutPreferences;
struct RealPair;
namespace fw {
class TView;
}

// With the contrast switch on, a colour equal to the background is moved
// away from it: black becomes white, other colours are lowered (bright) or
// raised (dark) by 0x4000 per component, kept within 0..65535.
void ContrastAgainstBackground(const LayOutPreferences& preferences, tb::RGBColor& colour);
// Shows 'Pres' and 'VW15' (and enables 'Pres') when the flag is false, or
// 'PrFr' (enabled) when it is true; each change is redrawn at once.
void SetPreviewViewsState(fw::TView* dialog, bool flag);

// The callback that may refuse reference points, with its user datum.
using ReferencePointFilter = bool (*)(const RealPair& point, void* userData);
// Installs the filter (null: none); answers the one installed before. The
// caller puts that one back when done.
ReferencePointFilter SetReferencePointFilter(ReferencePointFilter filter, void* userData);
// True when no filter is installed or the installed one accepts the point.
bool ReferencePointAccepted(const RealPair& point);

// Hours and minutes of decimal hours; above 24 the hours are 24 and the
// minutes 0.
void SplitDecimalHours(double hours, std::int16_t& wholeHours, std::int16_t& minutes);
// (0 for hour 12, else hour) + minute / 60 + second / 3600, + 12 when pm.
double DecimalHoursOfTime(std::int16_t hour, std::int16_t minute, std::int16_t second, bool pm);

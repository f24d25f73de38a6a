// The plain colours the drawing tests paint with and look for.
#pragma once

#include "platform/quickdraw/qd_types.h"

inline constexpr tb::RGBColor kBlack{0, 0, 0};
inline constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
inline constexpr tb::RGBColor kRed{0xFFFF, 0, 0};
inline constexpr tb::RGBColor kBlue{0, 0, 0xFFFF};

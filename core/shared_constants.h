// The constants every unit of the program keeps its own copy of: the version
// texts, one-character texts, the grey levels of the interface and log10 2.
// Texts are Mac Roman.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/quickdraw/qd_types.h"

inline constexpr std::string_view kVersionText = "2.0.2";
// The product name, the trademark sign, a blank and the version (at most 31).
inline constexpr std::string_view kProductVersionText = "Orbidraft\xAA 2.0.2";
inline constexpr std::string_view kVersionLabelText = "Version 2.0.2";
static_assert(kProductVersionText.size() <= 31);

inline constexpr std::string_view kCarriageReturnText = "\r";
inline constexpr std::string_view kTabText = "\t";
inline constexpr std::string_view kDeltaText = "\xC6";
inline constexpr std::string_view kApostropheText = "'";

inline constexpr tb::RGBColor kGreyLevels[7] = {{0xEEEE, 0xEEEE, 0xEEEE}, {0xDDDD, 0xDDDD, 0xDDDD},
                                                {0xCCCC, 0xCCCC, 0xCCCC}, {0xBBBB, 0xBBBB, 0xBBBB},
                                                {0xAAAA, 0xAAAA, 0xAAAA}, {0x8888, 0x8888, 0x8888},
                                                {0x5555, 0x5555, 0x5555}};

inline constexpr double kLog10Of2 = 0.30102999566398120;

// Mac Roman codes the program draws, measures or tests by number.
#pragma once

#include <cstdint>

namespace tb {

inline constexpr std::uint8_t kCheckMarkChar = 0x12;        // marks a chosen menu item
inline constexpr std::uint8_t kHierarchicalMenuKey = 0x1B;  // item key of a submenu item
inline constexpr std::uint8_t kDegreeChar = 0xA1;           // °
inline constexpr std::uint8_t kTrademarkChar = 0xAA;        // ™
inline constexpr std::uint8_t kDiameterChar = 0xBF;         // ø
inline constexpr std::uint8_t kSquareRootChar = 0xC3;       // √
inline constexpr std::uint8_t kDeltaChar = 0xC6;            // ∆
inline constexpr std::uint8_t kEllipsisChar = 0xC9;         // …
inline constexpr std::uint8_t kNonBreakingSpace = 0xCA;

}  // namespace tb

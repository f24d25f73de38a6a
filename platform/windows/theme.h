// The look of our windows: a plain grey desktop with 3D edges. The sizes here
// are also what the system-metrics calls report, so the program's layout
// arithmetic matches what is drawn.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb::theme {

inline constexpr std::int16_t kMenuBarHeight = 20;       // the frame's menu strip
inline constexpr std::int16_t kFrameWidth = 4;           // sizing border of document windows
inline constexpr std::int16_t kDialogFrameWidth = 3;     // fixed border of dialogs and palettes
inline constexpr std::int16_t kCaptionHeight = 18;       // title bar of documents and dialogs
inline constexpr std::int16_t kSmallCaptionHeight = 14;  // title bar of floating palettes
inline constexpr std::int16_t kCaptionButtonWidth = 16;
inline constexpr std::int16_t kCaptionButtonHeight = 14;
inline constexpr std::int16_t kSmallButtonSize = 11;
inline constexpr std::int16_t kGrowBoxSize = 15;  // the grow box in a content's corner
inline constexpr std::int16_t kScrollBarWidth = 16;
inline constexpr std::int16_t kEdge = 2;  // a 3D edge
inline constexpr std::int16_t kBorder = 1;
inline constexpr std::int16_t kIconicWidth = 160;  // a minimised document window
inline constexpr std::int16_t kCascadeStep = 22;

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t kFace = 0xC0C0C0;
inline constexpr std::uint32_t kShadow = 0x808080;
inline constexpr std::uint32_t kDarkShadow = 0x000000;
inline constexpr std::uint32_t kHighlight = 0xFFFFFF;
inline constexpr std::uint32_t kLight = 0xDFDFDF;
inline constexpr std::uint32_t kActiveCaption = 0x000080;
inline constexpr std::uint32_t kInactiveCaption = 0x808080;
inline constexpr std::uint32_t kCaptionText = 0xFFFFFF;
inline constexpr std::uint32_t kInactiveCaptionText = 0xC0C0C0;
inline constexpr std::uint32_t kWorkspace = 0x808080;  // the MDI client behind documents
inline constexpr std::uint32_t kWindow = 0xFFFFFF;
inline constexpr std::uint32_t kWindowText = 0x000000;
inline constexpr std::uint32_t kDesktop = 0x008080;
inline constexpr std::uint32_t kHighlightFill = 0x000080;
inline constexpr std::uint32_t kHighlightText = 0xFFFFFF;
inline constexpr std::uint32_t kGrayText = 0x808080;
inline constexpr std::uint32_t kInfoBack = 0xFFFFE1;

inline constexpr RGBColor ToRGB(std::uint32_t c) {
  return RGBColor{static_cast<std::uint16_t>(((c >> 16) & 0xFF) * 0x101),
                  static_cast<std::uint16_t>(((c >> 8) & 0xFF) * 0x101),
                  static_cast<std::uint16_t>((c & 0xFF) * 0x101)};
}

}  // namespace tb::theme

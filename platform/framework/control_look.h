// The framework's 3D look for its controls, in the window manager's theme
// colours: bevelled faces, sunken fields, check and radio marks, and text in
// the interface font.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/quickdraw/qd_types.h"

namespace fw::look {

// The framework's named grey levels (red = green = blue).
inline constexpr std::uint16_t kGreyC000 = 0xC000;
inline constexpr std::uint16_t kGreyE3DD = 0xE3DD;
inline constexpr std::uint16_t kGrey4E20 = 0x4E20;

// The interface font: the system font at 12 points.
inline constexpr std::int16_t kInterfaceFont = 0;
inline constexpr std::int16_t kInterfaceSize = 12;

// Fills `r` with a colour given as 0xRRGGBB.
void Fill(const tb::Rect& r, std::uint32_t rgb);
// Frames `r` one pixel wide in a colour.
void Frame(const tb::Rect& r, std::uint32_t rgb);
// A two-pixel 3D edge: raised (light top-left) or sunken.
void Bevel(const tb::Rect& r, bool raised);
// Text in the interface font, in `r`: justification 0 left, 1 centre, -1 right;
// vertically centred on one line. '&' before a letter or digit marks the
// mnemonic, drawn underlined without the mark; "&&" shows one '&'.
void DrawLabel(const tb::Rect& r, std::string_view text, std::int16_t just, std::uint32_t rgb);
std::int16_t LabelWidth(std::string_view text);
// The same in another font and size (a native control's, a static text's).
struct LabelFont {
  std::int16_t font = kInterfaceFont;
  std::int16_t size = kInterfaceSize;
};
void DrawLabel(const tb::Rect& r, std::string_view text, std::int16_t just, std::uint32_t rgb,
               const LabelFont& font);
std::int16_t LabelWidth(std::string_view text, const LabelFont& font);
// A 13-pixel check box or radio button mark at `box`'s top-left.
void DrawCheckMark(const tb::Rect& box, bool on, bool dimmed);
void DrawRadioMark(const tb::Rect& box, bool on, bool dimmed);

}  // namespace fw::look

// How menus look: the font, the sizes of titles and items, and drawing of
// menu texts with their '&' mnemonics (the letter after '&' is underlined,
// "&&" shows one '&').
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/quickdraw/qd_types.h"

namespace tb::menus {

inline constexpr std::int16_t kMenuFont = 0;  // the system font
inline constexpr std::int16_t kMenuFontSize = 11;
inline constexpr std::int16_t kTitlePad = 7;  // each side of a bar title
inline constexpr std::int16_t kBarLeft = 2;   // where the first title starts
inline constexpr std::int16_t kItemHeight = 18;
inline constexpr std::int16_t kSeparatorHeight = 8;
inline constexpr std::int16_t kMarkColumn = 18;   // left of the item text
inline constexpr std::int16_t kIconColumn = 20;   // an item icon and its gap
inline constexpr std::int16_t kRightColumn = 18;  // right of the text (sub-menu arrow)
inline constexpr std::int16_t kKeyGap = 16;       // between the text and the shortcut
inline constexpr std::int16_t kMenuBorder = 3;    // the 3D frame around a menu's items
inline constexpr std::int16_t kMinMenuWidth = 60;

// Sets the current port's font for menu texts.
void UseMenuFont();
// The shown text: '&' markers removed; `mnemonic` (when given) receives the
// index in the shown text of the underlined letter, or -1.
std::string ShownText(std::string_view text, int* mnemonic = nullptr);
// The mnemonic letter (upper case) of a text, or 0.
std::uint8_t MnemonicOf(std::string_view text);
std::int16_t MenuTextWidth(std::string_view text);
// Draws the text with its baseline at (h, v), underlining the mnemonic, in
// the given colour (0xRRGGBB).
void DrawMenuText(std::string_view text, std::int16_t h, std::int16_t v, std::uint32_t color);
// Fills a rectangle with a colour (0xRRGGBB) in the current port.
void FillColor(const Rect& r, std::uint32_t color);
// The ascent of the menu font (for placing baselines).
std::int16_t MenuFontAscent();
// The shortcut text shown for a key equivalent ("Ctrl+K"), empty for none.
std::string ShortcutText(std::uint8_t key);

}  // namespace tb::menus

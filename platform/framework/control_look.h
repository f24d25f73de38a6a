// The framework's 3D look for its controls, in the window manager's theme
// colours: bevelled faces, sunken fields, check and radio marks, and text in
// the interface font.
#pragma once

#include <cstdint>
#include <functional>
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

// ---- Screens of few colours ----------------------------------------------------------
// Every control draws once per screen device its rectangle covers: the look
// above on devices of kColourLookDepth bits per pixel or more, the
// black-and-white look below (black lines and text on white, pressed parts
// inverted, dimmed parts thinned with the 50 % gray pattern: no gray pixel).
// The program installs the device loop its own controls use; without one
// there is one pass at the main screen's depth.
inline constexpr std::int16_t kColourLookDepth = 4;
using DevicePass = std::function<void(std::int16_t depth)>;
using DeviceLoop = void (*)(const tb::Rect& r, const DevicePass& pass);
// Installs a loop (none for the single pass); answers the previous one.
DeviceLoop SetDeviceLoop(DeviceLoop loop);
// Runs `pass` for each device that `r` (in the current port) covers.
void DrawPerDevice(const tb::Rect& r, const DevicePass& pass);
// The depth of the pass in progress (for drawing called from inside one);
// outside every pass, the main screen's.
std::int16_t CurrentPassDepth();

// The black-and-white look's pieces.
void EraseWhite(const tb::Rect& r);
void FrameBlack(const tb::Rect& r);
// Clears every other pixel of `r` (the 50 % gray pattern in bit-clear mode):
// what is drawn there reads as dimmed.
void DimWithGrayPattern(const tb::Rect& r);
// The label in black; dimmed, thinned with the gray pattern; `inverted`
// draws it white (on a black face).
void DrawLabelBW(const tb::Rect& r, std::string_view text, std::int16_t just, bool dimmed,
                 bool inverted = false, const LabelFont& font = LabelFont{});
// A push button: black frame with rounded corners on white, inverted while
// pressed; a default button gets a second, outer frame.
void DrawButtonBW(const tb::Rect& r, std::string_view title, bool pressed, bool dimmed,
                  bool isDefault, const LabelFont& font = LabelFont{});
void DrawCheckMarkBW(const tb::Rect& box, bool on, bool dimmed);
void DrawRadioMarkBW(const tb::Rect& box, bool on, bool dimmed);

}  // namespace fw::look

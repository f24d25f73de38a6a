// Text on the current port: the port's font, face, size, mode and extras;
// drawing at the pen (through the text bottleneck, so pictures record it);
// widths and font information; text turned by an angle.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/fonts/font_manager.h"
#include "platform/fonts/text_mask.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"

namespace tb {

void TextFont(std::int16_t font);
void TextFace(Style face);
void TextMode(std::int16_t mode);
void TextSize(std::int16_t size);
// Fixed-point pixels added to every space (SpaceExtra) or every character.
void SpaceExtra(Fixed extra);
void CharExtra(Fixed extra);

// Draw at the pen's location on the baseline and move the pen by the width.
void DrawChar(std::uint8_t ch);
void DrawString(const Str255& s);
void DrawText(const void* textBuf, std::int16_t firstByte, std::int16_t byteCount);

// Widths in the port's font, face and size (through the measuring
// bottleneck).
std::int16_t CharWidth(std::uint8_t ch);
std::int16_t StringWidth(const Str255& s);
std::int16_t TextWidth(const void* textBuf, std::int16_t firstByte, std::int16_t byteCount);
// The pen offset of each byte boundary of the text in the port's font:
// `charLocs` gets count + 1 entries, from 0 to the width the text draws in.
// Right-to-left and joined text give each character the room of the glyphs
// it becomes, in the order the bytes are stored.
void MeasureText(std::int16_t count, const void* textAddr, std::int16_t* charLocs);

// Where each byte's character of the text is drawn in the port's font, from
// the pen: right-to-left text shows in the order it reads.
std::vector<TextCharBox> MeasureTextBoxes(std::span<const std::uint8_t> text);

void GetFontInfo(FontInfo* info);

// Smoothed (anti-aliased) text, on by default for every size. Text drawn
// unsmoothed, or smaller than `minFontSize` points, covers each pixel fully
// or not at all, as on a 1-bit screen; dimmed text (grayishTextOr) then inks
// every other pixel of its strokes, the 50 % gray pattern, instead of a
// lighter colour.
void SetAntiAliasedTextEnabled(bool enable, std::int16_t minFontSize);
bool IsAntiAliasedTextEnabled(std::int16_t* minFontSize);

// The font selection of a port (size 0 reads as the default size).
FontSpec PortFontSpec(const CGrafPort& port);

// Draws text turned counter-clockwise by `degrees` around the pen, in the
// port's font, face, size and fore colour, leaving the background as it is.
// The pen moves along the turned baseline. Turned text is not recorded into
// pictures.
void DrawTextTurned(const void* textBuf, std::int16_t byteCount, double degrees);

}  // namespace tb

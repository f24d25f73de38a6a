// The utilities unit's colour, picture, styled-text and media helpers.
//
// Colours: percent conversions of 16-bit components and the preset table
// that the colour menus walk (22 entries; index n is taken modulo 22, and 0 or
// a negative remainder leaves the colour as it was).
//
// Styled text: `ScaleStyledText` multiplies every style of a styled edit
// record by a factor (text sizes through `ClampScaleFactor`, which keeps them
// between 2 and 3000 points and counts every size it had to change), and can
// widen the record until its line count is what it was before.
// `MeasureStyledTextLines` estimates the width and line height a record needs.
//
// Pictures: `DrawPictureWithMode` draws a picture through the shared
// offscreen image so that a transfer mode applies to the whole picture (mode
// 1 draws only its dark parts); `DrawPictureInRect` draws a picture button's
// face. `RenderPictureToGlobalBitmap` turns a picture into a packed
// device-independent bitmap for the clipboard; `ReadPictureFile` and
// `ImportImageAsPicture` read picture files.
//
// Media: the movie and 3D exchange checks answer from what the program
// itself registered at start-up (the movie layer over FFmpeg, the 3DMF
// exchange); nothing outside the program is searched.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/textedit/te_types.h"

// ---- Colours

// component (its low 16 bits, unsigned) × 100 / 65535.
std::int32_t ComponentToPercent(std::int32_t component);
// percent × 65535 / 100.
std::int32_t PercentToComponent(std::int32_t percent);
// Each out byte is 255 minus its input byte.
void MakeColourAndInverseBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                               std::uint8_t* outRed, std::uint8_t* outGreen, std::uint8_t* outBlue);
void PresetColourByIndex(std::int32_t index, tb::RGBColor& colour);
// The program's private clipboard kind, 'ObDr'.
std::uint32_t ClipboardKindCode();

// ---- Styled text

// The size rounded to a whole number after clamping: below 1.5 it becomes 2
// (the raised count grows), above 3000 it becomes 3000 (the lowered count
// grows).
std::int16_t ClampScaleFactor(double size);
void ResetFontCounters();
void GetFontCounters(std::int32_t* lowered, std::int32_t* raised);

// Scales every style of a styled record by `factor` (line heights at least 3,
// ascents at least 2, sizes through `ClampScaleFactor`) and recomputes the
// line breaks. With `keepLines` the record's rectangles are scaled too (within
// ±30000) and the destination and view rectangles are widened or narrowed,
// in at most 100 steps, until the line count is what it was before. A factor
// of exactly 1, or a plain record, changes nothing.
void ScaleStyledText(tb::TEHandle text, double factor, bool keepLines);
// The same operation under the name the tools use for text elements.
inline void ScaleShapeHandle(tb::TEHandle text, double factor, bool rectangles) {
  ScaleStyledText(text, factor, rectangles);
}

// The largest line height and 'M'-based width estimate over the record's
// style runs, in the current port. When both are non-zero the width is
// multiplied by the number of columns the text needs to stay under 20000
// pixels of height (at most 30000). A plain record, or a height of 0, gives
// the values found so far without the column step.
void MeasureStyledTextLines(tb::TEHandle text, std::int16_t* width, std::int16_t* height);

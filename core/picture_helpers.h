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
#include <filesystem>

#include "core/offscreen.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/scrap/global_memory.h"
#include "platform/textedit/te_types.h"

// ---- Colours

// component (its low 16 bits, unsigned) × 100 / 65535.
std::int32_t ComponentToPercent(std::int32_t component);
// percent × 65535 / 100.
std::int32_t PercentToComponent(std::int32_t percent);
void PresetColourByIndex(std::int32_t index, tb::RGBColor& colour);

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

// ---- Pictures

// Draws the picture into the shared offscreen image at its own size, then
// copies that into `destination` of the current port in `foreground` and
// `background` with the transfer mode: mode 1 draws only the picture's dark
// parts, in the foreground colour. A picture larger than the shared image
// goes through an offscreen of its own size.
void DrawPictureWithMode(tb::PicHandle picture, const tb::Rect& destination,
                         const tb::RGBColor& foreground, const tb::RGBColor& background,
                         std::int16_t mode);

// The colours of picture buttons: the face, the face of a pressed button,
// the light and shadow of the bevel and of engraved pictures.
struct PictureButtonColours {
  tb::RGBColor face{0xDDDD, 0xDDDD, 0xDDDD};
  tb::RGBColor pressedFace{0xEEEE, 0xEEEE, 0xEEEE};
  tb::RGBColor light{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBColor shadow{0x8080, 0x8080, 0x8080};
};
// Where the colours come from when a button is drawn (the user interface's
// 3D-look colours, installed by it); null restores the fixed defaults above.
using PictureButtonColoursProc = PictureButtonColours (*)();
void SetPictureButtonColoursProc(PictureButtonColoursProc proc);

// A picture button face in `rect`: filled (in the pressed face colour when
// pressed and not framed, else the face colour) when `filled` or `framed`;
// the picture of `pictureId` (none for 0 or a missing picture) scaled into
// the rectangle or, `centred`, at its own size in the middle; `engraved`
// draws it twice, light one pixel right and down, then its dark parts in
// the shadow colour; otherwise it is drawn as it is, one pixel right and
// down when pressed. `framed` adds the one-pixel bevel, sunken when pressed.
void DrawPictureInRect(std::int16_t pictureId, const tb::Rect& rect, bool engraved, bool pressed,
                       bool centred, bool framed, bool filled);

// The picture on white at its own size as a packed device-independent
// bitmap (32-bit, rows bottom-up) in new movable global memory; null when
// any step fails.
w32::HGLOBAL RenderPictureToGlobalBitmap(tb::PicHandle picture);

// Reads a picture file (its bytes after the 512-byte header, in host
// order) into a new picture. A file too short to hold a picture gives -39
// and nothing stays allocated; on any error `*picture` is null. With
// `deleteFile` the file is deleted afterwards.
std::int16_t ReadPictureFile(const FileSpecRecord& file, tb::PicHandle* picture, bool deleteFile);
// Lets the user choose an image and reads it as a picture: 0 with a null
// picture when cancelled, -1 when the file is no picture the program can
// convert, else ReadPictureFile's result (a failure is reported to the user).
// `name` (when given) receives the chosen file's name, at most 63
// characters.
std::int16_t ImportImageAsPicture(tb::PicHandle* picture, tb::Str63* name);
// Converts an image file that is not a picture (of import kind `kind`) into
// a picture the caller owns; 0 on success, any failure reported. The
// graphics filters install it; without one no such file converts. Answers
// the routine installed before.
using ImageToPictureProc = std::int16_t (*)(const std::filesystem::path& file, std::int16_t kind,
                                            tb::PicHandle* picture);
ImageToPictureProc SetImageToPictureProc(ImageToPictureProc proc);

// ---- Media checks

// 0 when movies can be written (the media library has the QuickTime movie
// muxer and an H.264 or Motion JPEG encoder), -1 when it cannot.
std::int16_t RequireQuickTime3();
// The presence query: 0 with 0x0300 in `version` when movies can be
// written, else -5551 with 0.
std::int16_t QuickTimeVersionHigh(std::int16_t* version);
// Whether the program's own 3DMF exchange registered itself at start-up.
bool QuickDraw3DAvailable();
inline bool QuickDraw3DInstalled() { return QuickDraw3DAvailable(); }
void SetQuickDraw3DExchangeRegistered(bool registered);

// The unit's start-up: empties the alert parameters, sets the scratch buffer
// up and clears the shared offscreen record.
void InitPictureHelpersUnit();

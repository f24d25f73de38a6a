// Rendered glyphs, cached by font, bold/italic bits, pixel size, code and
// rendering (smoothed or 1-bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/fonts/font_manager.h"

namespace tb {

// A glyph's coverage (0-255 per pixel, rows top to bottom) placed relative to
// the pen: its top-left pixel is at (pen.h + left, pen.v - top).
struct Glyph {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> alpha;
  std::int32_t advance = 0;  // whole pixels, synthesized bold included
};

// The pixel size of a spec in 26.6, after its scale; clamped to what can be
// rendered.
struct PixelSize {
  std::int32_t width26;
  std::int32_t height26;
};
PixelSize ScaledPixelSize(const FontSpec& spec);

// `code` is a character of the font's script: one byte, or for a two-byte
// character its lead byte times 256 plus its trail byte.
// `mono`: the glyph rendered for a 1-bit device, each pixel ink (255) or
// none (0), thin strokes kept; the same placement and advance.
const Glyph& GetGlyph(const FontSpec& spec, std::uint16_t code, bool mono = false);

// The glyph `index` of the font's selected face, or of the face that stands
// in for it when `fromFallback` (glyphs chosen by shaping a text).
const Glyph& GetGlyphAtIndex(const FontSpec& spec, std::uint32_t index, bool fromFallback,
                             bool mono = false);

// The Unicode character drawn for a character of the font's script (one
// byte, or lead * 256 + trail); 0 for codes that draw nothing.
char32_t GlyphCharacter(std::int16_t font, std::uint16_t code);
// The character of the font's script at `i` of the text; advances `i`.
std::uint16_t NextGlyphCode(std::int16_t font, std::span<const std::uint8_t> text, std::size_t& i);
// The advance of one character of the font's script in whole pixels, faces
// included.
std::int16_t ScriptCharAdvance(const FontSpec& spec, std::uint16_t code);

void FlushGlyphCache();

}  // namespace tb

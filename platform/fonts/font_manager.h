// Fonts by number, size and face: metrics, character widths and rendered
// glyphs. Sizes are whole points at 72 dpi, so one point is one pixel, as on
// the toolbox. Text is in the character set of the font's script (Mac Roman
// for Roman fonts, every byte one character); glyph_cache.h reads the
// characters of the other scripts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fonts/font_numbers.h"

namespace tb {

// Face bits of TextFace (the drawing layer names them bold, italic ...).
using Style = std::uint8_t;
inline constexpr Style kFaceBold = 1;
inline constexpr Style kFaceItalic = 2;
inline constexpr Style kFaceUnderline = 4;
inline constexpr Style kFaceOutline = 8;
inline constexpr Style kFaceShadow = 16;
inline constexpr Style kFaceCondense = 32;
inline constexpr Style kFaceExtend = 64;

// The size used when a port asks for size 0.
inline constexpr std::int16_t kDefaultFontSize = 12;

struct FontInfo {
  std::int16_t ascent;
  std::int16_t descent;
  std::int16_t widMax;
  std::int16_t leading;
};
static_assert(sizeof(FontInfo) == 8);

// One font as the text routines select it. The scale stretches the size
// horizontally and vertically (numerator / denominator), as scaled picture
// playback and StdText's scaling ask.
struct FontSpec {
  std::int16_t font = systemFont;
  std::int16_t size = kDefaultFontSize;
  Style face = 0;
  std::int16_t numerH = 1, numerV = 1, denomH = 1, denomV = 1;
};

// True when the family of the number resolves to an installed font (scalable
// fonts exist at every size). False for sizes below 1 or above 32767.
bool RealFont(std::int16_t fontNum, std::int16_t size);

// Ascent, descent, widest advance and leading, rounded up to pixels.
FontInfo FontMetrics(const FontSpec& spec);

// The advance of one character in whole pixels, faces included.
std::int16_t CharAdvance(const FontSpec& spec, std::uint8_t code);
// The advance of a run: the sum of its characters' advances.
std::int32_t TextAdvance(const FontSpec& spec, std::span<const std::uint8_t> text);

// The Unicode character drawn for a Mac Roman code; 0 for codes that draw
// nothing (the control codes, apart from the menu symbols 17-19).
char32_t GlyphCharacter(std::uint8_t code);

// Drops every cached glyph and face (tests; after fonts change).
void FlushFontCaches();
// Glyphs in the cache (tests and benchmarks).
std::size_t CachedGlyphCount();

}  // namespace tb

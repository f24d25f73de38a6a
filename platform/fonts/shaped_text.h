// Text of the scripts whose letters change with their neighbours or run right
// to left: Hebrew, Arabic, Thai and the Indic scripts (Devanagari, Bengali,
// Gurmukhi, Gujarati, Oriya, Tamil, Telugu, Kannada, Malayalam). Their runs
// are kept in logical order; here a run's characters are put in visual order
// (FriBidi, the Unicode bidirectional algorithm, with the direction of the
// run's first strong letter) and each stretch of one direction is shaped by
// HarfBuzz with the FreeType face the glyph cache draws with: Arabic letters
// take their joined forms, Thai and Hebrew marks sit over or under their
// base, Indic consonants join into conjuncts and vowel signs take their
// places around their consonant. The glyphs come out left to right with
// their pen positions, so drawing and measuring read the same layout. Each
// glyph's advance is rounded to whole pixels, as the other scripts'
// characters are. Other scripts never pass through here, and their drawing
// stays as it was.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/fonts/font_manager.h"

namespace tb {

// True for the scripts drawn through shaping.
bool IsShapedScript(int script);
// The language fontconfig names the script's glyphs by ("he", "ar", "th",
// "hi", "bn", "pa", "gu", "or", "ta", "te", "kn", "ml"); null for the other
// scripts.
const char* ShapedScriptLanguage(int script);
// True when the font's script is one of them.
bool IsShapedFont(std::int16_t font);

// One letter's part of a ligature: the letter stored at byte `offset` (with
// the marks on it) takes [left, right) of the glyph's room, 16.16 pixels
// from the glyph's pen.
struct LigaturePart {
  std::size_t offset = 0;
  std::int64_t left = 0, right = 0;
};

struct ShapedGlyph {
  std::uint32_t index = 0;    // glyph index in the face
  bool fromFallback = false;  // of the face that stands in for the font
  std::int64_t pen = 0;       // pen position before the glyph, 16.16 pixels
  std::int32_t dx = 0;        // the glyph's offset from the pen, whole pixels
  std::int32_t dy = 0;        //   (dy up)
  std::size_t offset = 0;     // byte offset of the character it draws
  std::int64_t step = 0;      // how far it moves the pen, 16.16 pixels
  bool rtl = false;           // of a stretch that reads right to left
  // A glyph that stands for several letters of Arabic, Hebrew or Latin (a
  // ligature, such as lam-alef): each letter's part of its room, in stored
  // order, so that each has a caret place of its own. Empty for a glyph of
  // one letter, and for an Indic conjunct or a Thai cluster, which are one
  // unit of their writing.
  std::vector<LigaturePart> parts;
};

struct ShapedRun {
  std::vector<ShapedGlyph> glyphs;  // left to right
  std::int64_t advance = 0;         // 16.16 pixels
};

// The run's glyphs. `charExtra` is added after every glyph that takes room,
// `spaceExtra` after each space (16.16 pixels, already scaled). Control codes
// and codes the character set leaves unnamed draw nothing and take no room.
ShapedRun ShapeText(const FontSpec& spec, std::span<const std::uint8_t> text,
                    std::int64_t charExtra = 0, std::int64_t spaceExtra = 0);

// A ligature's room [0, step) split among its `letters` letters, each
// letter's [left, right) in stored order: the first letter at the right
// when `rtl`. `carets` are the font's caret positions in the glyph (16.16
// from the pen, in any order); they are used when there is one between each
// two letters and each stands strictly inside the room, apart from the
// others. Otherwise the letters share the room evenly.
std::vector<std::pair<std::int64_t, std::int64_t>> SplitLigature(std::int64_t step,
                                                                 std::vector<std::int64_t> carets,
                                                                 std::size_t letters, bool rtl);

// A stretch of a line's text in one font, in stored order: bytes
// [from, to) of the line.
struct FontRun {
  std::size_t from = 0, to = 0;
  std::int16_t font = 0;
};

// A piece of a line as it shows: bytes [from, to) of the line, all of one
// font run (`run`, its index) and one direction.
struct VisualPiece {
  std::size_t from = 0, to = 0;
  std::size_t run = 0;
  bool rtl = false;  // the piece reads right to left
};

// The pieces of a line whose runs are in several fonts, left to right as the
// line shows. The line's characters (each run's read through its font's
// character set) are ordered as one paragraph by the bidirectional
// algorithm, its direction from the line's first strong letter. A piece
// drawn with its run's font, on its own and left to right, shows in the
// right order: a right-to-left stretch of a shaped font is ordered by
// ShapeText (it holds a right-to-left letter, so ShapeText takes its
// direction), and any other right-to-left stretch comes as one piece per
// character. Runs left to right come out whole: a line all left to right
// comes out as its runs, in stored order.
std::vector<VisualPiece> VisualLineOrder(std::span<const std::uint8_t> line,
                                         std::span<const FontRun> runs);

// The mirror image of a bracket or another character with a mirror in
// the bidirectional algorithm, as a code of the font's character set: what
// a character read right to left and drawn on its own (not shaped with
// right-to-left letters) shows as. Empty when `character` is not one
// character with a mirror, or the font's character set lacks the mirror.
std::vector<std::uint8_t> MirroredCharacter(std::int16_t font,
                                            std::span<const std::uint8_t> character);

// Lets go of the shaping fonts (before the faces close).
void FlushShapingFonts();

}  // namespace tb

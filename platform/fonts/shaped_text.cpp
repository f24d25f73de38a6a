#include "platform/fonts/shaped_text.h"

#include <fribidi.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/fonts/font_faces.h"
#include "platform/fonts/glyph_cache.h"
#include "platform/fonts/script_fonts.h"
#include "platform/fonts/style_extra.h"
#include "platform/text/script_text.h"

namespace tb {
namespace {

// HarfBuzz fonts over the FreeType faces, one each, made once and let go
// when the program ends.
struct FontTable {
  std::map<FT_Face, hb_font_t*> fonts;
  ~FontTable() {
    for (auto& [face, font] : fonts) hb_font_destroy(font);
  }
};
std::map<FT_Face, hb_font_t*>& ShapingFonts() {
  static FontTable table;
  return table.fonts;
}

// The HarfBuzz font of a face at the pixel size, glyphs loaded as the glyph
// cache loads them (hinted outlines) so that advances agree.
hb_font_t* ShapingFont(FT_Face face, const PixelSize& ps) {
  SetFaceSize(face, ps.width26, ps.height26);
  hb_font_t*& font = ShapingFonts()[face];
  if (!font) {
    font = hb_ft_font_create_referenced(face);
    hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
  }
  hb_ft_font_changed(font);
  return font;
}

// One stretch of characters of one embedding level, in logical order.
struct LevelRun {
  std::size_t from, to;
  FriBidiLevel level;
};

// The embedding levels of a text as a paragraph of its own, its direction
// from its first strong letter.
std::vector<FriBidiLevel> Levels(const std::vector<char32_t>& chars) {
  const auto n = static_cast<FriBidiStrIndex>(chars.size());
  std::vector<FriBidiChar> fchars(chars.begin(), chars.end());
  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  std::vector<FriBidiLevel> levels(chars.size(), 0);
  fribidi_get_bidi_types(fchars.data(), n, types.data());
  fribidi_get_bracket_types(fchars.data(), n, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                          levels.data()) == 0)
    std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
  return levels;
}

// Stretches (each with a `level`) from logical to visual order: from the
// highest level down to the lowest odd one, each sequence of stretches at
// that level or above is reversed.
template <class Stretch>
void ReorderByLevel(std::vector<Stretch>& runs) {
  if (runs.empty()) return;
  FriBidiLevel highest = 0, lowestOdd = std::numeric_limits<FriBidiLevel>::max();
  for (const Stretch& r : runs) {
    highest = std::max(highest, r.level);
    if (r.level % 2) lowestOdd = std::min(lowestOdd, r.level);
  }
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && runs[j].level >= level) ++j;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                   runs.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
}

// The stretches of equal level in visual order.
std::vector<LevelRun> VisualRuns(const std::vector<FriBidiLevel>& levels) {
  std::vector<LevelRun> runs;
  for (std::size_t i = 0; i < levels.size();) {
    std::size_t j = i;
    while (j < levels.size() && levels[j] == levels[i]) ++j;
    runs.push_back({i, j, levels[i]});
    i = j;
  }
  ReorderByLevel(runs);
  return runs;
}

// How many of the characters beyond ASCII the face has a glyph for.
std::size_t Covered(FT_Face face, const std::vector<char32_t>& chars) {
  std::size_t n = 0;
  for (char32_t c : chars)
    if (c >= 0x80 && FT_Get_Char_Index(face, c) != 0) ++n;
  return n;
}

// True for the characters whose ligatures are split among their letters:
// Latin, Hebrew and Arabic letters and their marks. An Indic conjunct or a
// Thai cluster stays one unit.
bool SplitsLigatures(char32_t c) {
  return c < 0x250 || (c >= 0x300 && c < 0x370) || (c >= 0x1E00 && c < 0x1F00) ||
         (c >= 0x590 && c < 0x700) || (c >= 0x750 && c < 0x780) || (c >= 0x8A0 && c < 0x900) ||
         (c >= 0xFB00 && c < 0xFB07) || (c >= 0xFB1D && c < 0xFE00) || (c >= 0xFE70 && c < 0xFF00);
}

// A mark drawn on the letter before it, or a joiner: not a letter of its own.
bool IsMarkOrJoiner(char32_t c) {
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
      return true;
    default:
      return false;
  }
}

// Gives each ligature among one stretch's glyphs (`info` from HarfBuzz, in
// the order of `glyphs`) its letters' parts. A cluster whose characters
// became a single glyph that takes room, with more than one letter among
// them, is a ligature: each letter, with the marks that follow it, gets a
// part of that glyph, cut at the font's ligature carets or else evenly. A
// cluster of one letter and its marks stays whole, unless the font's carets
// give each of its characters a place.
void SplitLigatures(hb_font_t* font, const std::vector<char32_t>& chars,
                    const std::vector<std::size_t>& offsets, std::size_t runEnd,
                    hb_direction_t direction, const hb_glyph_info_t* info,
                    std::span<ShapedGlyph> glyphs) {
  // A cluster's characters end where the next cluster in stored order starts.
  std::vector<std::size_t> starts;
  for (std::size_t k = 0; k < glyphs.size(); ++k) starts.push_back(info[k].cluster);
  std::sort(starts.begin(), starts.end());
  for (std::size_t k = 0; k < glyphs.size();) {
    const std::size_t from = info[k].cluster;
    std::size_t j = k;
    std::size_t roomy = glyphs.size(), roomyCount = 0;
    for (; j < glyphs.size() && info[j].cluster == from; ++j)
      if (glyphs[j].step != 0) {
        roomy = j;
        ++roomyCount;
      }
    const auto next = std::upper_bound(starts.begin(), starts.end(), from);
    const std::size_t to = next == starts.end() ? runEnd : *next;
    k = j;
    if (roomyCount != 1) continue;
    // The cluster's letters, each with the marks after it, and all its
    // characters (an ISCII halant's joiner shares its byte).
    std::vector<std::size_t> letters, all;
    bool splits = true;
    for (std::size_t c = from; c < to && splits; ++c) {
      if (c > from && offsets[c] == offsets[c - 1]) continue;
      splits = SplitsLigatures(chars[c]);
      if (c == from || !IsMarkOrJoiner(chars[c])) letters.push_back(c);
      all.push_back(c);
    }
    if (!splits || all.size() < 2) continue;
    ShapedGlyph& g = glyphs[roomy];
    hb_position_t found[16];
    unsigned count = 16;
    hb_ot_layout_get_ligature_carets(font, direction, g.index, 0, &count, found);
    std::vector<std::int64_t> carets;
    for (unsigned c = 0; c < count; ++c)
      carets.push_back((static_cast<std::int64_t>(g.dx) << 16) +
                       (static_cast<std::int64_t>(found[c]) << 10));  // 26.6 to 16.16
    const std::vector<std::size_t>& units =
        carets.size() + 1 == all.size() && all.size() > letters.size() ? all : letters;
    if (units.size() < 2) continue;
    const auto split = SplitLigature(g.step, carets, units.size(), g.rtl);
    for (std::size_t u = 0; u < units.size(); ++u)
      g.parts.push_back({offsets[units[u]], split[u].first, split[u].second});
  }
}

}  // namespace

std::vector<std::pair<std::int64_t, std::int64_t>> SplitLigature(std::int64_t step,
                                                                 std::vector<std::int64_t> carets,
                                                                 std::size_t letters, bool rtl) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  if (letters == 0) return out;
  std::sort(carets.begin(), carets.end());
  bool fromFont = carets.size() + 1 == letters;
  for (std::size_t i = 0; i < carets.size() && fromFont; ++i)
    fromFont = carets[i] > (i == 0 ? 0 : carets[i - 1]) && carets[i] < step;
  const auto n = static_cast<std::int64_t>(letters);
  std::int64_t left = 0;
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::int64_t right = i == n     ? step
                               : fromFont ? carets[static_cast<std::size_t>(i - 1)]
                                          : step * i / n;
    out.emplace_back(left, right);
    left = right;
  }
  // Left to right so far; the first letter of a right-to-left one is at
  // the right.
  if (rtl) std::reverse(out.begin(), out.end());
  return out;
}

bool IsShapedScript(int script) { return ShapedScriptLanguage(script) != nullptr; }

const char* ShapedScriptLanguage(int script) {
  switch (TextScriptOf(script)) {
    case kHebrewScript:
      return "he";
    case kArabicScript:
      return "ar";
    case kThaiScript:
      return "th";
    case kDevanagariScript:
      return "hi";
    case kBengaliScript:
      return "bn";
    case kGurmukhiScript:
      return "pa";
    case kGujaratiScript:
      return "gu";
    case kOriyaScript:
      return "or";
    case kTamilScript:
      return "ta";
    case kTeluguScript:
      return "te";
    case kKannadaScript:
      return "kn";
    case kMalayalamScript:
      return "ml";
    default:
      return nullptr;
  }
}

bool IsShapedFont(std::int16_t font) { return IsShapedScript(ScriptOfFont(font)); }

ShapedRun ShapeText(const FontSpec& spec, std::span<const std::uint8_t> text,
                    std::int64_t charExtra, std::int64_t spaceExtra) {
  ShapedRun out;
  // The characters that draw, in logical order.
  std::vector<char32_t> chars;
  std::vector<std::size_t> offsets;
  chars.reserve(text.size());
  offsets.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const std::uint16_t code = NextGlyphCode(spec.font, text, i);
    const char32_t c = GlyphCharacter(spec.font, code);
    if (c == 0) continue;
    chars.push_back(c);
    offsets.push_back(at);
    // ISCII's halant pairs are the virama and a joiner, both of the code.
    if (const char32_t joiner = ScriptCharJoiner(ScriptOfFont(spec.font), code)) {
      chars.push_back(joiner);
      offsets.push_back(at);
    }
  }
  if (chars.empty()) return out;

  const FaceSelection& sel = SelectFace(spec.font, spec.face & (kFaceBold | kFaceItalic));
  const bool useFallback =
      sel.fallback != sel.face && Covered(sel.face, chars) < Covered(sel.fallback, chars);
  const PixelSize ps = ScaledPixelSize(spec);
  hb_font_t* font = ShapingFont(useFallback ? sel.fallback : sel.face, ps);

  // Levels of the run as a paragraph of its own, its direction from its
  // first strong letter.
  const std::vector<FriBidiLevel> levels = Levels(chars);

  const std::int32_t boldExtra26 = sel.synthBold ? 64 : 0;
  const std::int32_t styleExtra = StyleExtraWidth(spec.face);
  hb_buffer_t* buffer = hb_buffer_create();
  std::int64_t pen = 0;
  for (const LevelRun& run : VisualRuns(levels)) {
    hb_buffer_clear_contents(buffer);
    // The whole text is context, so that letters join across stretches.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(chars.data()),
                        static_cast<int>(chars.size()), static_cast<unsigned>(run.from),
                        static_cast<int>(run.to - run.from));
    hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    const std::size_t first = out.glyphs.size();
    for (unsigned k = 0; k < count; ++k) {
      ShapedGlyph g;
      g.index = info[k].codepoint;
      g.fromFallback = useFallback;
      g.pen = pen;
      g.dx = static_cast<std::int32_t>(std::lround(pos[k].x_offset / 64.0));
      g.dy = static_cast<std::int32_t>(std::lround(pos[k].y_offset / 64.0));
      g.offset = offsets[info[k].cluster];
      g.rtl = run.level % 2 != 0;
      if (pos[k].x_advance != 0) {
        const std::int32_t px = (pos[k].x_advance + boldExtra26 + 32) >> 6;
        g.step = (static_cast<std::int64_t>(std::max(0, px + styleExtra)) << 16) + charExtra;
        if (chars[info[k].cluster] == U' ') g.step += spaceExtra;
      }
      pen += g.step;
      out.glyphs.push_back(g);
    }
    SplitLigatures(font, chars, offsets, run.to, hb_buffer_get_direction(buffer), info,
                   std::span(out.glyphs).subspan(first));
  }
  hb_buffer_destroy(buffer);
  out.advance = pen;
  return out;
}

std::vector<VisualPiece> VisualLineOrder(std::span<const std::uint8_t> line,
                                         std::span<const FontRun> runs) {
  // The line's characters in stored order: where each starts and ends, its
  // run, and the Unicode character it is (codes the character set leaves
  // unnamed are neutral).
  struct Char {
    std::size_t from, to, run;
  };
  std::vector<Char> where;
  std::vector<char32_t> chars;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::size_t from = std::min(runs[r].from, line.size());
    const std::size_t to = std::clamp(runs[r].to, from, line.size());
    const std::span<const std::uint8_t> bytes = line.subspan(from, to - from);
    const int script = TextScriptOf(ScriptOfFont(runs[r].font));
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t at = i;
      const std::uint16_t code = NextGlyphCode(runs[r].font, bytes, i);
      const char32_t c = ScriptCharToUnicode(script, code);
      where.push_back({from + at, from + i, r});
      chars.push_back(c == 0 ? U'\uFFFD' : c);
      if (const char32_t joiner = ScriptCharJoiner(script, code)) {
        where.push_back({from + at, from + i, r});
        chars.push_back(joiner);
      }
    }
  }
  const std::vector<FriBidiLevel> levels = Levels(chars);

  // Stretches of one run and one level. A right-to-left one is drawn left to
  // right on its own: a shaped font's holding a right-to-left letter is put
  // in order by ShapeText; any other one is cut into its characters, each
  // drawn alone.
  struct Stretch {
    VisualPiece piece;
    FriBidiLevel level;
  };
  std::vector<Stretch> stretches;
  for (std::size_t i = 0; i < where.size();) {
    std::size_t j = i + 1;
    while (j < where.size() && where[j].run == where[i].run && levels[j] == levels[i]) ++j;
    const bool rtl = levels[i] % 2 != 0;
    bool whole = !rtl;
    if (rtl && IsShapedFont(runs[where[i].run].font)) {
      for (std::size_t k = i; k < j && !whole; ++k)
        whole = FRIBIDI_IS_LETTER(fribidi_get_bidi_type(chars[k])) &&
                FRIBIDI_IS_RTL(fribidi_get_bidi_type(chars[k]));
    }
    if (whole) {
      stretches.push_back({{where[i].from, where[j - 1].to, where[i].run, rtl}, levels[i]});
    } else {
      for (std::size_t k = i; k < j; ++k)
        stretches.push_back({{where[k].from, where[k].to, where[k].run, rtl}, levels[k]});
    }
    i = j;
  }
  ReorderByLevel(stretches);
  std::vector<VisualPiece> out;
  out.reserve(stretches.size());
  for (const Stretch& s : stretches) out.push_back(s.piece);
  return out;
}

std::vector<std::uint8_t> MirroredCharacter(std::int16_t font,
                                            std::span<const std::uint8_t> character) {
  if (character.empty()) return {};
  std::size_t i = 0;
  const int script = TextScriptOf(ScriptOfFont(font));
  const char32_t c = ScriptCharToUnicode(script, NextGlyphCode(font, character, i));
  FriBidiChar mirror = 0;
  if (c == 0 || i != character.size() || !fribidi_get_mirror_char(c, &mirror) || mirror == c) return {};
  const std::string bytes = UnicodeToScriptChar(script, mirror);
  return {bytes.begin(), bytes.end()};
}

void FlushShapingFonts() {
  for (auto& [face, font] : ShapingFonts()) hb_font_destroy(font);
  ShapingFonts().clear();
}

}  // namespace tb

#include "filters/glyph_runs.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>

#include "filters/module_text.h"

namespace modtext {
namespace {

// One installed font: its characters for choosing it, the cairo face that
// draws it and the HarfBuzz font that lays it out, both over the same file
// so that glyph numbers agree. HarfBuzz works in font units (unscaled
// outlines, as a vector page wants them).
struct Font {
  FcCharSet* charset = nullptr;
  cairo_font_face_t* face = nullptr;
  hb_font_t* hb = nullptr;
  unsigned upem = 1000;

  bool Has(char32_t c) const { return charset && FcCharSetHasChar(charset, c); }
  ~Font() {
    if (charset) FcCharSetDestroy(charset);
    if (face) cairo_font_face_destroy(face);
    if (hb) hb_font_destroy(hb);
  }
};

// The fontconfig language of the scripts whose letters join, stack or run
// right to left (the screen's fallback for them); null for the others.
const char* LanguageOf(hb_script_t script) {
  switch (script) {
    case HB_SCRIPT_HEBREW:
      return "he";
    case HB_SCRIPT_ARABIC:
      return "ar";
    case HB_SCRIPT_THAI:
      return "th";
    case HB_SCRIPT_DEVANAGARI:
      return "hi";
    default:
      return nullptr;
  }
}

// The features turned off for the scripts drawn letter by letter.
const hb_feature_t kAsTheyStand[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

bool IsNeutral(hb_script_t s) {
  return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

bool IsMark(hb_unicode_funcs_t* uf, char32_t c) {
  const hb_unicode_general_category_t g = hb_unicode_general_category(uf, c);
  return g == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         g == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         g == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

}  // namespace

struct GlyphShaper::Fonts {
  std::map<std::pair<std::string, int>, std::unique_ptr<Font>> byFile;
  std::map<std::string, Font*> byFamily;
  std::map<std::pair<std::string, char32_t>, Font*> byCharacter;

  // The font of a pattern fontconfig found; null when it names no file
  // that opens.
  Font* Open(FcPattern* found) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch || !file) return nullptr;
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    const std::string path(reinterpret_cast<const char*>(file));
    auto& slot = byFile[{path, index}];
    if (slot) return slot.get();
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    const bool empty = hb_blob_get_length(blob) == 0;
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(index));
    hb_blob_destroy(blob);
    if (empty || hb_face_get_glyph_count(hbFace) == 0) {
      hb_face_destroy(hbFace);
      byFile.erase({path, index});
      return nullptr;
    }
    auto font = std::make_unique<Font>();
    font->upem = std::max(1u, hb_face_get_upem(hbFace));
    font->hb = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(found, FC_CHARSET, 0, &charset) == FcResultMatch && charset)
      font->charset = FcCharSetCopy(charset);
    // Only the file: cairo draws the outlines as they are.
    FcPattern* just = FcPatternCreate();
    FcPatternAddString(just, FC_FILE, file);
    FcPatternAddInteger(just, FC_INDEX, index);
    font->face = cairo_ft_font_face_create_for_pattern(just);
    FcPatternDestroy(just);
    if (cairo_font_face_status(font->face) != CAIRO_STATUS_SUCCESS) {
      byFile.erase({path, index});
      return nullptr;
    }
    slot = std::move(font);
    return slot.get();
  }

  // The first font that opens among those fontconfig sorts for the pattern,
  // having `c` unless it is 0 (a Type 1 font, which HarfBuzz cannot read,
  // gives way to the next).
  Font* Best(FcPattern* pattern, char32_t c) {
    Font* font = nullptr;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
      for (int k = 0; k < set->nfont && !font; ++k) {
        FcCharSet* has = nullptr;
        if (c != 0 && (FcPatternGetCharSet(set->fonts[k], FC_CHARSET, 0, &has) != FcResultMatch ||
                       !FcCharSetHasChar(has, c)))
          continue;
        font = Open(set->fonts[k]);
      }
      FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return font;
  }

  // The font fontconfig finds for the family name (another family standing
  // in when it is not installed).
  Font* ForFamily(const std::string& family) {
    if (auto it = byFamily.find(family); it != byFamily.end()) return it->second;
    Font* font = nullptr;
    if (FcInit()) {
      FcPattern* pattern = FcPatternCreate();
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
      font = Best(pattern, 0);
    }
    return byFamily[family] = font;
  }

  // The font fontconfig prefers for the character's language (any language
  // when the script has none of its own) among those that have the
  // character; null when no installed font has it.
  Font* ForCharacter(char32_t c, const char* language) {
    const std::pair<std::string, char32_t> key{language ? language : "", c};
    if (auto it = byCharacter.find(key); it != byCharacter.end()) return it->second;
    Font* font = nullptr;
    if (FcInit()) {
      FcPattern* pattern = FcPatternCreate();
      if (language)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
      FcCharSet* wanted = FcCharSetCreate();
      FcCharSetAddChar(wanted, c);
      FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
      FcCharSetDestroy(wanted);
      FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
      font = Best(pattern, c);
    }
    return byCharacter[key] = font;
  }
};

GlyphShaper::GlyphShaper() : fonts_(std::make_unique<Fonts>()) {}
GlyphShaper::~GlyphShaper() = default;

std::vector<GlyphRun> GlyphShaper::Shape(std::string_view utf8, const std::string& family,
                                         double size) {
  std::vector<GlyphRun> out;
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = NextUtf8(utf8, i);
    if (!DrawsNothing(c)) chars.push_back(c);
  }
  if (chars.empty()) return out;
  Font* primary = fonts_->ForFamily(family);
  if (!primary) return out;
  const std::size_t n = chars.size();
  hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();

  // Each character's script, a neutral one (spaces, digits, joiners) taking
  // that of the letters before it, or at the start after it.
  std::vector<hb_script_t> scripts(n);
  for (std::size_t k = 0; k < n; ++k) scripts[k] = hb_unicode_script(uf, chars[k]);
  for (std::size_t k = 1; k < n; ++k)
    if (IsNeutral(scripts[k])) scripts[k] = scripts[k - 1];
  for (std::size_t k = n - 1; k-- > 0;)
    if (IsNeutral(scripts[k])) scripts[k] = scripts[k + 1];

  // Each character's font: a mark or a neutral character stays with the
  // font of the character before it when that font has it; otherwise the
  // family's font, or the one found for the character's language.
  std::vector<Font*> fontOf(n);
  for (std::size_t k = 0; k < n; ++k) {
    const char32_t c = chars[k];
    const bool attached = IsMark(uf, c) || IsNeutral(hb_unicode_script(uf, c));
    if (k > 0 && attached && fontOf[k - 1]->Has(c)) {
      fontOf[k] = fontOf[k - 1];
    } else if (primary->Has(c)) {
      fontOf[k] = primary;
    } else {
      Font* found = fonts_->ForCharacter(c, LanguageOf(scripts[k]));
      fontOf[k] = found ? found : (k > 0 && attached ? fontOf[k - 1] : primary);
    }
  }

  // Embedding levels, the text a paragraph of its own whose direction is
  // that of its first strong letter, and the line's visual order.
  const auto len = static_cast<FriBidiStrIndex>(n);
  std::vector<FriBidiChar> fchars(chars.begin(), chars.end());
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n, 0);
  std::vector<FriBidiStrIndex> visual(n);
  std::iota(visual.begin(), visual.end(), FriBidiStrIndex{0});
  fribidi_get_bidi_types(fchars.data(), len, types.data());
  fribidi_get_bracket_types(fchars.data(), len, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &direction,
                                          levels.data()) == 0 ||
      fribidi_reorder_line(0, types.data(), len, 0, direction, levels.data(), nullptr,
                           visual.data()) == 0) {
    std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
    std::iota(visual.begin(), visual.end(), FriBidiStrIndex{0});
  }

  // Stretches of one level, font and script, in logical order; each shows
  // as one block, so their order on the line is that of their characters
  // in the visual order.
  struct Stretch {
    std::size_t from, to;
  };
  std::vector<Stretch> stretches;
  std::vector<std::size_t> stretchOf(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (k == 0 || levels[k] != levels[k - 1] || fontOf[k] != fontOf[k - 1] ||
        scripts[k] != scripts[k - 1])
      stretches.push_back({k, k});
    stretches.back().to = k + 1;
    stretchOf[k] = stretches.size() - 1;
  }
  std::vector<std::size_t> order;
  std::vector<bool> placed(stretches.size(), false);
  for (const FriBidiStrIndex logical : visual) {
    const std::size_t s = stretchOf[static_cast<std::size_t>(logical)];
    if (!placed[s]) order.push_back(s);
    placed[s] = true;
  }

  hb_buffer_t* buffer = hb_buffer_create();
  double pen = 0;
  for (const std::size_t s : order) {
    const Stretch& stretch = stretches[s];
    Font* font = fontOf[stretch.from];
    hb_buffer_clear_contents(buffer);
    // The whole text is context, so that letters join across stretches.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(chars.data()),
                        static_cast<int>(n), static_cast<unsigned>(stretch.from),
                        static_cast<int>(stretch.to - stretch.from));
    hb_buffer_set_direction(buffer, levels[stretch.from] % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (!IsNeutral(scripts[stretch.from])) hb_buffer_set_script(buffer, scripts[stretch.from]);
    if (const char* language = LanguageOf(scripts[stretch.from]))
      hb_buffer_set_language(buffer, hb_language_from_string(language, -1));
    hb_buffer_guess_segment_properties(buffer);
    // Scripts of letters that stand alone keep their letters' own advances
    // and forms, as the screen draws them: no kerning, no ligatures.
    const bool shaped = LanguageOf(scripts[stretch.from]) != nullptr;
    hb_shape(font->hb, buffer, shaped ? nullptr : kAsTheyStand,
             shaped ? 0 : static_cast<unsigned>(std::size(kAsTheyStand)));
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    const double scale = size / font->upem;
    if (count == 0) continue;
    if (out.empty() || out.back().face != font->face) out.push_back({font->face, {}});
    for (unsigned k = 0; k < count; ++k) {
      out.back().glyphs.push_back(
          {info[k].codepoint, pen + pos[k].x_offset * scale, -pos[k].y_offset * scale});
      pen += pos[k].x_advance * scale;
    }
  }
  hb_buffer_destroy(buffer);
  return out;
}

}  // namespace modtext

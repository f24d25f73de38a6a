// Texts laid out as glyphs for the exports that draw through cairo: a UTF-8
// text is shaped by HarfBuzz in the family fontconfig finds for its font
// name, so that Arabic letters join, Thai and Hebrew marks sit on their
// base, and Devanagari consonants form their conjuncts, as on the screen.
// Other scripts (Latin, Greek, Cyrillic, Chinese ...) keep their letters'
// own advances and forms, as the screen draws them: no kerning, no
// ligatures. A character the family has no glyph for is drawn by the font
// fontconfig finds for that character's language (Devanagari "hi", Arabic
// "ar", Thai "th", Hebrew "he") or, for other scripts, for the character
// itself; a character no installed font has shows as the family's
// missing-glyph box. FriBidi splits the text into stretches of one
// direction, the direction of the text taken from its first strong letter;
// each stretch of one font and script is shaped with its direction, and the
// stretches are laid left to right in the order they show. The result is
// one run of glyphs per font, with pen positions in points from the text's
// origin (y down, as cairo has it), ready for cairo_show_glyphs.
//
// The fonts stay open for the shaper's life (one export); the cairo font
// faces it hands out belong to it. Control codes draw nothing. A text whose
// family fontconfig cannot find or open comes back without runs.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace modtext {

// Control codes (C0, DEL and C1): they draw nothing and take no room.
inline bool DrawsNothing(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

struct GlyphRun {
  cairo_font_face_t* face = nullptr;  // owned by the shaper
  std::vector<cairo_glyph_t> glyphs;  // left to right
};

class GlyphShaper {
 public:
  GlyphShaper();
  ~GlyphShaper();
  GlyphShaper(const GlyphShaper&) = delete;
  GlyphShaper& operator=(const GlyphShaper&) = delete;

  // The text's glyph runs at `size` points in the family.
  std::vector<GlyphRun> Shape(std::string_view utf8, const std::string& family, double size);

 private:
  struct Fonts;
  std::unique_ptr<Fonts> fonts_;
};

}  // namespace modtext

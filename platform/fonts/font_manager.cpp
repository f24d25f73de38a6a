/*
 * Measures fonts and text in whole pixels for a given font, size, face and scale. Metrics come
 * straight from the sized FreeType face, while character advances come from the cached glyphs;
 * both then add the extra width of the style. A run sums its characters' advances, except in a
 * shaped font, where the shaper gives the total.
 */
#include "platform/fonts/font_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/fonts/font_faces.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/font_substitution.h"
#include "platform/fonts/glyph_cache.h"
#include "platform/fonts/shaped_text.h"
#include "platform/fonts/style_extra.h"

namespace tb {

// Bold is absent because a synthesized bold is already counted in the glyph's advance. Outline
// with shadow gives 3, condense alone -1.
std::int32_t StyleExtraWidth(Style face) {
  std::int32_t extra = 0;
  if (face & kFaceOutline) extra += 1;
  if (face & kFaceShadow) extra += 2;
  if (face & kFaceCondense) extra -= 1;
  if (face & kFaceExtend) extra += 1;
  return extra;
}

bool RealFont(std::int16_t fontNum, std::int16_t size) {
  if (size < 1) return false;
  std::string name = FontNameOf(fontNum);
  if (name.empty()) return false;
  // InstalledFamilyFor falls back for unknown names, so IsKnownFamily must reject those first.
  return IsKnownFamily(name) && IsInstalledFamily(InstalledFamilyFor(name));
}

FontInfo FontMetrics(const FontSpec& spec) {
  const FaceSelection& sel = SelectFace(spec.font, spec.face);
  PixelSize ps = ScaledPixelSize(spec);
  // The metrics read below are those of the size last set on the face.
  SetFaceSize(sel.face, ps.width26, ps.height26);
  const FT_Size_Metrics& m = sel.face->size->metrics;
  // FreeType counts in 64ths of a pixel: 705 becomes 768 >> 6, or 12.
  auto ceilPx = [](FT_Pos v) { return static_cast<std::int32_t>((v + 63) >> 6); };
  std::int32_t ascent = ceilPx(m.ascender);
  std::int32_t descent = ceilPx(-m.descender);
  std::int32_t widMax =
      ceilPx(m.max_advance) + (sel.synthBold ? 1 : 0) + StyleExtraWidth(spec.face);
  // Ascent and descent are rounded up separately and may together exceed the height, hence the
  // floor of 0.
  std::int32_t leading = std::max<std::int32_t>(0, ceilPx(m.height) - ascent - descent);
  auto clamp16 = [](std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, 0, 32767));
  };
  return {clamp16(ascent), clamp16(descent), clamp16(widMax), clamp16(leading)};
}

std::int16_t CharAdvance(const FontSpec& spec, std::uint8_t code) {
  return ScriptCharAdvance(spec, code);
}

std::int16_t ScriptCharAdvance(const FontSpec& spec, std::uint16_t code) {
  // Leaving here keeps the style's extra width off codes that draw nothing.
  if (GlyphCharacter(spec.font, code) == 0) return 0;
  std::int32_t w = GetGlyph(spec, code).advance + StyleExtraWidth(spec.face);
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(w, 0, 32767));
}

std::int32_t TextAdvance(const FontSpec& spec, std::span<const std::uint8_t> text) {
  if (IsShapedFont(spec.font))
    return static_cast<std::int32_t>(ShapeText(spec, text).advance >> 16);
  std::int32_t sum = 0;
  // NextGlyphCode moves i past the character it reads.
  for (std::size_t i = 0; i < text.size();)
    sum += ScriptCharAdvance(spec, NextGlyphCode(spec.font, text, i));
  return sum;
}

// References returned by GetGlyph are invalid after this.
void FlushFontCaches() {
  FlushGlyphCache();
  FlushShapingFonts();
  CloseAllFaces();
}

}  // namespace tb

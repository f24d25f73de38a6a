#include "platform/fonts/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/fonts/font_faces.h"
#include "platform/fonts/script_fonts.h"
#include "platform/text/mac_roman.h"
#include "platform/text/script_text.h"

namespace tb {
namespace {

// The largest pixel size rendered; bigger asks are drawn at this size so that
// a damaged size never asks for gigabytes of glyph bitmaps.
constexpr std::int32_t kMaxPixelSize = 2048;
// The cache is emptied when its bitmaps would pass this many bytes.
constexpr std::size_t kMaxCachedBytes = 24u << 20;
// Glyphs with bigger bitmaps are rendered each time and never cached.
constexpr std::size_t kMaxCachedGlyphBytes = 256u << 10;

// What a cache entry's code names: a character of the font's script, or a
// glyph index of the selected face or of its fallback (shaped text).
enum class CodeKind : std::uint8_t { kCharacter, kFaceGlyph, kFallbackGlyph };

struct Key {
  std::int16_t font;
  Style face;
  std::uint32_t code;
  CodeKind kind;
  std::int32_t width26, height26;
  bool mono;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::size_t h = static_cast<std::uint16_t>(k.font);
    h = h * 131 + k.face;
    h = h * 65537 + k.code;
    h = h * 3 + static_cast<std::size_t>(k.kind);
    h = h * 1000003 + static_cast<std::uint32_t>(k.width26);
    h = h * 1000003 + static_cast<std::uint32_t>(k.height26);
    return h * 2 + (k.mono ? 1 : 0);
  }
};

std::unordered_map<Key, Glyph, KeyHash>& Cache() {
  static std::unordered_map<Key, Glyph, KeyHash> cache;
  return cache;
}
// The bytes the cached bitmaps hold.
std::size_t gCachedBytes = 0;
// The last glyph too big to cache (valid until the next GetGlyph).
Glyph& Uncached() {
  static Glyph glyph;
  return glyph;
}

std::int32_t ClampSize26(double px) {
  double v = std::round(px * 64.0);
  return static_cast<std::int32_t>(std::clamp(v, 64.0, kMaxPixelSize * 64.0));
}

// The glyph `index` of `face` (the selection's face or its fallback), with
// the selection's synthesized bold and italic.
Glyph RenderIndex(const FaceSelection& sel, FT_Face face, FT_UInt index, const PixelSize& ps,
                  bool mono) {
  Glyph g;
  SetFaceSize(face, ps.width26, ps.height26);
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return g;
  FT_GlyphSlot slot = face->glyph;
  std::int32_t advance26 = static_cast<std::int32_t>(slot->advance.x);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (sel.synthItalic) {
      // A slant of about 12 degrees, leaning right around the baseline.
      FT_Matrix shear{0x10000, 0x3800, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    if (sel.synthBold) {
      // One pixel wider strokes, as the toolbox smeared bold by one pixel.
      FT_Outline_EmboldenXY(&slot->outline, 64, 0);
      advance26 += 64;
    }
  }
  if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<std::int32_t>(bm.width);
  g.height = static_cast<std::int32_t>(bm.rows);
  g.advance = (advance26 + 32) >> 6;
  g.alpha.resize(static_cast<std::size_t>(g.width) * g.height);
  for (std::int32_t y = 0; y < g.height; ++y) {
    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    auto out = g.alpha.begin() + static_cast<std::ptrdiff_t>(y) * g.width;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      // One bit a pixel, the leftmost in the high bit.
      for (std::int32_t x = 0; x < g.width; ++x)
        out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    } else {
      std::copy(row, row + g.width, out);
    }
  }
  return g;
}

Glyph Render(const FaceSelection& sel, const PixelSize& ps, char32_t ch, bool mono) {
  if (ch == 0) return Glyph{};
  FT_Face face = sel.face;
  FT_UInt index = FT_Get_Char_Index(face, ch);
  if (index == 0 && sel.fallback != face) {
    FT_UInt fbIndex = FT_Get_Char_Index(sel.fallback, ch);
    if (fbIndex != 0) {
      face = sel.fallback;
      index = fbIndex;
    }
  }
  return RenderIndex(sel, face, index, ps, mono);
}

// The cached glyph of a key, rendered by `render` when missing.
template <typename RenderFn>
const Glyph& CachedGlyph(const Key& key, RenderFn render) {
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Glyph g = render();
  const std::size_t bytes = g.alpha.size() + sizeof(Glyph);
  if (bytes > kMaxCachedGlyphBytes) {
    Uncached() = std::move(g);
    return Uncached();
  }
  if (gCachedBytes + bytes > kMaxCachedBytes) FlushGlyphCache();
  gCachedBytes += bytes;
  return cache.emplace(key, std::move(g)).first->second;
}

}  // namespace

PixelSize ScaledPixelSize(const FontSpec& spec) {
  double size = spec.size > 0 ? spec.size : kDefaultFontSize;
  double sx = (spec.numerH > 0 && spec.denomH > 0) ? double(spec.numerH) / spec.denomH : 1.0;
  double sy = (spec.numerV > 0 && spec.denomV > 0) ? double(spec.numerV) / spec.denomV : 1.0;
  return {ClampSize26(size * sx), ClampSize26(size * sy)};
}

char32_t GlyphCharacter(std::uint8_t code) {
  switch (code) {
    case 0x11:
      return U'\u2318';  // command key
    case 0x12:
      return U'\u2713';  // check mark
    case 0x13:
      return U'\u25C6';  // diamond
    default:
      break;
  }
  if (code < 0x20 || code == 0x7F) return 0;
  return MacRomanToUnicode(code);
}

char32_t GlyphCharacter(std::int16_t font, std::uint16_t code) {
  const int script = TextScriptOf(ScriptOfFont(font));
  if (script == kRomanScript)
    return code > 0xFF ? 0 : GlyphCharacter(static_cast<std::uint8_t>(code));
  if (code < 0x20 || code == 0x7F) return 0;
  return ScriptCharToUnicode(script, code);
}

std::uint16_t NextGlyphCode(std::int16_t font, std::span<const std::uint8_t> text, std::size_t& i) {
  const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
  return NextScriptChar(ScriptOfFont(font), bytes, i);
}

const Glyph& GetGlyph(const FontSpec& spec, std::uint16_t code, bool mono) {
  const PixelSize ps = ScaledPixelSize(spec);
  const Style face = spec.face & (kFaceBold | kFaceItalic);
  const Key key{spec.font, face, code, CodeKind::kCharacter, ps.width26, ps.height26, mono};
  return CachedGlyph(key, [&] {
    return Render(SelectFace(spec.font, face), ps, GlyphCharacter(spec.font, code), mono);
  });
}

const Glyph& GetGlyphAtIndex(const FontSpec& spec, std::uint32_t index, bool fromFallback,
                             bool mono) {
  const PixelSize ps = ScaledPixelSize(spec);
  const Style face = spec.face & (kFaceBold | kFaceItalic);
  const Key key{spec.font,  face,
                index,      fromFallback ? CodeKind::kFallbackGlyph : CodeKind::kFaceGlyph,
                ps.width26, ps.height26,
                mono};
  return CachedGlyph(key, [&] {
    const FaceSelection& sel = SelectFace(spec.font, face);
    return RenderIndex(sel, fromFallback ? sel.fallback : sel.face, index, ps, mono);
  });
}

void FlushGlyphCache() {
  Cache().clear();
  gCachedBytes = 0;
  Uncached() = Glyph{};
}

std::size_t CachedGlyphCount() { return Cache().size(); }

}  // namespace tb

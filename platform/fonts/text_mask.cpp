#include "platform/fonts/text_mask.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/fonts/glyph_cache.h"
#include "platform/fonts/shaped_text.h"
#include "platform/fonts/style_extra.h"

namespace tb {
namespace {

double ScaleH(const FontSpec& s) {
  return (s.numerH > 0 && s.denomH > 0) ? double(s.numerH) / s.denomH : 1.0;
}

// Fixed 16.16 advance of one character under the layout.
std::int64_t CharStep(const FontSpec& spec, std::uint16_t c, const TextLayout& layout) {
  if (GlyphCharacter(spec.font, c) == 0) return 0;
  double sx = ScaleH(spec);
  std::int64_t step = static_cast<std::int64_t>(ScriptCharAdvance(spec, c)) << 16;
  step += static_cast<std::int64_t>(std::llround(layout.charExtra * sx));
  if (c == ' ') step += static_cast<std::int64_t>(std::llround(layout.spaceExtra * sx));
  return step;
}

std::int64_t FloorPx(std::int64_t fixed) { return fixed >> 16; }

// The run shaped, for the scripts drawn through shaping.
ShapedRun Shape(const FontSpec& spec, std::span<const std::uint8_t> text,
                const TextLayout& layout) {
  const double sx = ScaleH(spec);
  return ShapeText(spec, text, std::llround(layout.charExtra * sx),
                   std::llround(layout.spaceExtra * sx));
}

// Calls fn(pen, glyph, rise) for each glyph of the run in drawing order: the
// pen position in 16.16 pixels and how far the glyph is raised above the
// baseline in pixels. Answers the pen position after the run.
template <typename Fn>
std::int64_t ForEachGlyph(const FontSpec& spec, std::span<const std::uint8_t> text,
                          const TextLayout& layout, bool mono, Fn fn) {
  if (IsShapedFont(spec.font)) {
    const ShapedRun run = Shape(spec, text, layout);
    for (const ShapedGlyph& g : run.glyphs)
      fn(g.pen + (static_cast<std::int64_t>(g.dx) << 16),
         GetGlyphAtIndex(spec, g.index, g.fromFallback, mono), g.dy);
    return run.advance;
  }
  std::int64_t pos = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::uint16_t c = NextGlyphCode(spec.font, text, i);
    if (GlyphCharacter(spec.font, c) != 0) fn(pos, GetGlyph(spec, c, mono), 0);
    pos += CharStep(spec, c, layout);
  }
  return pos;
}

// The mask after the outline and shadow faces: the shape's rim (and for a
// shadow, its rim shifted one pixel down and right) without its inside.
void ApplyOutline(TextMask& m, bool withShadow) {
  const std::int32_t w = m.width, h = m.height;
  std::vector<std::uint8_t> dil(m.alpha.size(), 0);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint8_t v = 0;
      for (std::int32_t dy = -1; dy <= 1; ++dy)
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
          std::int32_t sx = x + dx, sy = y + dy;
          if (sx >= 0 && sy >= 0 && sx < w && sy < h) v = std::max(v, m.At(sx, sy));
        }
      dil[static_cast<std::size_t>(y) * w + x] = v;
    }
  std::vector<std::uint8_t> out(m.alpha.size(), 0);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * w + x;
      int inside = m.alpha[i];
      int rim = dil[i] - inside;
      if (withShadow && x >= 1 && y >= 1) {
        int sh = dil[static_cast<std::size_t>(y - 1) * w + (x - 1)] - inside;
        rim = std::max(rim, sh);
      }
      out[i] = static_cast<std::uint8_t>(std::clamp(rim, 0, 255));
    }
  m.alpha.swap(out);
}

// Turns the mask counter-clockwise around the pen, sampling bilinearly. At
// multiples of 90 degrees pixel centres land on pixel centres, so the turn is
// exact.
TextMask Rotate(const TextMask& src, double degrees) {
  double turns = degrees / 90.0;
  double c, s;
  if (std::abs(turns - std::round(turns)) < 1e-9) {
    int q = static_cast<int>(std::llround(turns)) & 3;
    constexpr int kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    c = kCos[q];
    s = kSin[q];
  } else {
    double r = degrees * 3.14159265358979323846 / 180.0;
    c = std::cos(r);
    s = std::sin(r);
  }
  // On a screen with v downward, turning (x, y) counter-clockwise gives
  // (x c + y s, -x s + y c).
  auto fwdX = [&](double x, double y) { return x * c + y * s; };
  auto fwdY = [&](double x, double y) { return -x * s + y * c; };
  double xs[2] = {double(src.left), double(src.left + src.width)};
  double ys[2] = {double(src.top), double(src.top + src.height)};
  double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
  for (double x : xs)
    for (double y : ys) {
      minX = std::min(minX, fwdX(x, y));
      maxX = std::max(maxX, fwdX(x, y));
      minY = std::min(minY, fwdY(x, y));
      maxY = std::max(maxY, fwdY(x, y));
    }
  TextMask out;
  out.left = static_cast<std::int32_t>(std::floor(minX + 1e-9));
  out.top = static_cast<std::int32_t>(std::floor(minY + 1e-9));
  out.width = static_cast<std::int32_t>(std::ceil(maxX - 1e-9)) - out.left;
  out.height = static_cast<std::int32_t>(std::ceil(maxY - 1e-9)) - out.top;
  out.advanceH = src.advanceH * c + src.advanceV * s;
  out.advanceV = -src.advanceH * s + src.advanceV * c;
  if (out.width <= 0 || out.height <= 0) {
    out.width = out.height = 0;
    return out;
  }
  out.alpha.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  auto sample = [&](std::int32_t x, std::int32_t y) -> double {
    if (x < 0 || y < 0 || x >= src.width || y >= src.height) return 0;
    return src.At(x, y);
  };
  for (std::int32_t oy = 0; oy < out.height; ++oy)
    for (std::int32_t ox = 0; ox < out.width; ++ox) {
      double X = out.left + ox + 0.5, Y = out.top + oy + 0.5;
      // The inverse turn.
      double x = X * c - Y * s, y = X * s + Y * c;
      double fx = x - src.left - 0.5, fy = y - src.top - 0.5;
      double x0 = std::floor(fx), y0 = std::floor(fy);
      double ax = fx - x0, ay = fy - y0;
      auto ix = static_cast<std::int32_t>(x0), iy = static_cast<std::int32_t>(y0);
      double v = sample(ix, iy) * (1 - ax) * (1 - ay) + sample(ix + 1, iy) * ax * (1 - ay) +
                 sample(ix, iy + 1) * (1 - ax) * ay + sample(ix + 1, iy + 1) * ax * ay;
      out.alpha[static_cast<std::size_t>(oy) * out.width + ox] =
          static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
  return out;
}

// The layout's limit box turned back into the unturned text's space (the
// box around its turned corners), widened by a few pixels.
void UnturnedLimit(const TextLayout& layout, std::int32_t& l, std::int32_t& t, std::int32_t& r,
                   std::int32_t& b) {
  constexpr std::int32_t kMargin = 4;
  if (layout.angle == 0) {
    l = layout.limitLeft - kMargin;
    t = layout.limitTop - kMargin;
    r = layout.limitRight + kMargin;
    b = layout.limitBottom + kMargin;
    return;
  }
  double rad = layout.angle * 3.14159265358979323846 / 180.0;
  double c = std::cos(rad), s = std::sin(rad);
  double xs[2] = {double(layout.limitLeft), double(layout.limitRight)};
  double ys[2] = {double(layout.limitTop), double(layout.limitBottom)};
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  for (double X : xs)
    for (double Y : ys) {
      double x = X * c - Y * s, y = X * s + Y * c;  // the inverse turn
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  auto clampI = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); };
  l = clampI(std::floor(minX)) - kMargin;
  t = clampI(std::floor(minY)) - kMargin;
  r = clampI(std::ceil(maxX)) + kMargin;
  b = clampI(std::ceil(maxY)) + kMargin;
}

}  // namespace

std::int64_t TextRunAdvance(const FontSpec& spec, std::span<const std::uint8_t> text,
                            const TextLayout& layout) {
  if (IsShapedFont(spec.font)) return Shape(spec, text, layout).advance;
  std::int64_t pos = 0;
  for (std::size_t i = 0; i < text.size();)
    pos += CharStep(spec, NextGlyphCode(spec.font, text, i), layout);
  return pos;
}

std::vector<std::int32_t> TextByteLocations(const FontSpec& spec,
                                            std::span<const std::uint8_t> text,
                                            const TextLayout& layout) {
  // The room each byte's character takes, in 16.16, then summed.
  std::vector<std::int64_t> room(text.size(), 0);
  if (IsShapedFont(spec.font)) {
    // A ligature's letters each take their part of it.
    for (const ShapedGlyph& g : Shape(spec, text, layout).glyphs) {
      if (g.parts.empty() && g.offset < room.size()) room[g.offset] += g.step;
      for (const LigaturePart& p : g.parts)
        if (p.offset < room.size()) room[p.offset] += p.right - p.left;
    }
  } else {
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t at = i;
      room[at] = CharStep(spec, NextGlyphCode(spec.font, text, i), layout);
    }
  }
  std::vector<std::int32_t> locations(text.size() + 1, 0);
  std::int64_t pen = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    pen += room[k];
    locations[k + 1] = static_cast<std::int32_t>(FloorPx(pen));
  }
  return locations;
}

std::vector<TextCharBox> TextCharBoxes(const FontSpec& spec, std::span<const std::uint8_t> text,
                                       const TextLayout& layout) {
  std::vector<TextCharBox> boxes(text.size());
  if (!IsShapedFont(spec.font)) {
    const std::vector<std::int32_t> at = TextByteLocations(spec, text, layout);
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t from = i;
      NextGlyphCode(spec.font, text, i);
      boxes[from] = {at[from], at[i], false, true};
    }
    return boxes;
  }
  // A character's box spans all the glyphs it became; a letter of a
  // ligature has its part of the ligature's glyph, which the marks drawn on
  // it do not widen.
  const ShapedRun run = Shape(spec, text, layout);
  std::vector<bool> inLigature(text.size(), false);
  for (const ShapedGlyph& g : run.glyphs)
    for (const LigaturePart& p : g.parts)
      if (p.offset < boxes.size()) inLigature[p.offset] = true;
  auto add = [&](std::size_t offset, std::int64_t from, std::int64_t to, bool rtl) {
    const auto left = static_cast<std::int32_t>(FloorPx(from));
    const auto right = static_cast<std::int32_t>(FloorPx(to));
    TextCharBox& b = boxes[offset];
    if (!b.drawn) {
      b = {left, right, rtl, true};
    } else {
      b.left = std::min(b.left, left);
      b.right = std::max(b.right, right);
    }
  };
  for (const ShapedGlyph& g : run.glyphs) {
    if (g.offset >= boxes.size() || !g.parts.empty() || inLigature[g.offset]) continue;
    add(g.offset, g.pen, g.pen + g.step, g.rtl);
  }
  for (const ShapedGlyph& g : run.glyphs)
    for (const LigaturePart& p : g.parts)
      if (p.offset < boxes.size()) add(p.offset, g.pen + p.left, g.pen + p.right, g.rtl);
  return boxes;
}

TextMask RenderTextMask(const FontSpec& spec, std::span<const std::uint8_t> text,
                        const TextLayout& layout) {
  TextMask m;
  const PixelSize ps = ScaledPixelSize(spec);
  const std::int32_t sizePx = ps.height26 >> 6;
  const bool hasUnderline = spec.face & kFaceUnderline;
  const bool hasOutline = spec.face & (kFaceOutline | kFaceShadow);
  const std::int32_t pad = (spec.face & kFaceShadow) ? 3 : hasOutline ? 1 : 0;
  const std::int32_t ulThick = std::max(1, (sizePx + 6) / 12);

  // Pass 1: the box of all the ink.
  std::int32_t minX = std::numeric_limits<std::int32_t>::max(), minY = minX;
  std::int32_t maxX = std::numeric_limits<std::int32_t>::min(), maxY = maxX;
  const std::int64_t pos = ForEachGlyph(
      spec, text, layout, false, [&](std::int64_t pen, const Glyph& g, std::int32_t rise) {
        if (g.width <= 0 || g.height <= 0) return;
        const std::int32_t x = static_cast<std::int32_t>(FloorPx(pen)) + g.left;
        const std::int32_t y = -(g.top + rise);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x + g.width);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y + g.height);
      });
  const std::int32_t runEnd = static_cast<std::int32_t>(FloorPx(pos));
  if (hasUnderline && runEnd > 0) {
    minX = std::min(minX, 0);
    maxX = std::max(maxX, runEnd);
    minY = std::min(minY, 1);
    maxY = std::max(maxY, 1 + ulThick);
  }
  m.advanceH = static_cast<double>(pos) / 65536.0;
  if (layout.hasLimit) {
    // The limit in the unturned layout's space, with room for the faces'
    // pixels and the sampling of a turn.
    std::int32_t l, t, r, b;
    UnturnedLimit(layout, l, t, r, b);
    minX = std::max(minX, l);
    minY = std::max(minY, t);
    maxX = std::min(maxX, r);
    maxY = std::min(maxY, b);
  }
  if (minX >= maxX || minY >= maxY) {
    m.left = m.top = m.width = m.height = 0;
    return layout.angle == 0 ? m : Rotate(m, layout.angle);
  }

  m.left = minX - pad;
  m.top = minY - pad;
  m.width = maxX - minX + 2 * pad;
  m.height = maxY - minY + 2 * pad;
  m.alpha.assign(static_cast<std::size_t>(m.width) * m.height, 0);

  // Pass 2: the glyphs' coverage, the brighter one winning where they meet.
  ForEachGlyph(
      spec, text, layout, !layout.smoothed,
      [&](std::int64_t pen, const Glyph& g, std::int32_t rise) {
        const std::int32_t ox = static_cast<std::int32_t>(FloorPx(pen)) + g.left - m.left;
        const std::int32_t oy = -(g.top + rise) - m.top;
        // Only the part of the glyph inside the mask (the mask may be limited).
        const std::int32_t x0 = std::max(0, -ox), x1 = std::min(g.width, m.width - ox);
        const std::int32_t y0 = std::max(0, -oy), y1 = std::min(g.height, m.height - oy);
        for (std::int32_t y = y0; y < y1; ++y) {
          const std::uint8_t* srow = g.alpha.data() + static_cast<std::size_t>(y) * g.width;
          std::uint8_t* drow = m.alpha.data() + static_cast<std::size_t>(oy + y) * m.width + ox;
          for (std::int32_t x = x0; x < x1; ++x) drow[x] = std::max(drow[x], srow[x]);
        }
      });
  if (hasUnderline && runEnd > 0) {
    for (std::int32_t y = std::max(1, m.top); y < std::min(1 + ulThick, m.top + m.height); ++y)
      for (std::int32_t x = std::max(0, m.left); x < std::min(runEnd, m.left + m.width); ++x)
        m.alpha[static_cast<std::size_t>(y - m.top) * m.width + (x - m.left)] = 255;
  }
  if (hasOutline) ApplyOutline(m, spec.face & kFaceShadow);
  if (layout.angle != 0) return Rotate(m, layout.angle);
  return m;
}

}  // namespace tb

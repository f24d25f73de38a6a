/*
 * Paints region shapes into a port's pixel map. PaintShape cuts the shape down to
 * PortDrawableShape and any extra clip, walks the bands that are left and asks a PixelCombiner for
 * the new pixel values. The combiner's constructor settles the mode, colours and pixel values
 * once, so Bit and Color only pick or compute a result. One-bit patterns go through Bit; pixel
 * patterns are first expanded to RGB and go through Color. On 32-bit maps one-bit patterns take
 * shorter paths that write the row directly.
 */
#include "platform/quickdraw/raster.h"

#include <algorithm>

#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/regions.h"

namespace tb {
namespace {

// Weighted mean in which w, out of 65535, is the share of a: 65535 gives a, 0 gives b. The two
// weights add up to 65535, so the sum stays within 65535 * 65535, which still fits 32 unsigned
// bits.
std::uint16_t Avg(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  return static_cast<std::uint16_t>((a * w + b * (65535 - w)) / 65535);
}

bool IsWhite(const RGBColor& c) { return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF; }

}  // namespace

// The dither flag has to go first, or a pattern mode carrying it would miss the range test.
std::int16_t NormalizeMode(std::int16_t mode) {
  if (mode & ditherCopy) mode = static_cast<std::int16_t>(mode & ~ditherCopy);
  if (mode >= patCopy && mode <= notPatBic) mode = static_cast<std::int16_t>(mode - patCopy);
  return mode;
}

// Starts from the pixel map's bounds and cuts them down. A nil region puts no limit on drawing,
// but one that can't be decoded empties the result, so nothing is painted through a damaged clip.
RegionShape PortDrawableShape(CGrafPort& port) {
  const auto* pm = DerefAs<PixMap>(port.portPixMap);
  if (!pm) return {};
  RegionShape shape = RegionShape::FromRect(pm->bounds);
  for (RgnHandle r : {port.visRgn, port.clipRgn}) {
    if (!r) continue;
    auto s = RegionShape::FromHandle(r);
    if (!s) return {};
    shape = RegionShape::Combine(shape, *s, RegionShape::Op::kSect);
  }
  return shape;
}

// Keeps a reference to dst, not a copy, so the pixel map must outlive the combiner.
PixelCombiner::PixelCombiner(const PixMap& dst, const CGrafPort& port, std::int16_t mode)
    : pm_(dst),
      fgRGB_(port.rgbFgColor),
      bkRGB_(port.rgbBkColor),
      opRGB_(port.rgbOpColor),
      hiRGB_(port.rgbHiliteColor),
      mode_(NormalizeMode(mode)) {
  fg_ = Color2PixelValue(dst, fgRGB_);
  bk_ = Color2PixelValue(dst, bkRGB_);
  hi_ = Color2PixelValue(dst, hiRGB_);
  mask_ = PixelValueMask(dst);
  direct_ = dst.pixelSize >= 16;
  if (mode_ >= srcCopy && mode_ <= notSrcBic) {
    // The low two bits pick the operation and the next one inverts the source: mode 6 gives op_ 2
    // with invert_ set.
    op_ = mode_ & 3;
    invert_ = (mode_ & 4) != 0;
  } else if (mode_ == grayishTextOr) {
    op_ = 1;
    // Gray text is an "or" with a foreground about halfway to the background: components 0 and
    // 0xFFFF give 0x7FFF.
    RGBColor g{Avg(fgRGB_.red, bkRGB_.red, 0x8000), Avg(fgRGB_.green, bkRGB_.green, 0x8000),
               Avg(fgRGB_.blue, bkRGB_.blue, 0x8000)};
    fg_ = Color2PixelValue(dst, g);
  } else if (mode_ >= blend && mode_ <= adMin) {
    arith_ = true;
  } else if (mode_ == hilite) {
    // Marked as arithmetic so that IsCopy answers false: the result depends on the destination.
    arith_ = true;
  } else {
    op_ = 0;  // unknown modes copy
  }
}

std::uint32_t PixelCombiner::Bit(std::uint32_t dst, bool set) const {
  if (arith_) {
    if (mode_ == transparent) return set ? fg_ : dst;
    if (mode_ == hilite) {
      if (!set) return dst;
      // Exchanges the background and highlight values and leaves other pixels alone, so a second
      // pass restores the first.
      if (dst == bk_) return hi_;
      if (dst == hi_) return bk_;
      return dst;
    }
    return Color(dst, set ? fgRGB_ : bkRGB_);
  }
  if (invert_) set = !set;
  switch (op_) {
    case 0:
      return set ? fg_ : bk_;
    case 1:
      return set ? fg_ : dst;
    case 2:
      return set ? (dst ^ mask_) : dst;
    default:
      return set ? bk_ : dst;
  }
}

std::uint32_t PixelCombiner::Color(std::uint32_t dst, const RGBColor& c) const {
  if (!arith_) {
    RGBColor s = c;
    if (invert_)
      s = RGBColor{static_cast<std::uint16_t>(~c.red), static_cast<std::uint16_t>(~c.green),
                   static_cast<std::uint16_t>(~c.blue)};
    std::uint32_t v = Color2PixelValue(pm_, s);
    switch (op_) {
      case 0:
        return v;
      case 1:
        return IsWhite(s) ? dst : v;
      // A black source inverts, a white one leaves the destination.
      case 2:
        // On a direct map black is value 0, so the value is complemented within the mask: black
        // then flips every colour bit and white flips none. An indexed map uses the index as it
        // is.
        return dst ^ (direct_ ? (~v & mask_) : v);
      default:
        return IsWhite(s) ? dst : bk_;
    }
  }
  if (mode_ == transparent) return c == bkRGB_ ? dst : Color2PixelValue(pm_, c);
  if (mode_ == hilite) {
    if (c == bkRGB_) return dst;
    if (dst == bk_) return hi_;
    if (dst == hi_) return bk_;
    return dst;
  }
  RGBColor d = PixelValue2Color(pm_, dst);
  auto each = [&](std::uint16_t s, std::uint16_t t, std::uint16_t op) -> std::uint16_t {
    // Widened to signed 32 bits so that sums above 0xFFFF and negative differences survive until
    // they are pinned or wrapped: 0xC000 + 0x8000 gives 0x4000 with addOver and the op component
    // with addPin.
    std::int32_t a = s, b = t;
    switch (mode_) {
      case blend:
        return Avg(s, t, op);
      case addPin:
        return static_cast<std::uint16_t>(std::min(a + b, std::int32_t(op)));
      case addOver:
        return static_cast<std::uint16_t>((a + b) & 0xFFFF);
      case subPin:
        return static_cast<std::uint16_t>(std::max(b - a, std::int32_t(op)));
      case adMax:
        return static_cast<std::uint16_t>(std::max(a, b));
      case subOver:
        return static_cast<std::uint16_t>((b - a) & 0xFFFF);
      case adMin:
        return static_cast<std::uint16_t>(std::min(a, b));
      default:
        return s;
    }
  };
  RGBColor r{each(c.red, d.red, opRGB_.red), each(c.green, d.green, opRGB_.green),
             each(c.blue, d.blue, opRGB_.blue)};
  return Color2PixelValue(pm_, r);
}

namespace {

// A pixel pattern expanded to RGB once per call.
struct ExpandedPattern {
  std::int32_t w = 8, h = 8;
  std::vector<RGBColor> px;
  const RGBColor& At(std::int32_t x, std::int32_t y) const {
    // The remainder keeps the sign of x, so negatives are lifted into range: x = -1 with w = 8
    // gives column 7.
    x %= w;
    if (x < 0) x += w;
    y %= h;
    if (y < 0) y += h;
    return px[static_cast<std::size_t>(y * w + x)];
  }
};

// Takes the pattern map's own size only when both sides are 1 to 1024; otherwise the 8 by 8
// default stays. That bounds the allocation and keeps w and h nonzero for the remainders in At.
ExpandedPattern Expand(PixPatHandle pp, const RGBColor& fg, const RGBColor& bk) {
  ExpandedPattern e;
  auto* rec = DerefAs<PixPat>(pp);
  if (rec && rec->patType != kOneBitPatType) {
    if (auto* pm = DerefAs<PixMap>(Handle(rec->patMap))) {
      std::int32_t w = pm->bounds.right - pm->bounds.left;
      std::int32_t h = pm->bounds.bottom - pm->bounds.top;
      if (w > 0 && h > 0 && w <= 1024 && h <= 1024) {
        e.w = w;
        e.h = h;
      }
    }
  }
  e.px.resize(static_cast<std::size_t>(e.w * e.h));
  for (std::int32_t y = 0; y < e.h; ++y)
    for (std::int32_t x = 0; x < e.w; ++x)
      e.px[static_cast<std::size_t>(y * e.w + x)] = PixPatColor(pp, x, y, fg, bk);
  return e;
}

}  // namespace

void PaintShape(CGrafPort& port, const RegionShape& shape, const PaintSource& src,
                std::int16_t mode, const RegionShape* extraClip) {
  if (shape.Empty()) return;
  auto* pmp = DerefAs<PixMap>(port.portPixMap);
  if (!pmp) return;
  // A local copy, since the combiner refers to it throughout the loops.
  const PixMap pm = *pmp;
  std::uint8_t* base = UsablePixels(pm);
  if (!base) return;
  // Clipping to the pixel map's bounds also keeps the row and column offsets computed below from
  // going negative or past the map.
  RegionShape area = RegionShape::Combine(shape, PortDrawableShape(port), RegionShape::Op::kSect);
  if (extraClip) area = RegionShape::Combine(area, *extraClip, RegionShape::Op::kSect);
  if (area.Empty()) return;

  PixelCombiner comb(pm, port, mode);
  const std::int32_t ox = pm.bounds.left, oy = pm.bounds.top;
  auto* pprec = DerefAs<PixPat>(src.pp);
  bool colour = src.pp && pprec && pprec->patType != kOneBitPatType;
  Pattern pat = src.pp && pprec && !colour ? pprec->pat1Data : src.pat;
  ExpandedPattern ep;
  if (colour) ep = Expand(src.pp, port.rgbFgColor, port.rgbBkColor);
  const bool solid = !colour && (pat == kBlackPat || pat == kWhitePat);
  const bool solidSet = pat == kBlackPat;
  const bool fast32 = pm.pixelSize == 32 && !colour;

  for (const auto& band : area.Bands()) {
    for (std::int32_t y = band.top; y < band.bottom; ++y) {
      std::int32_t py = y - oy;
      auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(py) *
                                                              (pm.rowBytes & kRowBytesMask));
      for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2) {
        std::int32_t x0 = band.xs[i] - ox, x1 = band.xs[i + 1] - ox;
        if (fast32 && solid && comb.IsCopy()) {
          // In a copy mode Bit ignores the destination, so 0 will do and one value fills the whole
          // span.
          std::uint32_t v = comb.Bit(0, solidSet);
          std::fill(row + x0, row + x1, v);
          continue;
        }
        if (fast32) {
          // The pattern is anchored at the pixel map's top left corner and repeats every 8 pixels,
          // high bit leftmost: x = 10 reads bit 5.
          std::uint8_t bits = pat.pat[py & 7];
          for (std::int32_t x = x0; x < x1; ++x) {
            bool set = (bits >> (7 - (x & 7))) & 1;
            // The top byte is masked off so that Bit compares and combines the 24 colour bits
            // alone.
            row[x] = comb.Bit(row[x] & 0xFFFFFF, set);
          }
          continue;
        }
        for (std::int32_t x = x0; x < x1; ++x) {
          std::uint32_t d = ReadPixelValue(pm, base, x, py);
          std::uint32_t v =
              colour ? comb.Color(d, ep.At(x, py)) : comb.Bit(d, PatternBit(pat, x, py));
          WritePixelValue(pm, base, x, py, v);
        }
      }
    }
  }
}

}  // namespace tb

/*
 * Copies pixels between bit maps and pixel maps, with scaling, modes and masks. CopyBits sends a
 * copy into the current port through that port's bits procedure and other copies straight to
 * CopyPixels. The two mask calls share MaskedCopy, which lets CopyPixels draw and then blends the
 * old pixels back in. CopyPixels views both sides as RasterViews, cuts the destination to a region
 * and walks its bands, with a shorter path for plain 32-bit copies. CopyPixelsDirect is a separate
 * route that turns down unsuitable cases before it writes.
 */
#include "platform/quickdraw/copybits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/quickdraw/copybits_internal.h"
#include "platform/quickdraw/direct_paint.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/raster.h"
#include "platform/quickdraw/regions.h"

namespace tb {

namespace {

// A 32-bit pixel colourized: black takes the fore colour and white the back
// colour, each 8-bit channel widened to 16 bits as the colour conversion
// does.
std::uint32_t Colourized32(std::uint32_t pixel, const RGBColor& fg, const RGBColor& bk) {
  auto channel = [](std::uint32_t c8, std::uint16_t f, std::uint16_t b) -> std::uint32_t {
    // Multiplying by 0x101 repeats the byte, so 0xFF becomes 0xFFFF and white selects the back
    // colour in full. With c8 = 0x80, f = 0xFFFF and b = 0, c is 0x8080, the mix is 0x7F7F and the
    // result 0x7F.
    const std::uint32_t c = c8 * 0x101;
    return (((~c & f) | (c & b)) & 0xFFFF) >> 8;
  };
  return (channel((pixel >> 16) & 0xFF, fg.red, bk.red) << 16) |
         (channel((pixel >> 8) & 0xFF, fg.green, bk.green) << 8) |
         channel(pixel & 0xFF, fg.blue, bk.blue);
}

}  // namespace
namespace {

bool IsBlack(const RGBColor& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }
bool IsWhite(const RGBColor& c) { return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF; }

// Takes x and y in the raster's own bounds coordinates, with the right and bottom edges outside.
// The pixel readers get offsets from the bounds' corner, so source and mask positions are tested
// here first.
bool Inside(const RasterView& v, std::int32_t x, std::int32_t y) {
  return x >= v.fmt.bounds.left && x < v.fmt.bounds.right && y >= v.fmt.bounds.top &&
         y < v.fmt.bounds.bottom;
}

}  // namespace

// A null base in the result marks storage that cannot be used, and callers must test it before
// touching pixels. A reference with neither kind of map set comes back that way too.
RasterView ViewOf(BitsRef bits) {
  RasterView v;
  if (bits.bitMap) {
    v.fmt.rowBytes = static_cast<std::int16_t>(bits.bitMap->rowBytes & kRowBytesMask);
    v.fmt.bounds = bits.bitMap->bounds;
    v.fmt.pixelSize = 1;
    v.base = bits.bitMap->baseAddr;
    v.oneBit = true;
    // A row must hold the full width of the bounds: rowBytes 2 gives 16 pixels, so bounds 17 wide
    // are refused.
    if (v.fmt.bounds.right - v.fmt.bounds.left > v.fmt.rowBytes * 8) v.base = nullptr;
  } else if (bits.pixMap) {
    v.fmt = *bits.pixMap;
    v.base = UsablePixels(v.fmt);
    // A one-bit pixel map counts as oneBit as well, so CopyPixels draws it through comb.Bit and
    // does not look up its colours.
    v.oneBit = v.fmt.pixelSize == 1;
  }
  return v;
}

void CopyPixels(BitsRef srcBits, BitsRef dstBits, const Rect& srcRect, const Rect& dstRect,
                std::int16_t mode, const RegionShape* clip, const CGrafPort* port) {
  RasterView src = ViewOf(srcBits), dst = ViewOf(dstBits);
  // Unusable storage is reported as kParamErr, while the empty rectangles below return quietly
  // with the error untouched. That early return also keeps zero out of the divisors in
  // SourceSample.
  if (!src.base || !dst.base) {
    SetQDError(kParamErr);
    return;
  }
  std::int32_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
  std::int32_t dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // A copy within the same pixels reads from a snapshot, so that overlapping
  // rectangles copy as if all source pixels were read first.
  std::vector<std::uint8_t> snapshot;
  if (src.base == dst.base) {
    // The snapshot takes whole rows over the full height of the source bounds, so the same row
    // arithmetic works once src.base points into it. The vector is declared outside this block
    // because the loops below still read from it.
    std::size_t bytes = static_cast<std::size_t>(src.fmt.rowBytes & kRowBytesMask) *
                        static_cast<std::size_t>(src.fmt.bounds.bottom - src.fmt.bounds.top);
    snapshot.assign(src.base, src.base + bytes);
    src.base = snapshot.data();
  }
  // The area is in destination coordinates and lies within the destination bounds, which is why
  // the loops below test source positions but write without a further check.
  RegionShape area =
      RegionShape::Combine(RegionShape::FromRect(dstRect), RegionShape::FromRect(dst.fmt.bounds),
                           RegionShape::Op::kSect);
  if (clip) area = RegionShape::Combine(area, *clip, RegionShape::Op::kSect);
  static const CGrafPort kDefaultColours{};
  const CGrafPort& colours = port ? *port : kDefaultColours;
  // The combiner gets the mode as passed in, whereas the branches below compare the normalized m.
  PixelCombiner comb(dst.fmt, colours, mode);
  std::int16_t m = NormalizeMode(mode);
  // Colour sources take the fore and back colours when those are not black
  // on white.
  bool colorize = m <= notSrcBic && !(IsBlack(colours.rgbFgColor) && IsWhite(colours.rgbBkColor));
  const RGBColor fg = colours.rgbFgColor, bk = colours.rgbBkColor;
  // With 32 bits on both sides a pixel value can be carried across without a trip through
  // RGBColor; the shortcuts below rest on this.
  const bool sameFormat32 = !src.oneBit && src.fmt.pixelSize == 32 && dst.fmt.pixelSize == 32;
  if (sameFormat32 && m == srcCopy && !colorize && sw == dw && sh == dh) {
    // An unscaled copy between 32-bit pixels: each span row by row, with the
    // same values the general loop below writes.
    const std::int32_t srcRowBytes = src.fmt.rowBytes & kRowBytesMask;
    const std::int32_t dstRowBytes = dst.fmt.rowBytes & kRowBytesMask;
    // Adding dx and dy turns a destination position into a source one: with srcRect.left 10 and
    // dstRect.left 100, dx is -90 and column 105 reads column 15.
    const std::int32_t dx = srcRect.left - dstRect.left, dy = srcRect.top - dstRect.top;
    for (const auto& band : area.Bands()) {
      for (std::int32_t y = band.top; y < band.bottom; ++y) {
        const std::int32_t sy = y + dy;
        // Rows that fall outside the source leave the destination as it was, like the Inside test
        // in the general loop.
        if (sy < src.fmt.bounds.top || sy >= src.fmt.bounds.bottom) continue;
        const std::uint8_t* srcRow =
            src.base + static_cast<std::ptrdiff_t>(sy - src.fmt.bounds.top) * srcRowBytes;
        std::uint8_t* dstRow =
            dst.base + static_cast<std::ptrdiff_t>(y - dst.fmt.bounds.top) * dstRowBytes;
        // The xs of a band come in pairs, the start and the end of a span, with the end not
        // included.
        for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2) {
          // The source's side edges are moved into destination coordinates by subtracting dx. A
          // source 0..50 wide with dx -90 limits the span to 90..140.
          const std::int32_t x0 = std::max(band.xs[i], src.fmt.bounds.left - dx);
          const std::int32_t x1 = std::min(band.xs[i + 1], src.fmt.bounds.right - dx);
          if (x0 >= x1) continue;
          const std::uint8_t* from = srcRow + 4 * (x0 + dx - src.fmt.bounds.left);
          std::uint8_t* to = dstRow + 4 * (x0 - dst.fmt.bounds.left);
          std::int32_t n = x1 - x0;
          // Two pixels at a time, each with its top byte cleared.
          for (; n >= 2; n -= 2, from += 8, to += 8) {
            std::uint64_t v;
            // Going through memcpy avoids any alignment demand on the row addresses. The mask has
            // the same pattern in both halves, so it does not matter which pixel lands in which
            // half of v.
            std::memcpy(&v, from, 8);
            v &= 0x00FFFFFF00FFFFFFull;
            std::memcpy(to, &v, 8);
          }
          // An odd span leaves one pixel over: a width of 5 is two pairs and this one.
          if (n == 1) {
            std::uint32_t v;
            std::memcpy(&v, from, 4);
            v &= 0xFFFFFF;
            std::memcpy(to, &v, 4);
          }
        }
      }
    }
    return;
  }
  for (const auto& band : area.Bands()) {
    for (std::int32_t y = band.top; y < band.bottom; ++y) {
      // Picks the source row under the centre of the destination row. Stretching 2 rows to 4 reads
      // rows 0, 0, 1, 1; shrinking 4 rows to 2 reads rows 1 and 3.
      std::int32_t sy = srcRect.top + SourceSample(y - dstRect.top, dh, sh);
      for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2) {
        for (std::int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x) {
          std::int32_t sx = srcRect.left + SourceSample(x - dstRect.left, dw, sw);
          // srcRect may reach past the source bounds; destination pixels that map there keep their
          // value.
          if (!Inside(src, sx, sy)) continue;
          std::int32_t px = x - dst.fmt.bounds.left, py = y - dst.fmt.bounds.top;
          std::uint32_t sv =
              ReadPixelValue(src.fmt, src.base, sx - src.fmt.bounds.left, sy - src.fmt.bounds.top);
          // The old destination value is read for the combiner, whose modes may mix it with the
          // source.
          std::uint32_t d = ReadPixelValue(dst.fmt, dst.base, px, py);
          std::uint32_t out;
          if (src.oneBit) {
            out = comb.Bit(d, sv != 0);
          } else if (sameFormat32 && m == srcCopy && !colorize) {
            // Scaled copies get here; unscaled ones of this kind have already returned above.
            out = sv;
          } else if (sameFormat32 && colorize && (m == srcCopy || m == srcOr)) {
            // The colourized copy and "or" between 32-bit pixels, channel by
            // channel: the same values as the general path below.
            if (m == srcOr && (sv & 0xFFFFFF) == 0xFFFFFF) continue;
            out = Colourized32(sv, fg, bk);
            // A result that turns out white also leaves the destination alone in "or" mode, as
            // when a black source pixel is drawn with a white fore colour.
            if (m == srcOr && out == 0xFFFFFF) continue;
          } else {
            RGBColor c = PixelValue2Color(src.fmt, sv);
            // The "or" modes leave the destination where the source is
            // white (black for the inverted one), colourized or not.
            if (colorize && ((m == srcOr && IsWhite(c)) || (m == notSrcOr && IsBlack(c)))) {
              continue;
            }
            if (colorize) {
              // Black takes the fore colour and white the back colour; the
              // shades between mix the two.
              c = RGBColor{static_cast<std::uint16_t>((~c.red & fg.red) | (c.red & bk.red)),
                           static_cast<std::uint16_t>((~c.green & fg.green) | (c.green & bk.green)),
                           static_cast<std::uint16_t>((~c.blue & fg.blue) | (c.blue & bk.blue))};
            }
            out = comb.Color(d, c);
          }
          WritePixelValue(dst.fmt, dst.base, px, py, out);
        }
      }
    }
  }
}

// Every refusal comes before the first write, so after false the caller can run the general copy
// on untouched pixels. The tests on mode, colours, depth and size mirror those of the short path
// in CopyPixels.
bool CopyPixelsDirect(BitsRef srcBits, const Rect& srcRect, const Rect& dstRect, std::int16_t mode,
                      CGrafPort& port) {
  if (!DirectPaintEnabled() || NormalizeMode(mode) != srcCopy) return false;
  if (!IsBlack(port.rgbFgColor) || !IsWhite(port.rgbBkColor)) return false;
  const auto* pm = DerefAs<PixMap>(port.portPixMap);
  if (!pm || pm->pixelSize != 32) return false;
  const RasterView src = ViewOf(srcBits);
  if (!src.base || src.oneBit || src.fmt.pixelSize != 32) return false;
  std::uint8_t* base = UsablePixels(*pm);
  // Shared pixels are refused because no snapshot is taken here, and overlapping rows could be
  // overwritten before they are read.
  if (!base || base == src.base) return false;
  if (srcRect.right - srcRect.left != dstRect.right - dstRect.left ||
      srcRect.bottom - srcRect.top != dstRect.bottom - dstRect.top)
    return false;
  // l, t, r and b hold the destination rectangle still to be drawn. Each later step can only
  // shrink it, and it may end up empty.
  std::int32_t l = std::max<std::int32_t>(dstRect.left, pm->bounds.left);
  std::int32_t t = std::max<std::int32_t>(dstRect.top, pm->bounds.top);
  std::int32_t r = std::min<std::int32_t>(dstRect.right, pm->bounds.right);
  std::int32_t b = std::min<std::int32_t>(dstRect.bottom, pm->bounds.bottom);
  for (RgnHandle rgn : {port.visRgn, port.clipRgn}) {
    // A missing region sets no limit.
    if (!rgn) continue;
    auto bytes = Bytes(rgn);
    // The header is copied out only when the block is long enough to hold one; a shorter block
    // sends the caller to the general path.
    if (bytes.size() < sizeof(Region)) return false;
    Region head;
    std::memcpy(&head, bytes.data(), sizeof head);
    // A region that is just its header has no shape data after it, so its bounding box is the
    // whole region.
    if (head.rgnSize != kRegionHeaderSize) return false;  // not a rectangle
    l = std::max<std::int32_t>(l, head.rgnBBox.left);
    t = std::max<std::int32_t>(t, head.rgnBBox.top);
    r = std::min<std::int32_t>(r, head.rgnBBox.right);
    b = std::min<std::int32_t>(b, head.rgnBBox.bottom);
  }
  // Only the source's own pixels are copied.
  const std::int32_t dx = srcRect.left - dstRect.left, dy = srcRect.top - dstRect.top;
  // The source bounds, shifted by dx and dy into destination coordinates, cut the rectangle once
  // more, so the row addresses below stay inside the source.
  l = std::max<std::int32_t>(l, src.fmt.bounds.left - dx);
  r = std::min<std::int32_t>(r, src.fmt.bounds.right - dx);
  t = std::max<std::int32_t>(t, src.fmt.bounds.top - dy);
  b = std::min<std::int32_t>(b, src.fmt.bounds.bottom - dy);
  const std::int32_t srcRowBytes = src.fmt.rowBytes & kRowBytesMask;
  const std::int32_t dstRowBytes = pm->rowBytes & kRowBytesMask;
  // l < r sits in the loop condition because an empty width would otherwise still form row
  // addresses from edges that have crossed.
  for (std::int32_t y = t; y < b && l < r; ++y) {
    const std::uint8_t* from =
        src.base + static_cast<std::ptrdiff_t>(y + dy - src.fmt.bounds.top) * srcRowBytes +
        4 * (l + dx - src.fmt.bounds.left);
    std::uint8_t* to = base + static_cast<std::ptrdiff_t>(y - pm->bounds.top) * dstRowBytes +
                       4 * (l - pm->bounds.left);
    // Two pixels at a time, each with its top byte cleared.
    std::int32_t n = r - l;
    for (; n >= 2; n -= 2, from += 8, to += 8) {
      std::uint64_t v;
      std::memcpy(&v, from, 8);
      v &= 0x00FFFFFF00FFFFFFull;
      std::memcpy(to, &v, 8);
    }
    if (n == 1) {
      std::uint32_t v;
      std::memcpy(&v, from, 4);
      v &= 0xFFFFFFu;
      std::memcpy(to, &v, 4);
    }
  }
  // An empty rectangle also counts as done: there was nothing to draw, so the caller need not try
  // again.
  return true;
}

// The address given back is the one CopyBits and CopyDeepMask compare with dstBits.pixMap to
// recognise the current port.
const PixMap* GetPortBitMapForCopyBits(CGrafPort* port) {
  return port ? DerefAs<PixMap>(port->portPixMap) : nullptr;
}

// The current port is recognised by the address of its pixel map record, not by its pixels, so
// another record over the same pixels takes the plain path. There the port supplies colours but
// its clip is not applied. On that path srcRect and dstRect must not be null.
void CopyBits(BitsRef srcBits, BitsRef dstBits, const Rect* srcRect, const Rect* dstRect,
              std::int16_t mode, RgnHandle maskRgn) {
  CGrafPort* port = GetQDPort();
  // Clearing the error first means that whatever is found afterwards belongs to this call.
  SetQDError(kNoErr);
  // Into the current port: through its bits bottleneck, which clips to the
  // port and records into an open picture.
  if (dstBits.pixMap && port && dstBits.pixMap == DerefAs<PixMap>(port->portPixMap)) {
    // A port can replace the bits step through its grafProcs; StdBits stands in when the record or
    // its entry is null.
    QDBitsProcPtr proc =
        port->grafProcs && port->grafProcs->bitsProc ? port->grafProcs->bitsProc : &StdBits;
    proc(srcBits, srcRect, dstRect, mode, maskRgn);
    return;
  }
  RegionShape mask;
  if (maskRgn) {
    auto m = RegionShape::FromHandle(maskRgn);
    // A region that cannot be decoded stops the call before any pixel changes.
    if (!m) {
      SetQDError(kParamErr);
      return;
    }
    mask = *m;
  }
  CopyPixels(srcBits, dstBits, *srcRect, *dstRect, mode, maskRgn ? &mask : nullptr, port);
}

namespace {

// The mask's darkness at destination pixel (x, y), 0 (white) .. 65535 (black).
std::uint32_t MaskWeight(const RasterView& mask, const Rect& maskRect, const Rect& dstRect,
                         std::int32_t x, std::int32_t y) {
  std::int32_t mw = maskRect.right - maskRect.left, mh = maskRect.bottom - maskRect.top;
  std::int32_t dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
  // The mask is scaled to the destination on its own, so maskRect need not have the size of the
  // source rectangle.
  std::int32_t mx = maskRect.left + SourceSample(x - dstRect.left, dw, mw);
  std::int32_t my = maskRect.top + SourceSample(y - dstRect.top, dh, mh);
  // Outside the mask counts as white, so the destination is kept there.
  if (!Inside(mask, mx, my)) return 0;
  std::uint32_t v =
      ReadPixelValue(mask.fmt, mask.base, mx - mask.fmt.bounds.left, my - mask.fmt.bounds.top);
  if (mask.oneBit) return v ? 65535 : 0;
  RGBColor c = PixelValue2Color(mask.fmt, v);
  // The weights add up to 100, so white gives 65535 - 65535 = 0. Pure red gives 65535 - 19660 =
  // 45875, and the largest sum, 6553500, fits easily in 32 bits.
  return 65535 - (c.red * 30u + c.green * 59u + c.blue * 11u) / 100u;
}

void MaskedCopy(BitsRef srcBits, BitsRef maskBits, BitsRef dstBits, const Rect& srcRect,
                const Rect& maskRect, const Rect& dstRect, std::int16_t mode,
                const RegionShape* clip) {
  RasterView src = ViewOf(srcBits), mask = ViewOf(maskBits), dst = ViewOf(dstBits);
  if (!src.base || !mask.base || !dst.base) {
    SetQDError(kParamErr);
    return;
  }
  std::int32_t mw = maskRect.right - maskRect.left, mh = maskRect.bottom - maskRect.top;
  std::int32_t dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
  if (mw <= 0 || mh <= 0 || dw <= 0 || dh <= 0) return;
  // Copy into a scratch copy of the destination area, then blend by the mask.
  RegionShape area =
      RegionShape::Combine(RegionShape::FromRect(dstRect), RegionShape::FromRect(dst.fmt.bounds),
                           RegionShape::Op::kSect);
  if (clip) area = RegionShape::Combine(area, *clip, RegionShape::Op::kSect);
  // The copy below lands in the destination itself, so the old pixel values are saved first, in
  // band, row and column order.
  std::vector<std::uint32_t> before;
  for (const auto& band : area.Bands())
    for (std::int32_t y = band.top; y < band.bottom; ++y)
      for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2)
        for (std::int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x)
          before.push_back(
              ReadPixelValue(dst.fmt, dst.base, x - dst.fmt.bounds.left, y - dst.fmt.bounds.top));
  // Passing area as the clip confines the drawing to the pixels saved in before.
  CopyPixels(srcBits, dstBits, srcRect, dstRect, mode, &area, GetQDPort());
  std::size_t k = 0;
  for (const auto& band : area.Bands())
    for (std::int32_t y = band.top; y < band.bottom; ++y)
      for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2)
        for (std::int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x) {
          // k must advance ahead of the continues below; this walk repeats the saving walk step
          // for step, and a skipped increment would pair later pixels with the wrong old values.
          std::uint32_t old = before[k++];
          std::uint32_t w = MaskWeight(mask, maskRect, dstRect, x, y);
          std::int32_t px = x - dst.fmt.bounds.left, py = y - dst.fmt.bounds.top;
          // At full weight the copied pixel already stands.
          if (w == 65535) continue;
          // Below 16 bits the pixels are not mixed: the mask is cut at half, so a weight under
          // 32768 restores the old value and a higher one keeps the copy.
          if (w == 0 || dst.fmt.pixelSize < 16) {
            if (w < 32768) WritePixelValue(dst.fmt, dst.base, px, py, old);
            continue;
          }
          RGBColor a = PixelValue2Color(dst.fmt, ReadPixelValue(dst.fmt, dst.base, px, py));
          RGBColor b = PixelValue2Color(dst.fmt, old);
          auto mix = [w](std::uint32_t s, std::uint32_t t) {
            // The two weights sum to 65535, so the total is at most 65535 * 65535 = 4294836225,
            // just inside 32 unsigned bits. With s = 65535, t = 0 and w = 16384 the result is
            // 16384.
            return static_cast<std::uint16_t>((s * w + t * (65535 - w)) / 65535);
          };
          RGBColor c{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
          WritePixelValue(dst.fmt, dst.base, px, py, Color2PixelValue(dst.fmt, c));
        }
}

}  // namespace

void CopyMask(BitsRef srcBits, BitsRef maskBits, BitsRef dstBits, const Rect* srcRect,
              const Rect* maskRect, const Rect* dstRect) {
  SetQDError(kNoErr);
  // No clip is passed, so dstRect and the destination bounds alone limit the area.
  MaskedCopy(srcBits, maskBits, dstBits, *srcRect, *maskRect, *dstRect, srcCopy, nullptr);
}

void CopyDeepMask(BitsRef srcBits, BitsRef maskBits, BitsRef dstBits, const Rect* srcRect,
                  const Rect* maskRect, const Rect* dstRect, std::int16_t mode, RgnHandle maskRgn) {
  SetQDError(kNoErr);
  RegionShape clip;
  // clipPtr stays null until something limits the copy, because an empty RegionShape would mean
  // "draw nothing" and not "no limit".
  const RegionShape* clipPtr = nullptr;
  CGrafPort* port = GetQDPort();
  if (dstBits.pixMap && port && dstBits.pixMap == DerefAs<PixMap>(port->portPixMap)) {
    clip = PortDrawableShape(*port);
    clipPtr = &clip;
  }
  if (maskRgn) {
    auto m = RegionShape::FromHandle(maskRgn);
    if (!m) {
      SetQDError(kParamErr);
      return;
    }
    // Inside the current port maskRgn narrows the port's shape; for other destinations it is the
    // whole clip.
    clip = clipPtr ? RegionShape::Combine(clip, *m, RegionShape::Op::kSect) : *m;
    clipPtr = &clip;
  }
  MaskedCopy(srcBits, maskBits, dstBits, *srcRect, *maskRect, *dstRect, mode, clipPtr);
}

}  // namespace tb

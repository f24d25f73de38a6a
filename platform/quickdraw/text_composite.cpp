#include "platform/quickdraw/text_composite.h"

#include <algorithm>

#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/regions.h"

namespace tb {
namespace {

RGBColor Mix(const RGBColor& from, const RGBColor& to, std::uint32_t a) {
  auto mix = [a](std::uint16_t f, std::uint16_t t) {
    return static_cast<std::uint16_t>((f * (255 - a) + t * a + 127) / 255);
  };
  return {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue)};
}

// The region's box and whether the region is just that box. A missing region
// limits nothing.
struct Limit {
  Rect box;
  bool simple;
};
Limit RegionLimit(RgnHandle rgn) {
  if (!rgn) return {{-32767, -32767, 32767, 32767}, true};
  return {GetRegionBounds(rgn), IsRegionRectangular(rgn)};
}

}  // namespace

void LimitTextToPort(const CGrafPort& port, Point pen, TextLayout& layout) {
  const PixMap* pm = DerefAs<PixMap>(port.portPixMap);
  Rect lim = pm ? pm->bounds : Rect{};
  Limit vis = RegionLimit(port.visRgn), clip = RegionLimit(port.clipRgn);
  if (!SectRect(&lim, &vis.box, &lim) || !SectRect(&lim, &clip.box, &lim)) lim = Rect{};
  layout.hasLimit = true;
  layout.limitLeft = lim.left - pen.h;
  layout.limitTop = lim.top - pen.v;
  layout.limitRight = lim.right - pen.h;
  layout.limitBottom = lim.bottom - pen.v;
}

void CompositeTextMask(CGrafPort& port, const TextMask& mask, Point pen, std::int16_t mode,
                       const Rect* cell, bool smoothed) {
  PixMap* pm = DerefAs<PixMap>(port.portPixMap);
  Ptr base = GetPixBaseAddr(port.portPixMap);
  if (!pm || !base) return;

  std::int16_t m = mode;
  RGBColor fg = port.rgbFgColor, bg = port.rgbBkColor;
  if (m >= patCopy && m <= notPatBic) m = static_cast<std::int16_t>(m - patCopy);
  // Dimmed unsmoothed text inks the pixels of a 50 % checkerboard (those
  // whose coordinates add up to an even number), aligned to the port.
  const bool grayPattern = m == grayishTextOr && !smoothed;
  if (m == grayishTextOr) {
    // Dimmed smoothed text: the fore colour halfway to the back colour.
    if (smoothed) fg = Mix(fg, bg, 128);
    m = srcOr;
  }
  if (m < 0 || m > notSrcBic) m = srcOr;  // arithmetic modes draw text as srcOr
  const bool inverse = m >= notSrcCopy;
  if (inverse) m = static_cast<std::int16_t>(m - notSrcCopy);
  // Modes that touch pixels without ink cover the cell; the others only the
  // mask.
  const bool coversCell = (m == srcCopy || inverse) && cell;

  Rect area{0, 0, 0, 0};
  if (!mask.Empty()) {
    area = {static_cast<std::int16_t>(std::clamp(pen.v + mask.top, -32767, 32767)),
            static_cast<std::int16_t>(std::clamp(pen.h + mask.left, -32767, 32767)),
            static_cast<std::int16_t>(std::clamp(pen.v + mask.top + mask.height, -32767, 32767)),
            static_cast<std::int16_t>(std::clamp(pen.h + mask.left + mask.width, -32767, 32767))};
  }
  if (coversCell) {
    if (EmptyRect(&area))
      area = *cell;
    else
      UnionRect(&area, cell, &area);
  }
  Limit vis = RegionLimit(port.visRgn), clip = RegionLimit(port.clipRgn);
  Rect lim = pm->bounds;
  if (!SectRect(&lim, &vis.box, &lim) || !SectRect(&lim, &clip.box, &lim) ||
      !SectRect(&lim, &area, &area))
    return;
  const bool simple = vis.simple && clip.simple;
  const bool deep32 = pm->pixelSize == 32;
  const std::uint32_t valueMask = PixelValueMask(*pm);
  const std::int32_t rowBytes = pm->rowBytes & kRowBytesMask;

  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    for (std::int32_t x = area.left; x < area.right; ++x) {
      if (!simple) {
        Point pt{static_cast<std::int16_t>(y), static_cast<std::int16_t>(x)};
        if ((port.visRgn && !PtInRgn(pt, port.visRgn)) ||
            (port.clipRgn && !PtInRgn(pt, port.clipRgn)))
          continue;
      }
      std::int32_t mx = x - pen.h - mask.left, my = y - pen.v - mask.top;
      std::uint32_t a =
          (mx >= 0 && my >= 0 && mx < mask.width && my < mask.height) ? mask.At(mx, my) : 0;
      if (!smoothed) a = a >= 128 ? 255 : 0;
      if (grayPattern && ((x + y) & 1) != 0) a = 0;
      if (inverse) a = 255 - a;
      if (a == 0 && m != srcCopy) continue;
      const std::int32_t px = x - pm->bounds.left, py = y - pm->bounds.top;
      if (m == srcXor) {
        // Exact inversion where there is ink, so that drawing twice restores.
        if (a < 128) continue;
        std::uint32_t v = ReadPixelValue(*pm, base, px, py);
        WritePixelValue(*pm, base, px, py, v ^ valueMask);
        continue;
      }
      if (deep32) {
        std::uint8_t* p = base + static_cast<std::ptrdiff_t>(py) * rowBytes + px * 4;
        RGBColor d{static_cast<std::uint16_t>(p[2] * 257), static_cast<std::uint16_t>(p[1] * 257),
                   static_cast<std::uint16_t>(p[0] * 257)};
        RGBColor r = m == srcCopy ? Mix(bg, fg, a) : m == srcOr ? Mix(d, fg, a) : Mix(d, bg, a);
        p[0] = static_cast<std::uint8_t>(r.blue >> 8);
        p[1] = static_cast<std::uint8_t>(r.green >> 8);
        p[2] = static_cast<std::uint8_t>(r.red >> 8);
        p[3] = 0;
        continue;
      }
      RGBColor d = PixelValue2Color(*pm, ReadPixelValue(*pm, base, px, py));
      RGBColor r = m == srcCopy ? Mix(bg, fg, a) : m == srcOr ? Mix(d, fg, a) : Mix(d, bg, a);
      WritePixelValue(*pm, base, px, py, Color2PixelValue(*pm, r));
    }
  }
}

}  // namespace tb

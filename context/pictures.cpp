// Pictures into a destination rectangle at any magnification: within the
// toolbox's 16-bit range the toolbox scales them; beyond it, or when a
// picture pixel is larger than the visible area, they are drawn pixel by
// pixel over the visible part only.
#include <algorithm>
#include <cmath>

#include "context/drawing_context.h"
#include "context/whole_pixels.h"
#include "core/offscreen.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"

namespace {

std::int32_t FloorPixel(double x) { return WholePixel32(std::floor(x)); }
std::int32_t CeilPixel(double x) { return WholePixel32(std::ceil(x)); }

}  // namespace

void TVQuickDraw::DrawPicture(const PixelRect& d, tb::PicHandle picture) {
  if (!picture || !(d.minSecond < d.maxSecond) || !(d.minFirst < d.maxFirst)) return;
  tb::PenNormal();
  tb::OpenCPicParams header;
  ReadPictureHeader(picture, &header);
  tb::Rect frame = header.srcRect;
  frame = {0, 0, static_cast<std::int16_t>(frame.bottom - frame.top),
           static_cast<std::int16_t>(frame.right - frame.left)};
  if (frame.bottom <= 0 || frame.right <= 0) return;
  const PixelRect frameRect{0, 0, double(frame.bottom), double(frame.right)};
  const PixelRect clip{double(clipRect.top), double(clipRect.left), double(clipRect.bottom),
                       double(clipRect.right)};
  const PixelRect mapped = MapRectBetweenRects(clip, d, frameRect);
  const double mappedWidth = mapped.maxSecond - mapped.minSecond;
  const double mappedHeight = mapped.maxFirst - mapped.minFirst;
  const double width = d.maxSecond - d.minSecond, height = d.maxFirst - d.minFirst;
  if (width < 32766 && height < 32766 && !(mappedWidth < 0.3 && mappedHeight < 0.3)) {
    const tb::Rect dst{WholePixel(d.minFirst), WholePixel(d.minSecond), WholePixel(d.maxFirst),
                       WholePixel(d.maxSecond)};
    tb::DrawPicture(picture, &dst);
    return;
  }
  // Pixel by pixel: an image of the visible part of the picture grown by 4
  // pixels (and never larger than the picture itself grown so). The visible
  // part takes every picture pixel it touches, also partly.
  const std::int32_t top = std::max<std::int32_t>(FloorPixel(mapped.minFirst), 0) - 4;
  const std::int32_t left = std::max<std::int32_t>(FloorPixel(mapped.minSecond), 0) - 4;
  const std::int32_t bottom = std::min<std::int32_t>(CeilPixel(mapped.maxFirst), frame.bottom) + 4;
  const std::int32_t right = std::min<std::int32_t>(CeilPixel(mapped.maxSecond), frame.right) + 4;
  if (bottom - top <= 8 || right - left <= 8) return;
  const tb::Rect bounds{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                        static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
  OffscreenRecord image;
  NewOffscreen(&image, 32, bounds);
  if (image.error != 0) return;
  BeginOffscreenDrawing(&image);
  tb::ClipRect(&bounds);
  tb::EraseRect(&bounds);
  tb::DrawPicture(picture, &frame);
  EndOffscreenDrawing(&image);
  const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(image.world->portPixMap);
  const std::uint8_t* base = tb::GetPixBaseAddr(image.world->portPixMap);
  for (std::int32_t y = top + 4; y < bottom - 4; ++y) {
    for (std::int32_t x = left + 4; x < right - 4; ++x) {
      const std::uint32_t value =
          tb::ReadPixelValue(pm, base, x - pm.bounds.left, y - pm.bounds.top);
      const tb::RGBColor c = PackedRGBToColour(value);
      if (c.red >= 0xFF00 && c.green >= 0xFF00 && c.blue >= 0xFF00) continue;
      PixelRect square =
          MapRectBetweenRects({double(y), double(x), double(y + 1), double(x + 1)}, frameRect, d);
      square.minFirst = std::max(square.minFirst, clip.minFirst);
      square.minSecond = std::max(square.minSecond, clip.minSecond);
      square.maxFirst = std::min(square.maxFirst, clip.maxFirst);
      square.maxSecond = std::min(square.maxSecond, clip.maxSecond);
      const tb::Rect r{WholePixel(square.minFirst), WholePixel(square.minSecond),
                       WholePixel(square.maxFirst), WholePixel(square.maxSecond)};
      if (r.top >= r.bottom || r.left >= r.right) continue;
      tb::RGBForeColor(&c);
      tb::PaintRect(&r);
    }
  }
  DisposeOffscreen(&image);
  tb::ForeColor(tb::blackColor);
}

#include "attributes/material_pictures.h"

#include <algorithm>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"

namespace {

tb::Rect EvenTextureFrame(tb::PicHandle texture) {
  const tb::Rect f = tb::GetPictureFrame(texture);
  const std::int32_t w = std::max(0, f.right - f.left) & ~1;
  const std::int32_t h = std::max(0, f.bottom - f.top) & ~1;
  return tb::Rect{0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)};
}

std::int16_t I16(std::int32_t v) { return static_cast<std::int16_t>(v); }

// The port's own state for one offscreen drawing, given back at the end.
class OffscreenScope {
 public:
  explicit OffscreenScope(tb::GWorldPtr world) {
    tb::GetGWorld(&port_, &device_);
    tb::SetGWorld(world, nullptr);
  }
  ~OffscreenScope() { tb::SetGWorld(port_, device_); }
  OffscreenScope(const OffscreenScope&) = delete;
  OffscreenScope& operator=(const OffscreenScope&) = delete;

 private:
  tb::CGrafPtr port_ = nullptr;
  tb::GDHandle device_ = nullptr;
};

struct WorldOwner {
  tb::GWorldPtr world = nullptr;
  ~WorldOwner() {
    if (world) tb::DisposeGWorld(world);
  }
};

// A picture of the area that copies the port's pixels there onto themselves.
tb::PicHandle RecordArea(tb::CGrafPtr port, const tb::Rect& area) {
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  tb::PicHandle pic = tb::OpenPicture(&area);
  if (!pic) tb::Failure(tb::kMemFullErr, 0);
  const tb::PixMap* bits = tb::GetPortBitMapForCopyBits(port);
  tb::CopyBits(bits, bits, &area, &area, tb::srcCopy, tb::kNoHandle);
  tb::ClosePicture();
  return pic;
}

}  // namespace

bool MaterialTextureUsable(tb::PicHandle texture) {
  if (!texture || tb::GetHandleSize(texture) < tb::kPictHeaderSize) return false;
  const tb::Rect f = EvenTextureFrame(texture);
  return f.right >= 2 && f.bottom >= 2;
}

void CopyScaledRect(const tb::Rect& source, const tb::Rect& target, tb::CGrafPtr port) {
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  const tb::Rect clip{target.top, target.left, I16(target.bottom + 1), I16(target.right + 1)};
  tb::ClipRect(&clip);
  const tb::PixMap* bits = tb::GetPortBitMapForCopyBits(port);
  tb::CopyBits(bits, bits, &source, &target, tb::srcCopy, tb::kNoHandle);
  const tb::Rect wide{-32767, -32767, 32767, 32767};
  tb::ClipRect(&wide);
}

tb::PicHandle MakeMaterialPreview(tb::CGrafPtr port, const tb::Rect& textureFrame) {
  tb::Rect square = textureFrame;
  const std::int32_t w = textureFrame.right - textureFrame.left;
  const std::int32_t h = textureFrame.bottom - textureFrame.top;
  if (w > h) {
    const std::int32_t centre = (textureFrame.left + textureFrame.right) / 2;
    square.left = I16(centre - h / 2);
    square.right = I16(centre + h / 2);
  } else if (h > w) {
    const std::int32_t centre = (textureFrame.top + textureFrame.bottom) / 2;
    square.top = I16(centre - w / 2);
    square.bottom = I16(centre + w / 2);
  }
  const tb::Rect previewArea{0, 0, kMaterialPreviewSize, kMaterialPreviewSize};
  // The scaled copy is recorded, so that the square's pixels are taken
  // before the copy overwrites the corner they share with the preview area.
  tb::PicHandle scaled = tb::OpenPicture(&previewArea);
  if (!scaled) tb::Failure(tb::kMemFullErr, 0);
  CopyScaledRect(square, previewArea, port);
  tb::ClosePicture();
  tb::EraseRect(&square);
  tb::DrawPicture(scaled, &previewArea);
  tb::KillPicture(scaled);
  return RecordArea(port, previewArea);
}

void AverageTextureLevel(const tb::Rect& level, std::int32_t factor, std::uint8_t* base,
                         std::int32_t rowBytes) {
  const std::int32_t width = level.right - level.left;
  const std::int32_t height = level.bottom - level.top;
  if (width <= 0 || height <= 0 || factor <= 0) return;
  const std::uint64_t area = static_cast<std::uint64_t>(factor) * factor;
  // One row of block sums (B, G, R per output column), filled from the f
  // texture rows of a block row read in order.
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(width) * 3);
  const std::int32_t span = width * factor;  // texture columns covered
  for (std::int32_t i = 0; i < height; ++i) {
    std::fill(sums.begin(), sums.end(), 0);
    for (std::int32_t r = 0; r < factor; ++r) {
      const std::uint8_t* src = base + static_cast<std::size_t>(i * factor + r) * rowBytes;
      std::uint64_t* sum = sums.data();
      for (std::int32_t x = 0; x < span; x += factor, sum += 3) {
        std::uint32_t b = 0, g = 0, rd = 0;
        const std::uint8_t* p = src + static_cast<std::size_t>(x) * 4;
        for (std::int32_t k = 0; k < factor; ++k, p += 4) {
          b += p[0];
          g += p[1];
          rd += p[2];
        }
        sum[0] += b;
        sum[1] += g;
        sum[2] += rd;
      }
    }
    std::uint8_t* dst = base + static_cast<std::size_t>(level.top + i) * rowBytes +
                        static_cast<std::size_t>(level.left) * 4;
    for (std::int32_t j = 0; j < width; ++j, dst += 4) {
      const std::uint64_t* sum = &sums[static_cast<std::size_t>(j) * 3];
      dst[0] = static_cast<std::uint8_t>(sum[0] / area);
      dst[1] = static_cast<std::uint8_t>(sum[1] / area);
      dst[2] = static_cast<std::uint8_t>(sum[2] / area);
    }
  }
}

tb::PicHandle BuildTextureLevels(tb::CGrafPtr port, const tb::Rect& textureFrame,
                                 const tb::Rect& imageFrame, MaterialRecord& record) {
  const std::int32_t w = textureFrame.right, h = textureFrame.bottom;
  record.levelCount = 0;
  record.levelRects[0] = textureFrame;
  record.levelSizes[0][0] = 1;
  record.levelSizes[0][1] = I16(w);
  record.levelSizes[0][2] = I16(h);
  tb::PixMapHandle pm = port->portPixMap;
  auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
  const std::int32_t rowBytes = tb::GetPixRowBytes(pm);
  tb::Rect r{0, I16(w), I16(h / 2), I16(w + w / 2)};
  std::int32_t factor = 2;
  for (std::int16_t k = 1; k <= kLastMaterialLevel; ++k) {
    AverageTextureLevel(r, factor, base, rowBytes);
    const std::int32_t width = r.right - r.left, height = r.bottom - r.top;
    record.levelCount = k;
    record.levelRects[k] = r;
    record.levelSizes[k][0] = I16(factor);
    record.levelSizes[k][1] = I16(width);
    record.levelSizes[k][2] = I16(height);
    if (width < 4 || height < 4) break;
    r.top = I16(r.top + height);
    r.bottom = I16(r.top + height / 2);
    r.right = I16(r.left + width / 2);
    factor *= 2;
  }
  const tb::Rect levelsFrame{0, I16(w), imageFrame.bottom, imageFrame.right};
  return RecordArea(port, levelsFrame);
}

MaterialPictures BuildMaterialPictures(tb::PicHandle texture, MaterialRecord& record) {
  if (!MaterialTextureUsable(texture))
    tb::Failure(tb::kParamErr, 0, "the texture is smaller than 2 x 2 pixels");
  const tb::Rect textureFrame = EvenTextureFrame(texture);
  const std::int32_t w = textureFrame.right, h = textureFrame.bottom;
  const tb::Rect imageFrame{0, 0, I16(h), I16(w + w / 2)};
  record.textureFrame = textureFrame;
  record.imageFrame = imageFrame;
  // The offscreen image holds the texture, its levels and (in its corner)
  // the 40 x 40 preview while that is made, with a margin of 8 pixels.
  const tb::Rect bounds{0, 0, I16(std::max<std::int32_t>(h + 8, kMaterialPreviewSize)),
                        I16(std::max<std::int32_t>(w + w / 2 + 8, kMaterialPreviewSize))};
  WorldOwner owner;
  if (tb::NewGWorld(&owner.world, 32, &bounds, tb::kNoHandle, nullptr, 0) != 0 || !owner.world)
    tb::Failure(tb::kMemFullErr, 0, "no offscreen image for the material's pictures");
  OffscreenScope scope(owner.world);
  tb::CGrafPtr port = owner.world;
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  const tb::Rect erase{-2, -2, I16(bounds.bottom + 2), I16(bounds.right + 2)};
  tb::EraseRect(&erase);
  tb::DrawPicture(texture, &textureFrame);
  MaterialPictures out;
  out.preview = MakeMaterialPreview(port, textureFrame);
  try {
    // The preview's corner is cleared with the rest, so that the strip
    // holds nothing but its levels.
    tb::EraseRect(&erase);
    tb::DrawPicture(texture, &textureFrame);
    out.levels = BuildTextureLevels(port, textureFrame, imageFrame, record);
  } catch (...) {
    tb::KillPicture(out.preview);
    throw;
  }
  record.levelsFrame = tb::Rect{0, I16(w), I16(h), I16(w + w / 2)};
  return out;
}

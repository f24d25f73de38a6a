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

void CopyScaledRect(const tb::Rect& source, const tb::Rect& target, tb::CGrafPtr from,
                    tb::CGrafPtr port) {
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  const tb::Rect clip{target.top, target.left, I16(target.bottom + 1), I16(target.right + 1)};
  tb::ClipRect(&clip);
  tb::CopyBits(tb::GetPortBitMapForCopyBits(from), tb::GetPortBitMapForCopyBits(port), &source,
               &target, tb::srcCopy, tb::kNoHandle);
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
  // The square is scaled into an image of its own and the preview recorded
  // from there, so the texture in `port` stays as it is.
  WorldOwner scaled;
  if (tb::NewGWorld(&scaled.world, 32, &previewArea, tb::kNoHandle, nullptr, 0) != 0 ||
      !scaled.world)
    tb::Failure(tb::kMemFullErr, 0, "no offscreen image for the material's preview");
  OffscreenScope scope(scaled.world);
  CopyScaledRect(square, previewArea, port, scaled.world);
  return RecordArea(scaled.world, previewArea);
}

namespace {

// Averages each f x f block of the texture into one pixel of the level: the
// f rows of a block row are first added column by column (one plain pass
// over the texture, which the compiler vectorises), then each run of f
// columns is added up. The fourth byte of each pixel is added along and
// never used.
template <class Column, class Sum>
void AverageBlockRows(std::int32_t width, std::int32_t first, std::int32_t last,
                      std::int32_t factor, const tb::Rect& level, std::uint8_t* base,
                      std::int32_t rowBytes) {
  const Sum area = static_cast<Sum>(factor) * static_cast<Sum>(factor);
  const std::size_t span = static_cast<std::size_t>(width) * factor * 4;  // bytes of a block row
  std::vector<Column> columns(span);
  for (std::int32_t i = first; i < last; ++i) {
    std::fill(columns.begin(), columns.end(), Column{0});
    Column* col = columns.data();
    for (std::int32_t r = 0; r < factor; ++r) {
      const std::uint8_t* p = base + static_cast<std::size_t>(i * factor + r) * rowBytes;
      for (std::size_t k = 0; k < span; ++k) col[k] = static_cast<Column>(col[k] + p[k]);
    }
    std::uint8_t* dst = base + static_cast<std::size_t>(level.top + i) * rowBytes +
                        static_cast<std::size_t>(level.left) * 4;
    for (std::int32_t j = 0; j < width; ++j, dst += 4) {
      Sum sum[4] = {0, 0, 0, 0};
      const Column* block = col + static_cast<std::size_t>(j) * factor * 4;
      for (std::int32_t k = 0; k < factor; ++k, block += 4)
        for (int c = 0; c < 4; ++c) sum[c] += block[c];
      for (int c = 0; c < 3; ++c) dst[c] = static_cast<std::uint8_t>(sum[c] / area);
    }
  }
}

// Block rows first..last-1 of a level.
void AverageLevelRows(const tb::Rect& level, std::int32_t factor, std::uint8_t* base,
                      std::int32_t rowBytes, std::int32_t first, std::int32_t last) {
  const std::int32_t width = level.right - level.left;
  if (width <= 0 || first >= last || factor <= 0) return;
  // A column of f components of 255 fits 16 bits up to f = 257, a block of
  // f x f of them 32 bits up to f = 4104.
  if (factor <= 256) {
    AverageBlockRows<std::uint16_t, std::uint32_t>(width, first, last, factor, level, base,
                                                   rowBytes);
  } else if (factor <= 4096) {
    AverageBlockRows<std::uint32_t, std::uint32_t>(width, first, last, factor, level, base,
                                                   rowBytes);
  } else {
    AverageBlockRows<std::uint32_t, std::uint64_t>(width, first, last, factor, level, base,
                                                   rowBytes);
  }
}

// Levels up to this factor are made together, band by band of this many
// texture rows, while the band is in the cache; larger ones level by level.
constexpr std::int32_t kBandRows = 64;

}  // namespace

void AverageTextureLevel(const tb::Rect& level, std::int32_t factor, std::uint8_t* base,
                         std::int32_t rowBytes) {
  AverageLevelRows(level, factor, base, rowBytes, 0, level.bottom - level.top);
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
  // Each level is averaged from the full-size texture (the levels lie beside
  // it and never overlap it), so the order of the work does not matter.
  for (std::int32_t y = 0; y < h; y += kBandRows) {
    for (std::int16_t k = 1; k <= record.levelCount; ++k) {
      const std::int32_t f = record.levelSizes[k][0];
      if (f > kBandRows) break;
      const std::int32_t height = record.levelSizes[k][2];
      AverageLevelRows(record.levelRects[k], f, base, rowBytes, y / f,
                       std::min(height, (y + kBandRows) / f));
    }
  }
  for (std::int16_t k = 1; k <= record.levelCount; ++k)
    if (record.levelSizes[k][0] > kBandRows)
      AverageTextureLevel(record.levelRects[k], record.levelSizes[k][0], base, rowBytes);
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
  // The offscreen image holds the texture and its levels, with a margin of
  // 8 pixels.
  const tb::Rect bounds{0, 0, I16(h + 8), I16(w + w / 2 + 8)};
  WorldOwner owner;
  if (tb::NewGWorld(&owner.world, 32, &bounds, tb::kNoHandle, nullptr, 0) != 0 || !owner.world)
    tb::Failure(tb::kMemFullErr, 0, "no offscreen image for the material's pictures");
  OffscreenScope scope(owner.world);
  tb::CGrafPtr port = owner.world;
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  // A new offscreen image is white already: the texture goes straight in.
  tb::DrawPicture(texture, &textureFrame);
  MaterialPictures out;
  out.preview = MakeMaterialPreview(port, textureFrame);
  try {
    out.levels = BuildTextureLevels(port, textureFrame, imageFrame, record);
  } catch (...) {
    tb::KillPicture(out.preview);
    throw;
  }
  record.levelsFrame = tb::Rect{0, I16(w), I16(h), I16(w + w / 2)};
  return out;
}

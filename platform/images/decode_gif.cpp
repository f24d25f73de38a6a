// GIF through giflib: the first frame drawn on the logical screen, which
// starts white; the frame's transparent index and the area outside the
// frame stay white. Interlaced frames are put back in row order.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/images/decoders.h"

namespace img::detail {
namespace {

struct MemoryFile {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t pos;
};

int ReadProc(GifFileType* gif, GifByteType* buf, int n) {
  auto* f = static_cast<MemoryFile*>(gif->UserData);
  if (n <= 0 || f->pos >= f->size) return 0;
  const std::size_t count = std::min(static_cast<std::size_t>(n), f->size - f->pos);
  std::memcpy(buf, f->bytes + f->pos, count);
  f->pos += count;
  return static_cast<int>(count);
}

std::string ErrorText(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "unknown error";
}

}  // namespace

void DecodeGif(const std::uint8_t* bytes, std::size_t size, DecodedImage& out) {
  MemoryFile file{bytes, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&file, ReadProc, &error);
  if (!gif) Damaged(ImageFormat::kGif, ErrorText(error));
  struct Closer {
    GifFileType* gif;
    ~Closer() {
      int e = 0;
      DGifCloseFile(gif, &e);
    }
  } closer{gif};
  // A slurp that fails after the first frame still leaves that frame usable.
  if (DGifSlurp(gif) != GIF_OK && gif->ImageCount < 1)
    Damaged(ImageFormat::kGif, ErrorText(gif->Error));
  if (gif->ImageCount < 1) Damaged(ImageFormat::kGif, "it holds no frame");
  StartImage(ImageFormat::kGif, gif->SWidth, gif->SHeight, out);
  const SavedImage& frame = gif->SavedImages[0];
  const GifImageDesc& d = frame.ImageDesc;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || !frame.RasterBits) Damaged(ImageFormat::kGif, "it has no colour table");
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(gif, 0, &gcb);
  const std::int32_t fw = d.Width, fh = d.Height;
  // Row order of an interlaced frame: passes start at 0, 4, 2, 1 with steps 8, 8, 4, 2.
  std::vector<std::int32_t> rowOf(static_cast<std::size_t>(std::max(fh, 0)));
  if (d.Interlace) {
    static const std::int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    std::size_t i = 0;
    for (int pass = 0; pass < 4; ++pass)
      for (std::int32_t y = start[pass]; y < fh; y += step[pass]) rowOf[i++] = y;
  } else {
    for (std::int32_t y = 0; y < fh; ++y) rowOf[static_cast<std::size_t>(y)] = y;
  }
  for (std::int32_t r = 0; r < fh; ++r) {
    const std::int32_t y = d.Top + rowOf[static_cast<std::size_t>(r)];
    if (y < 0 || y >= out.height) continue;
    const GifByteType* src = frame.RasterBits + static_cast<std::size_t>(r) * fw;
    for (std::int32_t x = 0; x < fw; ++x) {
      const std::int32_t sx = d.Left + x;
      const int index = src[x];
      if (sx < 0 || sx >= out.width || index == gcb.TransparentColor || index >= map->ColorCount)
        continue;
      const GifColorType& c = map->Colors[index];
      std::uint8_t* dst = out.rgb.data() + (static_cast<std::size_t>(y) * out.width + sx) * 3;
      dst[0] = c.Red;
      dst[1] = c.Green;
      dst[2] = c.Blue;
    }
  }
}

}  // namespace img::detail

// "ibGIF2.flt": GIF images through giflib, read record by record: the
// extensions before the first frame (its transparent colour), then the
// first frame, line by line. The frame must lie inside the logical screen
// and hold at most filtermod::kMaxImagePixels pixels; it is sent as 24-bit
// cell arrays of at most 64 rows (transparent pixels white) at its place in
// a picture the size of the screen. Nothing is sized from the header alone:
// the frame's lines are kept as they are decoded, so a file whose data ends
// early is refused before anything the size of its frame exists.
#include <gif_lib.h>

#include "filters/module_support.h"

namespace {

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The image row of each line in decoding order (interlaced frames come in
// four passes).
std::vector<std::int32_t> DecodingOrder(std::int32_t height, bool interlaced) {
  std::vector<std::int32_t> rows;
  rows.reserve(std::size_t(height));
  if (!interlaced) {
    for (std::int32_t y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr std::int32_t kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (std::int32_t y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

}  // namespace

std::int32_t ReadForeignFile(const char* path, filtermod::ElementWriter& writer) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path, &error);
  if (!gif) return kFilterFileUnreadable;
  const GifCloser closer{gif};
  const std::int64_t screenWidth = gif->SWidth, screenHeight = gif->SHeight;
  if (screenWidth <= 0 || screenHeight <= 0 || screenWidth > 32767 || screenHeight > 32767)
    return kFilterFileUnreadable;
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return kFilterFileUnreadable;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return kFilterFileUnreadable;
      GraphicsControlBlock gcb;
      if (code == GRAPHICS_EXT_FUNC_CODE && block &&
          DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
        transparent = gcb.TransparentColor;
      while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return kFilterFileUnreadable;
      }
      continue;
    }
    // The file ends (or holds something else) before its first frame.
    if (type != IMAGE_DESC_RECORD_TYPE) return kFilterFileUnreadable;
    break;
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) return kFilterFileUnreadable;
  const GifImageDesc d = gif->Image;
  const std::int64_t left = d.Left, top = d.Top, width = d.Width, height = d.Height;
  if (!filtermod::ImageSizeAllowed(width, height) || left < 0 || top < 0 ||
      left + width > screenWidth || top + height > screenHeight)
    return kFilterFileUnreadable;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  const std::int32_t w = std::int32_t(width), h = std::int32_t(height);
  const std::vector<std::int32_t> order = DecodingOrder(h, d.Interlace);
  // Where each image row's line lies among the decoded lines.
  std::vector<std::int32_t> lineOfRow(std::size_t(h), 0);
  std::vector<GifPixelType> lines;
  for (std::int32_t i = 0; i < h; ++i) {
    lineOfRow[std::size_t(order[std::size_t(i)])] = i;
    const std::size_t at = lines.size();
    lines.resize(at + std::size_t(w));
    if (DGifGetLine(gif, lines.data() + at, w) == GIF_ERROR) return kFilterFileUnreadable;
  }
  filtermod::SendRasterStrips(
      writer, w, h,
      [&](std::int32_t first, std::int32_t rows, std::uint8_t* out, std::size_t stride) {
        for (std::int32_t y = first; y < first + rows; ++y) {
          const GifPixelType* line =
              lines.data() + std::size_t(lineOfRow[std::size_t(y)]) * std::size_t(w);
          std::uint8_t* o = out + std::size_t(y - first) * stride;
          for (std::int32_t x = 0; x < w; ++x, o += 3) {
            const int index = line[x];
            if (index == transparent || !map || index >= map->ColorCount) {
              o[0] = o[1] = o[2] = 255;
            } else {
              o[0] = map->Colors[index].Red;
              o[1] = map->Colors[index].Green;
              o[2] = map->Colors[index].Blue;
            }
          }
        }
        return true;
      },
      std::int32_t(left), std::int32_t(top), std::int32_t(screenWidth), std::int32_t(screenHeight));
  return 0;
}

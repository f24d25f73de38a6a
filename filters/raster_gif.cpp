// "ibGIF2.flt": GIF images through giflib (the first frame; transparent
// pixels white), sent as 24-bit cell arrays of at most 64 rows.
#include <gif_lib.h>

#include "filters/module_support.h"

std::int32_t ReadForeignFile(const char* path, filtermod::ElementWriter& writer) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path, &error);
  if (!gif) return 3;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || gif->SWidth <= 0 || gif->SHeight <= 0 ||
      gif->SWidth > 32767 || gif->SHeight > 32767) {
    DGifCloseFile(gif, &error);
    return 3;
  }
  const SavedImage& frame = gif->SavedImages[0];
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  int transparent = -1;
  GraphicsControlBlock gcb;
  if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
  const int w = gif->SWidth, h = gif->SHeight;
  std::vector<std::uint8_t> rgb(std::size_t(w) * 3 * std::size_t(h), 255);
  const GifImageDesc& d = frame.ImageDesc;
  for (int y = 0; y < d.Height; ++y) {
    for (int x = 0; x < d.Width; ++x) {
      const int X = d.Left + x, Y = d.Top + y;
      if (X < 0 || Y < 0 || X >= w || Y >= h) continue;
      const int index = frame.RasterBits[std::size_t(y) * std::size_t(d.Width) + std::size_t(x)];
      if (index == transparent || !map || index >= map->ColorCount) continue;
      std::uint8_t* out = rgb.data() + (std::size_t(Y) * std::size_t(w) + std::size_t(X)) * 3;
      out[0] = map->Colors[index].Red;
      out[1] = map->Colors[index].Green;
      out[2] = map->Colors[index].Blue;
    }
  }
  DGifCloseFile(gif, &error);
  filtermod::SendRasterImage(writer, w, h, rgb.data(), std::size_t(w) * 3);
  return 0;
}

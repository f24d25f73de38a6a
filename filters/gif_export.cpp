// "EBGIF2.FLT": GIF through giflib from the engine's recorded metafile of a
// raster export: the cell arrays (3-byte pixels, one band after the other
// from the top) are stacked into one image and quantised to 256 colours
// (exact when the image holds at most 256). The settings file "EBGIF2.INI"
// beside the module chooses interlacing and a transparent background
// (the white the image was erased to).
#include <dlfcn.h>
#include <gif_lib.h>

#include <fstream>
#include <map>
#include <string>

#include "filters/export_support.h"

namespace {

struct Settings {
  bool interlaced = false;
  bool transparent = false;
};

Settings ReadSettings() {
  Settings s;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ReadSettings), &info) || !info.dli_fname) return s;
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/EBGIF2.INI";
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "Interlaced=1") s.interlaced = true;
    if (line == "Transparent=1") s.transparent = true;
  }
  return s;
}

int Write(GifFileType* gif, const GifByteType* data, int length) {
  FILE* f = static_cast<FILE*>(gif->UserData);
  return int(std::fwrite(data, 1, std::size_t(length), f));
}

std::uint32_t Rgb(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

}  // namespace

std::int32_t WriteExportFile(const CgiCallList& calls, FILE* file) {
  // The bands, top first.
  std::int64_t width = 0, height = 0;
  for (const CgiCall& c : calls) {
    if (c.index != 107 || c.ints.size() < 2) continue;
    width = std::max<std::int64_t>(width, c.ints[0]);
    // Summed no further than past the most a picture holds: the counts
    // come from records, and no sum of them may overflow.
    height = std::min<std::int64_t>(height + std::clamp<std::int64_t>(c.ints[1], 0, 65536), 65536);
  }
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
    // An empty drawing: one white pixel.
    width = height = 1;
  }
  std::vector<std::uint8_t> rgb(std::size_t(width * height) * 3, 255);
  std::int64_t top = 0;
  for (const CgiCall& c : calls) {
    if (c.index != 107 || c.ints.size() < 2) continue;
    const std::int64_t cols = c.ints[0], rows = c.ints[1];
    if (!CellBytesFit(cols, rows, c.bytes.size())) continue;
    for (std::int64_t y = 0; y < rows && top + y < height; ++y) {
      std::memcpy(&rgb[std::size_t((top + y) * width) * 3], &c.bytes[std::size_t(y * cols) * 3],
                  std::size_t(std::min(cols, width)) * 3);
    }
    top += rows;
  }
  // The palette: the image's own colours when they are few enough, else
  // 3-3-2 bits of red, green and blue.
  std::map<std::uint32_t, int> exact;
  for (std::size_t k = 0; k < rgb.size() && exact.size() <= 256; k += 3)
    exact.emplace(Rgb(&rgb[k]), 0);
  const bool isExact = exact.size() <= 256;
  std::vector<GifColorType> palette;
  if (isExact) {
    for (auto& e : exact) {
      e.second = int(palette.size());
      palette.push_back(GifColorType{GifByteType(e.first >> 16), GifByteType(e.first >> 8),
                                     GifByteType(e.first)});
    }
  } else {
    for (int i = 0; i < 256; ++i) {
      palette.push_back(GifColorType{GifByteType((i >> 5) * 255 / 7),
                                     GifByteType(((i >> 2) & 7) * 255 / 7),
                                     GifByteType((i & 3) * 255 / 3)});
    }
  }
  while (palette.size() < 2 || (palette.size() & (palette.size() - 1))) {
    palette.push_back(GifColorType{0, 0, 0});
  }
  std::vector<GifByteType> indices(std::size_t(width * height));
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const std::uint8_t* p = &rgb[k * 3];
    indices[k] = isExact ? GifByteType(exact[Rgb(p)])
                         : GifByteType((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | (p[2] >> 6));
  }
  const Settings settings = ReadSettings();
  int error = 0;
  GifFileType* gif = EGifOpen(file, Write, &error);
  if (!gif) return exportmod::kWriteFailed;
  ColorMapObject* map = GifMakeMapObject(int(palette.size()), palette.data());
  bool ok = map != nullptr;
  EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, int(width), int(height), 8, 0, map) == GIF_OK;
  if (ok && settings.transparent) {
    int white = -1;
    for (std::size_t k = 0; k < palette.size(); ++k)
      if (palette[k].Red == 255 && palette[k].Green == 255 && palette[k].Blue == 255)
        white = int(k);
    if (white >= 0) {
      GraphicsControlBlock gcb{};
      gcb.TransparentColor = white;
      GifByteType ext[4];
      const std::size_t n = EGifGCBToExtension(&gcb, ext);
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_OK;
    }
  }
  ok = ok &&
       EGifPutImageDesc(gif, 0, 0, int(width), int(height), settings.interlaced, nullptr) == GIF_OK;
  if (ok) {
    if (settings.interlaced) {
      static const int offsets[] = {0, 4, 2, 1}, jumps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4 && ok; ++pass) {
        for (std::int64_t y = offsets[pass]; y < height && ok; y += jumps[pass]) {
          ok = EGifPutLine(gif, &indices[std::size_t(y * width)], int(width)) == GIF_OK;
        }
      }
    } else {
      for (std::int64_t y = 0; y < height && ok; ++y) {
        ok = EGifPutLine(gif, &indices[std::size_t(y * width)], int(width)) == GIF_OK;
      }
    }
  }
  if (map) GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok ? 0 : exportmod::kWriteFailed;
}

// The pictures a material derives from its texture: the whole build (preview
// and level pyramid) on a 512 and a 2048 pixel square texture, and the level
// averaging alone against plain summing passes over the same texture, one
// per level.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "attributes/material_pictures.h"
#include "platform/images/image_picture.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"

namespace {

img::DecodedImage Texture(int side) {
  img::DecodedImage image;
  image.width = image.height = side;
  image.rgb.resize(static_cast<std::size_t>(side) * side * 3);
  for (std::size_t i = 0; i < image.rgb.size(); ++i)
    image.rgb[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  return image;
}

void BM_BuildMaterialPictures(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  tb::PicHandle texture = img::ImageToPicture(Texture(side));
  for (auto _ : state) {
    MaterialRecord record;
    const MaterialPictures made = BuildMaterialPictures(texture, record);
    benchmark::DoNotOptimize(record.levelCount);
    tb::KillPicture(made.preview);
    tb::KillPicture(made.levels);
  }
  tb::KillPicture(texture);
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_BuildMaterialPictures)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

// A 32-bit image of the texture with room for the levels beside it.
struct LevelImage {
  explicit LevelImage(int side) : side(side) {
    const tb::Rect bounds{0, 0, static_cast<std::int16_t>(side),
                          static_cast<std::int16_t>(side + side / 2)};
    pm = tb::NewPixMapWithPixels(32, bounds, tb::kNoHandle);
    base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
    rowBytes = tb::GetPixRowBytes(pm);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side * 4; ++x)
        base[static_cast<std::size_t>(y) * rowBytes + x] = static_cast<std::uint8_t>(x * 7 + y);
  }
  ~LevelImage() { tb::DisposePixMapAndPixels(pm); }
  // The rectangles of the pyramid's levels, as the build lays them out.
  std::vector<std::pair<tb::Rect, int>> Levels() const {
    std::vector<std::pair<tb::Rect, int>> out;
    tb::Rect r{0, static_cast<std::int16_t>(side), static_cast<std::int16_t>(side / 2),
               static_cast<std::int16_t>(side + side / 2)};
    for (int f = 2; out.size() < 15; f *= 2) {
      out.emplace_back(r, f);
      const int w = r.right - r.left, h = r.bottom - r.top;
      if (w < 4 || h < 4) break;
      r.top = static_cast<std::int16_t>(r.top + h);
      r.bottom = static_cast<std::int16_t>(r.top + h / 2);
      r.right = static_cast<std::int16_t>(r.left + w / 2);
    }
    return out;
  }
  int side;
  tb::PixMapHandle pm;
  std::uint8_t* base;
  std::int32_t rowBytes;
};

void BM_AverageLevels(benchmark::State& state) {
  LevelImage image(static_cast<int>(state.range(0)));
  const auto levels = image.Levels();
  for (auto _ : state) {
    for (const auto& [rect, factor] : levels)
      AverageTextureLevel(rect, factor, image.base, image.rowBytes);
    benchmark::ClobberMemory();
  }
  state.counters["levels"] = static_cast<double>(levels.size());
}
BENCHMARK(BM_AverageLevels)->Arg(2048)->Unit(benchmark::kMillisecond);

// The floor: one pass summing every component of the texture per level.
void BM_PlainPasses(benchmark::State& state) {
  LevelImage image(static_cast<int>(state.range(0)));
  const std::size_t passes = image.Levels().size();
  for (auto _ : state) {
    std::uint64_t total = 0;
    for (std::size_t pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < image.side; ++y) {
        const std::uint8_t* row = image.base + static_cast<std::size_t>(y) * image.rowBytes;
        std::uint32_t sum = 0;
        for (int x = 0; x < image.side; ++x) sum += row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2];
        total += sum;
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["levels"] = static_cast<double>(passes);
}
BENCHMARK(BM_PlainPasses)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

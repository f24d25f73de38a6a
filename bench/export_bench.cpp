// Rendering exports: a 4000 x 3000 rendering exported as PNG against
// libpng writing the same pixels directly, and walk-through movies of 30
// and 300 Motion JPEG frames. Each benchmark reports both figures and their
// ratio in one run.
#include <benchmark/benchmark.h>
#include <png.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "exchange/picture_export.h"
#include "platform/media/movie_writer.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 4000, kHeight = 3000;

std::uint32_t Shade(int x, int y) {
  const std::uint32_t r = std::uint32_t(x * 255 / kWidth), g = std::uint32_t(y * 255 / kHeight);
  const std::uint32_t b = std::uint32_t((x / 40 + y / 40) % 2 ? 200 : 60);
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// A folder of this run's own, removed with everything in it at exit.
struct BenchFolder {
  fs::path path = fs::temp_directory_path() / ("orb-export-bench-" + std::to_string(::getpid()));
  BenchFolder() { fs::create_directories(path); }
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

fs::path Folder() {
  static const BenchFolder folder;
  return folder.path;
}

// The rendering as the renderer spools it: its pixels copied into a picture
// file.
fs::path RenderingPicture() {
  static const fs::path file = [] {
    const tb::Rect frame{0, 0, kHeight, kWidth};
    tb::GWorldPtr pixels = nullptr;
    tb::NewGWorld(&pixels, 32, &frame, tb::kNoHandle, nullptr, 0);
    tb::PixMapHandle pm = tb::GetGWorldPixMap(pixels);
    auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
    for (int y = 0; y < kHeight; ++y) {
      auto* row =
          reinterpret_cast<std::uint32_t*>(base + std::ptrdiff_t(y) * tb::GetPixRowBytes(pm));
      for (int x = 0; x < kWidth; ++x) row[x] = Shade(x, y);
    }
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(pixels, nullptr);
    tb::PicHandle picture = tb::OpenPicture(&frame);
    tb::CopyBits(tb::GetPortBitMapForCopyBits(pixels), tb::GetPortBitMapForCopyBits(pixels), &frame,
                 &frame, tb::srcCopy, tb::RgnHandle{});
    tb::ClosePicture();
    tb::SetGWorld(port, device);
    tb::DisposeGWorld(pixels);
    const fs::path f = Folder() / "rendering.pict";
    tb::WritePictureFile(f.string(), picture);
    tb::KillPicture(picture);
    return f;
  }();
  return file;
}

// libpng alone: the same pixels, row by row, default compression.
void WritePngDirectly(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(std::size_t(kWidth) * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t p = Shade(x, y);
      row[std::size_t(3 * x)] = png_byte(p >> 16);
      row[std::size_t(3 * x + 1)] = png_byte(p >> 8);
      row[std::size_t(3 * x + 2)] = png_byte(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

double MillisecondsOf(const std::function<void()>& run) {
  const auto t0 = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_RenderingAsPngAgainstLibpng(benchmark::State& state) {
  const fs::path picture = RenderingPicture();
  for (auto _ : state) {
    const double exported =
        MillisecondsOf([&] { ExportPictureAsFormat(picture, Folder() / "export.png", 7); });
    const double direct = MillisecondsOf([&] { WritePngDirectly(Folder() / "direct.png"); });
    state.counters["export_ms"] = exported;
    state.counters["libpng_ms"] = direct;
    state.counters["ratio"] = direct > 0 ? exported / direct : 0;
  }
}
BENCHMARK(BM_RenderingAsPngAgainstLibpng)->Unit(benchmark::kMillisecond)->Iterations(1);

double WalkMovieMs(std::int32_t frames) {
  media::MovieParameters p;
  p.width = 320;
  p.height = 240;
  p.framesPerSecond = 15;
  p.firstFrame = 1;
  p.lastFrame = frames;
  p.codecType = media::MovieCodec("jpeg");
  p.spatialQuality = 512;
  p.timeScale = 600;
  return MillisecondsOf([&] {
    media::WriteMovie((Folder() / "walk.mov").string(), p,
                      [](std::int32_t n, std::vector<std::uint32_t>& pixels) {
                        for (std::size_t i = 0; i < pixels.size(); ++i)
                          pixels[i] = 0xFF000000u |
                                      std::uint32_t((i % 320 + std::size_t(n) * 4) & 0xFF) << 16 |
                                      std::uint32_t((i / 320) & 0xFF) << 8;
                        return media::FrameAnswer::kFrame;
                      });
  });
}

void BM_WalkMovie300Against30Frames(benchmark::State& state) {
  for (auto _ : state) {
    const double short30 = WalkMovieMs(30);
    const double long300 = WalkMovieMs(300);
    state.counters["frames30_ms"] = short30;
    state.counters["frames300_ms"] = long300;
    state.counters["ratio"] = short30 > 0 ? long300 / short30 : 0;
  }
}
BENCHMARK(BM_WalkMovie300Against30Frames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

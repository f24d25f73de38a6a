// Pictures through offscreen images and picture spooling: drawing a picture
// with a transfer mode (through the shared offscreen image) against drawing
// it directly, and recording a large picture into a spool file against
// recording it in memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

#include "core/app_globals.h"
#include "core/offscreen.h"
#include "core/picture_helpers.h"
#include "platform/files/file_ops.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"

namespace {

using namespace tb;

// A 32-bit world of 400 x 400, current for the benchmark.
class BenchWorld {
 public:
  BenchWorld() {
    Rect r{0, 0, 400, 400};
    NewGWorld(&world_, 32, &r, kNoHandle, nullptr, 0);
    GetGWorld(&saved_, &savedDevice_);
    SetGWorld(world_, nullptr);
  }
  ~BenchWorld() {
    SetGWorld(saved_, savedDevice_);
    DisposeGWorld(world_);
  }

 private:
  GWorldPtr world_ = nullptr;
  CGrafPtr saved_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// `count` lines across a frame of `size` pixels, drawn into the current port.
void DrawLines(std::int32_t count, std::int16_t size) {
  for (std::int32_t i = 0; i < count; ++i) {
    MoveTo(static_cast<std::int16_t>(i % size), 0);
    LineTo(static_cast<std::int16_t>(size - 1 - (i * 7) % size),
           static_cast<std::int16_t>(size - 1));
  }
}

constexpr Rect kPictureFrame{0, 0, 260, 260};

PicHandle LinesPicture() {
  PicHandle pic = OpenPicture(&kPictureFrame);
  DrawLines(2000, 260);
  ClosePicture();
  return pic;
}

void BM_DrawPictureDirect(benchmark::State& state) {
  BenchWorld world;
  PicHandle pic = LinesPicture();
  const Rect at{20, 20, 280, 280};
  for (auto _ : state) DrawPicture(pic, &at);
  KillPicture(pic);
}
BENCHMARK(BM_DrawPictureDirect)->Unit(benchmark::kMillisecond);

void BM_DrawPictureWithMode(benchmark::State& state) {
  BenchWorld world;
  NewOffscreen(&gSharedOffscreen, 32, kPictureFrame);
  PicHandle pic = LinesPicture();
  const Rect at{20, 20, 280, 280};
  const RGBColor blue{0, 0, 0xFFFF}, white{0xFFFF, 0xFFFF, 0xFFFF};
  for (auto _ : state) DrawPictureWithMode(pic, at, blue, white, srcOr);
  KillPicture(pic);
  DisposeOffscreen(&gSharedOffscreen);
}
BENCHMARK(BM_DrawPictureWithMode)->Unit(benchmark::kMillisecond);

// About 20 MB of picture: two million lines of 10 bytes each.
constexpr std::int32_t kLargeLineCount = 2000000;
constexpr Rect kLargeFrame{0, 0, 1000, 1000};

void BM_RecordPictureInMemory(benchmark::State& state) {
  BenchWorld world;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    PicHandle pic = OpenPicture(&kLargeFrame);
    DrawLines(kLargeLineCount, 1000);
    ClosePicture();
    bytes += GetHandleSize(pic);
    KillPicture(pic);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RecordPictureInMemory)->Unit(benchmark::kMillisecond);

void BM_SpoolPicture(benchmark::State& state) {
  BenchWorld world;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    FileSpecRecord spec;
    CGrafPtr port = nullptr;
    CGrafPtr old = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&old, &device);
    if (OpenSwapFile(&spec, &port, kLargeFrame) != 0) {
      state.SkipWithError("no spool file");
      break;
    }
    SetPort(port);
    DrawLines(kLargeLineCount, 1000);
    SetGWorld(old, device);
    EndPictureSpool();
    state.PauseTiming();
    FSSpec file = ToFSSpec(spec);
    std::filesystem::path path;
    if (FSpGetFullPath(file, &path) == 0) bytes += std::filesystem::file_size(path);
    FSpDelete(file);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SpoolPicture)->Unit(benchmark::kMillisecond);

}  // namespace

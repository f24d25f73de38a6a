// A picture element whose picture is over 512,000 bytes: drawn from its
// raster copy (argument 1) against replaying the picture itself
// (argument 0). The picture is many short lines, as a detailed imported
// drawing is.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "tools2d/picture_element.h"

namespace {

void BM_DrawPictureElement(benchmark::State& state) {
  const bool fromRaster = state.range(0) != 0;
  const tb::Rect frame{0, 0, 400, 400};
  tb::GWorldPtr world = nullptr;
  tb::NewGWorld(&world, 32, &frame, tb::kNoHandle, nullptr, 0);
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::PicHandle picture = tb::OpenPicture(&frame);
  std::uint32_t seed = 1;
  while (tb::GetHandleSize(picture) <= kRasterCopyThreshold) {
    for (int i = 0; i < 1000; ++i) {
      seed = seed * 1103515245u + 12345u;
      const auto v = std::int16_t((seed >> 8) % 400), h = std::int16_t((seed >> 20) % 400);
      tb::MoveTo(h, v);
      tb::LineTo(std::int16_t((h + 7) % 400), std::int16_t((v + 3) % 400));
    }
  }
  tb::ClosePicture();
  std::uint32_t raster = 0;
  MakeRasterCopyOfLargePicture(picture, &raster, false);
  const tb::Handle shown = fromRaster ? tb::Handle(raster) : picture;
  state.counters["bytes"] = double(tb::GetHandleSize(shown));
  for (auto _ : state) {
    tb::EraseRect(&frame);
    tb::DrawPicture(shown, &frame);
  }
  tb::KillPicture(tb::Handle(raster));
  tb::KillPicture(picture);
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
}
BENCHMARK(BM_DrawPictureElement)->Arg(0)->Arg(1);

}  // namespace

// Text drawing throughput: characters drawn per second into a 32-bit world,
// plain and turned, widths measured, and picture playback of recorded text.
#include <benchmark/benchmark.h>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/text_drawing.h"

namespace {

// A 32-bit offscreen world, current while it lives.
class TextWorld {
 public:
  // GetGWorld runs before SetGWorld so that the port saved is the caller's and not the new world.
  // The rectangle is given as top, left, bottom, right, so the world is 800 pixels wide and 600
  // high.
  TextWorld() {
    tb::Rect r{0, 0, 600, 800};
    tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0);
    tb::GetGWorld(&port_, &device_);
    tb::SetGWorld(world_, nullptr);
  }
  ~TextWorld() {
    // The old port comes back first, so the current port is not left pointing at a world that has
    // been disposed.
    tb::SetGWorld(port_, device_);
    tb::DisposeGWorld(world_);
  }

 private:
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr port_ = nullptr;
  tb::GDHandle device_ = nullptr;
};

// A Pascal string of 54 characters; its length byte comes before the text.
const tb::Str255 kLine("The quick brown fox jumps over the lazy dog 0123456789");

void BM_DrawString(benchmark::State& state) {
  TextWorld world;
  tb::TextFont(tb::geneva);
  tb::TextSize(static_cast<std::int16_t>(state.range(0)));
  std::int64_t chars = 0;
  int v = 20;
  for (auto _ : state) {
    tb::MoveTo(4, static_cast<std::int16_t>(v));
    tb::DrawString(kLine);
    // The baseline steps down by the text size and returns to 20 once it has passed 560. At size
    // 72 it runs 20, 92, and so on to 524 and 596, then 20 again, so it stays inside the 600 pixel
    // height.
    v = v > 560 ? 20 : v + static_cast<int>(state.range(0));
    chars += static_cast<std::int64_t>(kLine.Length());
  }
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawString)->Arg(9)->Arg(12)->Arg(24)->Arg(72);

void BM_DrawStringXor(benchmark::State& state) {
  TextWorld world;
  tb::TextSize(12);
  // The pen returns to the same spot on every pass, so each second draw inverts the same pixels
  // back and the world does not fill up.
  tb::TextMode(tb::srcXor);
  std::int64_t chars = 0;
  for (auto _ : state) {
    tb::MoveTo(4, 100);
    tb::DrawString(kLine);
    chars += static_cast<std::int64_t>(kLine.Length());
  }
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawStringXor);

void BM_DrawTextTurned(benchmark::State& state) {
  TextWorld world;
  tb::TextSize(14);
  std::int64_t chars = 0;
  for (auto _ : state) {
    tb::MoveTo(400, 300);
    // This call takes raw characters and a count, so the pointer skips the length byte.
    tb::DrawTextTurned(kLine.bytes + 1, static_cast<std::int16_t>(kLine.Length()),
                       static_cast<double>(state.range(0)));
    chars += static_cast<std::int64_t>(kLine.Length());
  }
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawTextTurned)->Arg(90)->Arg(30);

void BM_StringWidth(benchmark::State& state) {
  TextWorld world;
  tb::TextSize(12);
  for (auto _ : state) benchmark::DoNotOptimize(tb::StringWidth(kLine));
}
BENCHMARK(BM_StringWidth);

void BM_PlayTextPicture(benchmark::State& state) {
  TextWorld world;
  tb::Rect frame{0, 0, 600, 800};
  tb::PicHandle pic = tb::OpenPicture(&frame);
  tb::TextSize(12);
  // Baselines 20 to 566 in steps of 14 record 40 lines. Recording happens once, before the timed
  // loop, so only playback is measured.
  for (int v = 20; v < 580; v += 14) {
    tb::MoveTo(4, static_cast<std::int16_t>(v));
    tb::DrawString(kLine);
  }
  tb::ClosePicture();
  // Playing into the frame it was recorded with keeps the picture at its own size.
  for (auto _ : state) tb::DrawPicture(pic, &frame);
  tb::KillPicture(pic);
}
BENCHMARK(BM_PlayTextPicture);

}  // namespace

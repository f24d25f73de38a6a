// Text editing: typing one character into styled records of growing length
// (layout, style runs and redrawing), and laying a long text out again.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/textedit/textedit.h"

namespace {

using namespace tb;

class TEBenchRecord {
 public:
  // The world must be current before the font is set and the record is made, because TextEdit
  // takes its starting style and its drawing port from the current port.
  explicit TEBenchRecord(int length) {
    Rect r{0, 0, 600, 800};
    NewGWorld(&world_, 32, &r, kNoHandle, nullptr, 0);
    GetGWorld(&saved_, &savedDevice_);
    SetGWorld(world_, nullptr);
    TextFont(geneva);
    TextSize(12);
    Rect dest{10, 10, 590, 790};
    te_ = TEStyleNew(&dest, &dest);
    std::string text;
    while (static_cast<int>(text.size()) < length) text += "Some words to lay out. ";
    // Whole phrases of 23 characters overshoot and are then cut: for 100, five copies give 115.
    text.resize(length);
    TESetText(text.data(), length, te_);
    TESetSelect(length / 2, length / 2 + 40, te_);
    TextStyle b;
    b.tsFace = bold;
    TESetStyle(doFace, &b, false, te_);
    // For length 100, characters 50 to 90 are bold and the caret sits at 70, so typing lands
    // inside the bold run.
    TESetSelect(length / 2 + 20, length / 2 + 20, te_);
    TEActivate(te_);
  }
  ~TEBenchRecord() {
    // The record goes while its world still exists; the world goes last, when it is no longer
    // current.
    TEDispose(te_);
    SetGWorld(saved_, savedDevice_);
    DisposeGWorld(world_);
  }
  TEHandle te() const { return te_; }

 private:
  GWorldPtr world_ = nullptr;
  CGrafPtr saved_ = nullptr;
  GDHandle savedDevice_ = nullptr;
  TEHandle te_;
};

void BM_TETypeAndDelete(benchmark::State& state) {
  TEBenchRecord rec(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TEKey('x', rec.te());
    // Character 8 is backspace. It removes the x just typed, so every pass starts from the same
    // length.
    TEKey(8, rec.te());
  }
}
BENCHMARK(BM_TETypeAndDelete)->Arg(100)->Arg(2000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_TECalText(benchmark::State& state) {
  TEBenchRecord rec(static_cast<int>(state.range(0)));
  for (auto _ : state) TECalText(rec.te());
}
BENCHMARK(BM_TECalText)->Arg(2000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace

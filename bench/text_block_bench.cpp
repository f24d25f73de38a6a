// Drawing text blocks: 40 blocks of 5 or of 50 lines (each line about 40
// characters in two runs, two fonts), drawn through the store into an
// offscreen world at the drawing scale, no window. Each line is drawn as a
// turned run by the shell's text call, as in the program.
//
// Ratio to read from one run: DrawTextBlocks/50 / DrawTextBlocks/5 at most
// 12 (ten times the lines).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/screen_scene.h"
#include "context/drawing_context.h"
#include "context/windows_drawing_calls.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "platform/fonts/font_numbers.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "platform/textedit/textedit.h"
#include "shell/windows_drawing.h"
#include "tools/tool_flags.h"
#include "tools/tools_unit.h"
#include "tools2d/text_block_tool.h"
#include "tools2d/tools2d_unit.h"

namespace {

constexpr int kBlocks = 40;

class BlockScene : public bench::ScreenScene {
 public:
  explicit BlockScene(int lines) : ScreenScene({.shellDrawingCalls = true}) {
    layout_->LayOutSetZoomScale(layout_->drawingScale, false);
    TTool& tool = *document_->toolHandler->FindToolById(1270);
    std::string text;
    for (int i = 0; i < lines; ++i) {
      if (i) text += '\r';
      text += "Line " + std::to_string(i) + " of a block, in two runs";
    }
    gNonInteractiveBuild = 1;
    for (int b = 0; b < kBlocks; ++b) {
      const double v = 20 + (b / 8) * 200, h = 20 + (b % 8) * 235;
      RealPair a{v, h}, c{v, h + 220};
      layout_->LayOutScreenToWorldF(a);
      layout_->LayOutScreenToWorldF(c);
      Point2DRecord points[2] = {{a.first, a.second, 0}, {c.first, c.second, 0}};
      tb::Handle block = BuildElementWithTool(*store_, tool, 2, points, true, false, false);
      const tb::TEHandle te = AttachNewTextRecord(tool, block);
      tb::TESetText(text.data(), std::int32_t(text.size()), te);
      tb::TextStyle style;
      style.tsFont = tb::geneva;
      style.tsSize = 10;
      tb::TESetSelect(0, 32767, te);
      tb::TESetStyle(tb::doAll, &style, false, te);
      style.tsFont = tb::courier;
      tb::TESetSelect(5, 12, te);
      tb::TESetStyle(tb::doFont, &style, false, te);
      tool.ComputeElementBounds(block);
    }
    gNonInteractiveBuild = 0;
  }
};

void BM_DrawTextBlocks(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  BlockScene scene(lines);
  for (auto _ : state) scene.Draw();
  state.SetItemsProcessed(state.iterations() * kBlocks * lines);
}
BENCHMARK(BM_DrawTextBlocks)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

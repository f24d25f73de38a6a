// A drawing of double lines (open, closed, one segment shifted) saved and
// reopened unchanged, with the tool's band settings.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "core/alerts.h"
#include "document/file_handler.h"
#include "document/native_file.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/parallel_poly.h"

namespace tools2d_test {
namespace {

namespace fs = std::filesystem;

// Saves through the file handler of one document and reads into another, so what is compared has
// passed through the native file format.
class ParallelFileTest : public SavedDrawingTest {
 protected:
  TParallelPolyTool& Tool() { return *dynamic_cast<TParallelPolyTool*>(handler_->ToolOfKind(29)); }
};

TEST_F(ParallelFileTest, DrawingOfDoubleLinesReopensUnchanged) {
  TLayerHandler& store = *doc_->Space(1);
  // Width 1 and shift 0.25 store as a right offset of 0.75 and a left offset of 0.25, two
  // different values, so a reader that mixed them up would be noticed.
  Tool().ParallelPolySetWidthAndShift(1.0f, 0.25f);
  // The default start cap is 1, so a 0 after reopening must come from the file.
  Tool().settings.startCap = 0;
  Tool().settings.reserved2 = 77;
  const Figure paths[3] = {{{0, 0}, {10, 0}, {10, 10}, {20, 10}},
                           {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                           {{5, 5}, {8, 5}}};
  for (int k = 0; k < 3; ++k) {
    tb::Handle h = PerformToolWithPoints(Tool(), std::int16_t(paths[k].size()), paths[k].data());
    ASSERT_TRUE(h);
    if (k == 0) {
      // Segment 2's handle moved a half width further right than the base
      // shift puts it.
      ElementVertex(h, 4 + 2)->first = 10.8;
      ElementVertex(h, 4 + 2)->second = 5;
      ElementVertex(h, 4 + 2)->flag = 1;
      Tool().ComputeElementBounds(h);
      // The flag told ComputeElementBounds which handle was dragged. It is taken off before the
      // element joins the drawing.
      ElementVertex(h, 4 + 2)->flag = 0;
    }
    store.AddElement(h, false, false, false);
  }
  TLayerG& list = *store.list2D;
  const fs::path path = folder_ / "bands.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument* reopened = &OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened->Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), b = back.ElementAt(i);
    EXPECT_EQ(ToolOfElement(b), reopened->toolHandler->ToolOfKind(29));
    // Equal sizes are asserted first because the comparison below reads a's length from both
    // blocks.
    ASSERT_EQ(tb::GetHandleSize(b), tb::GetHandleSize(a));
    // The first four bytes are left out; from there on, header, points, tail and side records must
    // match bit for bit.
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
  // The array is 0-based, so [2] is record 3, which holds segment 2's shift: base 0.25 plus the
  // half width 0.5 is 0.75.
  EXPECT_FLOAT_EQ(+ParallelSideRecords(back.ElementAt(0))[2].shift, 0.75f) << "the shifted segment";
  auto& tool = *dynamic_cast<TParallelPolyTool*>(reopened->toolHandler->ToolOfKind(29));
  EXPECT_DOUBLE_EQ(tool.ParallelPolyWidthSum(), 1.0);
  EXPECT_FLOAT_EQ(tool.ParallelPolyHalfDifference(), 0.25f);
  EXPECT_EQ(tool.settings.startCap, 0);
  EXPECT_EQ(+tool.settings.reserved2, 77);
}

}  // namespace
}  // namespace tools2d_test

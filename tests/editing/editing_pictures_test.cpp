// The editing tools as pictures, drawn into an offscreen port through the
// document's drawing context and written to the build folder
// (editing_*.png): the rubber bands of trim, fillet and the tangent tool, a
// drawing before and after a fillet and a chamfer, and a filled free
// rectangle.
#include <cmath>

#include "attributes/document_binding.h"
#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "context/output_state.h"
#include "core/layout_snapping.h"
#include "core/scratch_buffer.h"
#include "editing/construction_tools.h"
#include "geometry/intersection_snap.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "tests/editing/trim_test_support.h"

namespace trim_test {
namespace {

class EditingPicturesTest : public TrimTest {
 protected:
  static constexpr int kWidth = 800, kHeight = 600;
  void SetUp() override {
    TrimTest::SetUp();
    // A drawing with the attribute tables, so that fills have their
    // patterns.
    InstallDocumentAttributeTables();
    doc_ = &NewDocument();
    handler_ = doc_->toolHandler;
    store_ = doc_->currentSpace;
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    const tb::Rect r{0, 0, kHeight, kWidth};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
    Erase();
    doc_->drawingContext->SetClipRect(r);
  }
  void TearDown() override {
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    ResetOutputState();
    UninstallDocumentAttributeTables();
    TrimTest::TearDown();
  }
  static W P(double x, double y) { return {-5 + x, 5 + y}; }
  void Erase() {
    const tb::Rect r{0, 0, kHeight, kWidth};
    tb::PenNormal();
    tb::EraseRect(&r);
  }
  // The pixels that are not white.
  int Marked() const {
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
    int n = 0;
    for (int v = 0; v < kHeight; ++v) {
      for (int h = 0; h < kWidth; ++h) {
        const tb::RGBColor c = tb::PixelValue2Color(
            pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), h, v));
        n += (c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF) ? 0 : 1;
      }
    }
    return n;
  }
  void WritePng(const std::string& name) const {
    EXPECT_EQ(tb::WritePixMapPNG(world_->portPixMap, std::string(ORB_BUILD_DIR) + "/" + name), 0);
  }
  void DrawDrawing() {
    tb::SetGWorld(world_, nullptr);
    Erase();
    for (tb::Handle h : Elements()) ToolOfElement(h)->DrawElement(h);
  }
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

TEST_F(EditingPicturesTest, RubberBandsOfTrimFilletAndTheTangentTool) {
  ASSERT_TRUE(Add({kLineKind, {P(0, 0), P(5, 0)}}));
  ASSERT_TRUE(Add({kLineKind, {P(0, 0), P(0, 5)}}));
  for (auto [command, file] :
       {std::pair{kTrim, "editing_band_trim.png"}, std::pair{kFillet, "editing_band_fillet.png"}}) {
    SCOPED_TRACE(file);
    DrawDrawing();
    const int drawing = Marked();
    ASSERT_TRUE(handler_->SelectToolById(command, 0));
    tb::Point first = Screen(P(3, 0)), moving = Screen(P(1, 3));
    handler_->MouseMoved(first);
    handler_->TrackPoint(first);
    ASSERT_EQ(handler_->CurrentTool()->clickedCount, 1);
    handler_->MouseMoved(moving);
    WritePng(file);
    EXPECT_GT(Marked(), drawing) << "the band from the pick to the mouse";
    handler_->CurrentTool()->ResetClicks();
  }
  // The tangent from the mouse to a circle.
  Erase();
  auto& tangent = *dynamic_cast<TTangentRestTool*>(handler_->FindToolById(-753));
  PickRecord pick;
  pick.hitFlag = 2;
  const W c = P(0, 0);
  const double g[6] = {c.x, c.y, 0, 1.5, 1.5, 0};
  std::copy(g, g + 6, pick.geometry);
  pick.pickPoint[0] = c.x;
  pick.pickPoint[1] = c.y + 1.5;
  ASSERT_TRUE(tangent.TangentSetup(Elements()[0], pick));
  ASSERT_TRUE(handler_->SelectToolById(-753, 0));
  tb::Point mouse = Screen(P(4, 3));
  handler_->MouseMoved(mouse);
  WritePng("editing_band_tangent.png");
  EXPECT_GT(Marked(), 20);
}

TEST_F(EditingPicturesTest, ADrawingBeforeAndAfterAFilletAndAChamfer) {
  SetFilletRadius(1);
  handler_->chamferKind = 2;
  handler_->chamferDistances[0] = 1;
  handler_->chamferDistances[1] = 1.5;
  ASSERT_TRUE(Add({kLineKind, {P(-4, 0), P(1, 0)}}));
  ASSERT_TRUE(Add({kLineKind, {P(-4, 0), P(-4, 5)}}));
  ASSERT_TRUE(Add({kLineKind, {P(1, 2), P(6, 2)}}));
  ASSERT_TRUE(Add({kLineKind, {P(2, 1), P(2, 7)}}));
  DrawDrawing();
  WritePng("editing_before_fillet_chamfer.png");
  const int before = Marked();
  Run(kFillet, {{P(-2, 0)}, {P(-4, 3)}}, true);
  Run(kChamfer, {{P(4, 2)}, {P(2, 5)}}, true);
  ASSERT_EQ(Elements().size(), 6u) << "an arc and a chamfer line added";
  DrawDrawing();
  WritePng("editing_after_fillet_chamfer.png");
  EXPECT_GT(Marked(), 0);
  EXPECT_NE(Marked(), before);
}

TEST_F(EditingPicturesTest, AFilledFreeRectangle) {
  const SnapWorldPointProc previous =
      SetSnapWorldPointProc([](TLayOut& layout, RealPair& p) { SnapWorldPoint(layout, p); });
  ASSERT_TRUE(handler_->SelectToolById(1864, 0));
  for (W p : {P(-3, -2), P(2, 1), P(0, 5)}) ClickAtWorldPoint(Layout(), {p.x, p.y});
  app_.PerformQueuedCommands();
  SetSnapWorldPointProc(previous);
  ASSERT_EQ(Elements().size(), 1u);
  tb::Handle h = Elements()[0];
  ElementHeader(h)->fillPattern = 1;
  ElementHeader(h)->fillColour = tb::RGBColor{0x2000, 0x8000, 0xE000};
  DrawDrawing();
  WritePng("editing_free_rectangle_filled.png");
  EXPECT_GT(Marked(), 50000) << "filled, not only outlined";
}

}  // namespace
}  // namespace trim_test

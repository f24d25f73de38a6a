// The preview picture a saved drawing carries: 100 × 100 pixels around the
// layout's current point, the whole view fitted into it, with the layout's
// zoom and resolution as they were afterwards.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "context/drawing_resources.h"
#include "context/output_state.h"
#include "core/scratch_buffer.h"
#include "document/document_blocks.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "editing/editing_unit.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "tools2d/tools2d_unit.h"
#include "views_test_support.h"

namespace views_test {
namespace {

class DrawingPreviewTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    InitTools2DUnit();
    InitEditingUnit();
    // The drawing context's buffers, which the program makes at start-up.
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
  }
  void PreviewOfCrossingLines(const tb::RGBColor& pen);
};

// The preview is drawn as on paper, whatever the screen's background: on
// a black screen the drawing's white lines come out black on the white
// preview, not white on white.
TEST_F(DrawingPreviewTest, ThePreviewShowsTheDrawingAroundTheCurrentPoint) {
  struct Case {
    const char* name;
    tb::RGBColor screen;
    tb::RGBColor pen;
  };
  const Case cases[] = {{"white screen, black pen", {0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0}},
                        {"black screen, white pen", {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}}};
  const tb::RGBColor screen = DrawingBackgroundColour();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDrawingBackgroundColour(c.screen);
    PreviewOfCrossingLines(c.pen);
  }
  SetDrawingBackgroundColour(screen);
}

void DrawingPreviewTest::PreviewOfCrossingLines(const tb::RGBColor& pen) {
  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  ASSERT_NE(w.workView, nullptr);
  TLayOut& layout = *d.layout;
  // Two lines across the visible part of the view, drawn with the line tool.
  d.toolHandler->penColour = pen;
  app_.GetTarget()->HandleMenuCommand(1850);
  Settle();
  const fw::VRect seen = w.workView->GetVisibleRect();
  auto click = [&](fw::VCoordinate v, fw::VCoordinate h) {
    const fw::VPoint g = Global(*w.workView, fw::VPoint{v, h});
    host_->AdvanceTicks(120);
    host_->MouseDown(g.h, g.v);
    host_->MouseUp(g.h, g.v);
    Settle();
  };
  click(seen.top + 10, seen.left + 10);
  click(seen.bottom - 10, seen.right - 10);
  click(seen.top + 10, seen.right - 10);
  click(seen.bottom - 10, seen.left + 10);
  const double zoom = layout.viewScale;
  const RealPair resolution = layout.LayOutSetResolution(RealPair{}, false);
  layout.LayOutSetResolution(resolution, false);

  tb::Handle picture = MakeDrawingPreview2D(*w.workView);
  ASSERT_TRUE(picture);
  const tb::Rect frame = tb::GetPictureFrame(picture);
  EXPECT_EQ(frame.bottom - frame.top, 100);
  EXPECT_EQ(frame.right - frame.left, 100);
  EXPECT_EQ(layout.viewScale, zoom);
  const RealPair after = layout.LayOutSetResolution(resolution, false);
  EXPECT_EQ(after, resolution);
  EXPECT_FALSE(OutputModeFlag);

  // Played back: white, with the crossing lines through the middle.
  tb::GWorldPtr world = nullptr;
  const tb::Rect r{0, 0, 100, 100};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  tb::DrawPicture(picture, &r);
  tb::SetGWorld(port, device);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  const tb::PixMap& map = *tb::DerefAs<tb::PixMap>(pm);
  auto white = [&](int h, int v) {
    const tb::RGBColor k =
        tb::PixelValue2Color(map, tb::ReadPixelValue(map, tb::GetPixBaseAddr(pm), h, v));
    return k.red == 0xFFFF && k.green == 0xFFFF && k.blue == 0xFFFF;
  };
  // The whole view (10,000 pixels across) fits into the 100 pixels, so the
  // lines across its visible part shrink to a small cross in the middle.
  int ink = 0, inkOutside = 0;
  for (int v = 0; v < 100; ++v)
    for (int h = 0; h < 100; ++h)
      if (!white(h, v)) {
        ++ink;
        if (std::abs(h - 50) > 10 || std::abs(v - 50) > 10) ++inkOutside;
      }
  EXPECT_GT(ink, 5);
  EXPECT_EQ(inkOutside, 0);
  EXPECT_EQ(tb::WritePixMapPNG(pm, std::string(ORB_BUILD_DIR) + "/tests/views/drawing_preview.png"),
            0);
  tb::DisposeGWorld(world);
  tb::KillPicture(picture);
}

// A drafting drawing saved from its window carries the preview of its
// drawing view as block 'PICT' 0.
TEST_F(DrawingPreviewTest, ASavedDraftingDrawingCarriesItsViewsPreview) {
  TMainDocument& d = NewDocument();
  OpenDrawing(d);
  ASSERT_EQ(d.displayState.documentMode, 1);
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                     ("preview_" + std::to_string(::getpid()) + ".OBX");
  d.GetFile()->Specify(path);
  d.SaveDrawingFile(kSaveCommand);
  tb::Handle picture = LoadBlockByTypeAndId(path, kBlockPICT, 0);
  std::filesystem::remove(path);
  ASSERT_TRUE(picture);
  tb::DisposeHandle(picture);
  EXPECT_FALSE(d.previewPicture) << "released after the save";
}

// A kind that fails to draw into a picture; on the screen it draws nothing.
class FailsInOutputKind : public TTool {
 public:
  void DrawElement(tb::Handle) override {
    ++draws;
    if (OutputModeFlag) tb::Failure(tb::kMemFullErr);
  }
  int draws = 0;
};

// A failure while the preview paints leaves the output-mode flag, the
// drawing context's clip and the layout's zoom as they were, so the screen
// goes on drawing as a screen.
TEST_F(DrawingPreviewTest, AFailedPreviewPutsTheOutputStateBack) {
  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  ASSERT_NE(w.workView, nullptr);
  ASSERT_NE(d.drawingContext, nullptr);
  auto* kind = new FailsInOutputKind();
  d.toolHandler->AddTool(kind, -9002);
  tb::Handle element = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  kind->InitElementStyle(element);
  ElementHeader(element)->pointCount = 2;
  ElementVertex(element, 2)->first = 1;
  kind->ComputeElementBounds(element);
  d.currentSpace->AddElement(element, false, false, false);
  Settle();

  const double zoom = d.layout->viewScale;
  const tb::Rect probe{1, 2, 3, 4};
  const tb::Rect clip = d.drawingContext->SetClipRect(probe);
  d.drawingContext->SetClipRect(clip);
  kind->draws = 0;
  EXPECT_THROW(MakeDrawingPreview2D(*w.workView), tb::FailureError);
  EXPECT_EQ(kind->draws, 1) << "the failure came from the preview's paint";
  EXPECT_FALSE(OutputModeFlag);
  const tb::Rect after = d.drawingContext->SetClipRect(clip);
  EXPECT_EQ(after.top, clip.top);
  EXPECT_EQ(after.left, clip.left);
  EXPECT_EQ(after.bottom, clip.bottom);
  EXPECT_EQ(after.right, clip.right);
  EXPECT_EQ(d.layout->viewScale, zoom);
  // The screen paints as a screen again.
  kind->draws = 0;
  w.workView->InvalidateVisible();
  Settle();
  EXPECT_GT(kind->draws, 0) << "the screen still draws the element";
}

}  // namespace
}  // namespace views_test

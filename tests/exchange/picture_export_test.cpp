// Picture export at a chosen resolution: the dpi dialog, the five formats
// as ImageMagick reads them, tiles that add up to the one-tile image, the
// window's part, and the exports that leave no file.
#include <gtest/gtest.h>

#include <string>

#include "context/output_state.h"
#include "core/layout.h"
#include "document/output_render.h"
#include "exchange/picture_export.h"
#include "output_test_support.h"
#include "platform/framework/window.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace output_test {
namespace {

class PictureExport : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    AddFixture();
    previousLoop_ = SetModalDialogLoop([this](fw::TWindow& window) {
      ++dialogs_;
      dialogTitle_ = window.GetTitle();
      if (auto* v = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01"))))
        v->SetNumberById(fw::MakeID("Edpi"), typedDpi_);
      return typedDpi_ ? fw::kOkItem : fw::MakeID("cncl");
    });
  }
  void TearDown() override {
    SetModalDialogLoop(previousLoop_);
    SetOutputBandMemoryForTests(0);
    OutputTest::TearDown();
  }
  path Export(std::int16_t kind, const std::string& name, std::int32_t dpi) {
    typedDpi_ = dpi;
    const path file = folder_ / name;
    EXPECT_EQ(ExportPictureForDispatch(*doc_, file, kind), 0);
    return file;
  }

  std::int32_t typedDpi_ = 150;
  int dialogs_ = 0;
  std::string dialogTitle_;
  ModalDialogLoop previousLoop_;
};

TEST_F(PictureExport, TheDialogLimitsTheResolutionAndNamesTheFormat) {
  struct Case {
    std::int16_t kind;
    std::int32_t typed;
    std::int16_t kept;
    const char* title;
  };
  const Case cases[] = {
      {kExportPngKind, 2, 4, "PNG Dpi"},
      {kExportJpegKind, 9000, 4200, "JPG Dpi"},
      {kExportTiffKind, 300, 300, "TIF Dpi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    typedDpi_ = c.typed;
    PictureExportRecord record;
    InitPictureExport(record, *doc_, nullptr, c.kind);
    EXPECT_EQ(AskResolution(record, c.kind), c.kept);
    EXPECT_EQ(dialogTitle_, c.title);
  }
}

TEST_F(PictureExport, EveryFormatCarriesThePixelSizeAndTheResolution) {
  if (!Have("identify")) GTEST_SKIP() << "ImageMagick is not installed";
  struct Case {
    std::int16_t kind;
    const char* name;
    const char* format;
  };
  const Case cases[] = {
      {kExportPngKind, "plan.png", "PNG"},       {kExportJpegKind, "plan.jpg", "JPEG"},
      {kExportTiffKind, "plan.tif", "TIFF"},     {kExportBmpKind, "plan.bmp", "BMP3"},
      {kExportPhotoshopKind, "plan.psd", "PSD"},
  };
  // 100 x 150 mm at 150 dpi: 590 x 885 whole pixels, and two more that
  // hold the far edges.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const path file = Export(c.kind, c.name, 150);
    EXPECT_TRUE(alerts_.empty());
    const std::string seen =
        Output("identify -units PixelsPerInch -format '%m %w %h %[fx:round(resolution.x)]' " +
               file.string());
    EXPECT_EQ(seen, std::string(c.format) + " 592 887 150");
  }
  // The PNG shows the drawing: the rectangle's edges at the image's edges.
  const img::DecodedImage png = img::ReadImageFile((folder_ / "plan.png").string());
  const InkExtent ink = InkOf(png);
  EXPECT_EQ(ink.left, 0);
  EXPECT_EQ(ink.top, 0);
  EXPECT_EQ(ink.right, 591);
  EXPECT_EQ(ink.bottom, 886);
  // Both far edges are whole lines.
  int rightEdge = 0;
  for (int v = 0; v < png.height; ++v) rightEdge += png.Pixel(591, v)[0] < 128;
  EXPECT_EQ(rightEdge, png.height);
  Run("cp " + (folder_ / "plan.png").string() + " " ORB_BUILD_DIR "/picture_export_150.png");
}

// On a black screen black elements are shown white; the image shows them
// black on white, as they print.
TEST_F(PictureExport, TheImageKeepsTheElementsColoursWhateverTheScreenShows) {
  const tb::RGBColor screen = DrawingBackgroundColour();
  SetDrawingBackgroundColour(tb::RGBColor{0, 0, 0});
  const path file = Export(kExportPngKind, "dark.png", 72);
  SetDrawingBackgroundColour(screen);
  const img::DecodedImage png = img::ReadImageFile(file.string());
  EXPECT_EQ(InkOf(png).left, 0);
  EXPECT_EQ(png.Pixel(png.width / 2, png.height / 4)[0], 255);  // white paper
}

TEST_F(PictureExport, AWideImageIsMadeOfTilesThatAddUpToTheOneTileImage) {
  const tb::Rect wide{0, 0, 4000, 3000};
  EXPECT_GE(PictureTilesPerSide(wide, 1'000'000'000), 3);
  EXPECT_EQ(PictureTilesPerSide(tb::Rect{0, 0, 800, 1000}, 1'000'000'000), 1);
  EXPECT_EQ(PictureTilesPerSide(tb::Rect{0, 0, 20, 4000}, 70'000), 0);
  // Straight edges only: thin curves that leave their tile are painted by
  // another path of the platform, a pixel apart at places.
  ElementHeader(doc_->currentSpace->list2D->ElementAt(1))->hidden = 1;
  // At 750 dpi the drawing is 2952 x 4429 pixels: three tiles or more a
  // side even with plenty of memory.
  SetOutputBandMemoryForTests(1'000'000'000);
  const path tiled = Export(kExportPngKind, "tiled.png", 762);
  // One tile only when memory allows it and the width rule is left out:
  // rendered here through the same scope, one band of the whole image.
  const img::DecodedImage a = img::ReadImageFile(tiled.string());
  ASSERT_GE(a.width, 2990);
  ExportRenderScope scope(*doc_, OutputBounds(*doc_, true), 762, 1.0);
  tb::Rect all = scope.PixelRect();
  all.bottom += 2;
  all.right += 2;
  OutputBand whole(scope, all);
  ASSERT_EQ(whole.Error(), 0);
  ASSERT_EQ(a.width, scope.PixelRect().right + 2);
  ASSERT_EQ(a.height, scope.PixelRect().bottom + 2);
  long differing = 0;
  for (int v = 0; v < a.height; ++v) {
    const std::uint32_t* row = whole.Row(v);
    for (int x = 0; x < a.width; ++x) {
      const std::uint8_t* p = a.Pixel(x, v);
      differing += ((row[x] >> 16) & 0xFF) != p[0] || (row[x] & 0xFF) != p[2];
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(PictureExport, NoFileWhenCancelledOrWhenTilesWouldBeTooSmall) {
  Export(kExportPngKind, "cancelled.png", 0);
  EXPECT_FALSE(fs::exists(folder_ / "cancelled.png"));
  EXPECT_TRUE(alerts_.empty());
  SetOutputBandMemoryForTests(60'000);
  Export(kExportPngKind, "small.png", 150);
  EXPECT_FALSE(fs::exists(folder_ / "small.png"));
  // The temporary picture is gone too.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace output_test

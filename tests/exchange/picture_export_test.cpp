// Picture export at a chosen resolution: the dpi dialog, the five formats
// as ImageMagick reads them, tiles that add up to the one-tile image, the
// window's part, and the exports that leave no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context/output_state.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "document/element_record.h"
#include "document/exchange_dispatch.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/output_render.h"
#include "exchange/filters/filter_dispatch.h"
#include "exchange/picture_export.h"
#include "output_test_support.h"
#include "platform/failures/failures.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/four_char_code.h"
#include "tools2d/one_line_text.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace output_test {
namespace {

class PictureExport : public ResolutionDialogTest {
 protected:
  PictureExport() : ResolutionDialogTest(150) {}
  path Export(std::int16_t kind, const std::string& name, std::int32_t dpi) {
    typedDpi_ = dpi;
    const path file = folder_ / name;
    EXPECT_EQ(ExportPictureForDispatch(*doc_, file, kind), 0);
    return file;
  }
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
  // 100 x 150 mm at 150 dpi: 590.55 x 885.83 pixels, 592 x 887 up to and
  // with the pixels the far edges are rounded to.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const path file = Export(c.kind, c.name, 150);
    EXPECT_TRUE(alerts_.empty());
    const std::string seen =
        Output("identify -units PixelsPerInch -format '%m %w %h %[fx:round(resolution.x)]' " +
               file.string());
    EXPECT_EQ(seen, std::string(c.format) + " 592 887 150");
  }
  // The PNG shows the drawing: the rectangle's edges at the image's edges,
  // the far ones on its last column and row.
  const img::DecodedImage png = img::ReadImageFile((folder_ / "plan.png").string());
  const InkExtent ink = InkOf(png);
  EXPECT_EQ(ink.left, 0);
  EXPECT_EQ(ink.top, 0);
  EXPECT_EQ(ink.right, 591);
  EXPECT_EQ(ink.bottom, 886);
  // Both near edges are whole lines.
  int leftEdge = 0;
  for (int v = 0; v < png.height; ++v) leftEdge += png.Pixel(0, v)[0] < 128;
  EXPECT_EQ(leftEdge, png.height);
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
  // Besides the fixture's rectangle and circle, an arc and a text that
  // cross the seams between tiles.
  auto add = [&](std::int16_t kind, std::vector<Point2DRecord> points) {
    TTool* tool = doc_->toolHandler->ToolOfKind(kind);
    const tb::Handle h =
        BuildElementWithTool(*doc_->currentSpace, *tool, std::int16_t(points.size()), points.data(),
                             false, false, false);
    EXPECT_TRUE(h);
    if (h) doc_->currentSpace->AddElement(h, false, false, false);
    return h;
  };
  add(18, {{0.02, 0.01, 0}, {0.05, 0.035, 0}, {0.08, 0.01, 0}});
  const tb::Handle text = add(35, {{0.10, 0.01, 0}, {0.10, 0.08, 0}});
  ASSERT_TRUE(text);
  SetOneLineTextString(*dynamic_cast<TOneLineTextTool*>(ToolOfElement(text)), text,
                       tb::Str255("Seams across tiles"));
  // At 750 dpi the drawing is 2952 x 4429 pixels: three tiles or more a
  // side even with plenty of memory.
  SetOutputBandMemoryForTests(1'000'000'000);
  const path tiled = Export(kExportPngKind, "tiled.png", 762);
  // One tile only when memory allows it and the width rule is left out:
  // rendered here through the same scope, one band of the whole image.
  const img::DecodedImage a = img::ReadImageFile(tiled.string());
  ASSERT_GE(a.width, 2990);
  ExportRenderScope scope(*doc_, OutputBounds(*doc_, true), 762, 1.0);
  OutputBand whole(scope, scope.PixelRect());
  ASSERT_EQ(whole.Error(), 0);
  ASSERT_EQ(a.width, scope.PixelRect().right);
  ASSERT_EQ(a.height, scope.PixelRect().bottom);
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

// A picture file of the frame painted black.
void WritePaintedPicture(const path& file, const tb::Rect& frame) {
  tb::GWorldPtr scratch = nullptr;
  const tb::Rect bounds{0, 0, 8, 8};
  ASSERT_EQ(tb::NewGWorld(&scratch, 32, &bounds, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(scratch, nullptr);
  tb::PicHandle picture = tb::OpenPicture(&frame);
  tb::PaintRect(&frame);
  tb::ClosePicture();
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(scratch);
  ASSERT_EQ(tb::WritePictureFile(file.string(), picture), 0);
  tb::KillPicture(picture);
}

std::string Contents(const path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tests' save dialog: the file type of `gChosenType` and the file
// `gChosenPath`.
fw::OSType gChosenType = 0;
path gChosenPath;
bool ChooseRasterType(const SaveDialogParameters&, const std::vector<fw::OSType>&,
                      SaveDialogAnswer* answer) {
  answer->type = gChosenType;
  answer->path = gChosenPath;
  return true;
}

// Width and height from the header of a Photoshop file (big-endian at 18
// and 14) or of a BMP (little-endian at 18 and 22, the height negative for
// rows top down).
std::pair<int, int> HeaderSize(const std::string& bytes) {
  auto u8 = [&](std::size_t at) { return std::uint32_t(std::uint8_t(bytes[at])); };
  if (bytes.size() >= 26 && bytes.compare(0, 4, "8BPS") == 0) {
    auto be32 = [&](std::size_t at) {
      return int(u8(at) << 24 | u8(at + 1) << 16 | u8(at + 2) << 8 | u8(at + 3));
    };
    return {be32(18), be32(14)};
  }
  if (bytes.size() >= 26 && bytes.compare(0, 2, "BM") == 0) {
    auto le32 = [&](std::size_t at) {
      return std::int32_t(u8(at) | u8(at + 1) << 8 | u8(at + 2) << 16 | u8(at + 3) << 24);
    };
    return {le32(18), std::abs(le32(22))};
  }
  return {0, 0};
}

// File > Save As with each raster type, the same drawing at 72 dots an
// inch: every image is the drawing's extent up to and with its far edges'
// pixels (100 x 150 mm of paper are 283.46 x 425.20 pixels, 284 x 426),
// whichever exporter writes it.
TEST_F(PictureExport, EveryRasterTypeOfSaveAsGivesTheSameSizeForTheSameArea) {
  InitPictureExportUnit();
  RegisterGraphicsFilterExchange();
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  fw::TDocument* front = gFrontDocument;
  gFrontDocument = doc_;
  const SaveDialogRunner previous = SetSaveDialogRunner(ChooseRasterType);
  tb::ScopeExit restore([&] {
    SetSaveDialogRunner(previous);
    gFrontDocument = front;
    RegisterExchangeWriter(ExchangeRoute::kPictureAtResolution, {});
    RegisterExchangeWriter(ExchangeRoute::kFilterEngine, {});
    RegisterExchangeReader(ExchangeRoute::kFilterEngine, {});
    SetFilterFolderOverride({});
  });
  doc_->displayState.documentMode = 1;
  typedDpi_ = 72;
  struct Case {
    fw::OSType type;
    const char* name;
  };
  const Case cases[] = {{tb::FourCC("PNG "), "plan.png"}, {tb::FourCC("JPEG"), "plan.jpg"},
                        {tb::FourCC("TIFF"), "plan.tif"}, {tb::FourCC("BMP "), "plan.bmp"},
                        {tb::FourCC("8BPS"), "plan.psd"}, {tb::FourCC("GIF "), "plan.gif"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gChosenType = c.type;
    gChosenPath = folder_ / c.name;
    alerts_.clear();
    EXPECT_TRUE(doc_->DoDocumentCommand(kSaveAsCommand));
    EXPECT_TRUE(alerts_.empty()) << (alerts_.empty() ? "" : alerts_[0]);
    ASSERT_TRUE(fs::exists(gChosenPath));
    std::pair<int, int> size;
    if (c.type == tb::FourCC("8BPS") || c.type == tb::FourCC("BMP ")) {
      size = HeaderSize(Contents(gChosenPath));
    } else {
      const img::DecodedImage image = img::ReadImageFile(gChosenPath.string());
      size = {int(image.width), int(image.height)};
    }
    EXPECT_EQ(size, std::make_pair(284, 426));
  }
}

TEST_F(PictureExport, AWidePictureIsScaledToTheWidthLimit) {
  const path source = folder_ / "wide.pict";
  WritePaintedPicture(source, tb::Rect{0, 0, 1000, 5000});
  const path png = folder_ / "wide.png";
  ASSERT_EQ(ExportPictureAsFormat(source, png, 7), 0);
  const img::DecodedImage image = img::ReadImageFile(png.string());
  EXPECT_EQ(image.width, 4000);
  EXPECT_EQ(image.height, 800);
  EXPECT_LT(image.Pixel(3999, 799)[0], 128);  // painted to the far corner
}

TEST_F(PictureExport, PictureTargetsCopyAndQuickTimeImagesAreRefused) {
  const path source = folder_ / "small.pict";
  WritePaintedPicture(source, tb::Rect{0, 0, 20, 30});
  const path pict = folder_ / "copy.pict";
  ASSERT_EQ(ExportPictureAsFormat(source, pict, 4), 0);
  EXPECT_EQ(Contents(pict), Contents(source));
  const path qtif = folder_ / "image.qtif";
  EXPECT_EQ(ExportPictureAsFormat(source, qtif, 5), kNoImageExporterErr);
  EXPECT_FALSE(std::filesystem::exists(qtif));
}

TEST_F(PictureExport, AFailedConversionKeepsTheOlderFileAndLeavesNoTemporary) {
  const path damaged = folder_ / "damaged.pict";
  std::ofstream(damaged) << "not a picture";
  const struct {
    const char* name;
    std::int16_t index;
  } cases[] = {{"kept.png", 7}, {"kept.jpg", 2}, {"kept.bmp", 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const path target = folder_ / c.name;
    std::ofstream(target) << "older";
    EXPECT_NE(ExportPictureAsFormat(damaged, target, c.index), 0);
    EXPECT_EQ(Contents(target), "older");
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    EXPECT_NE(entry.path().filename().string().rfind(".orbexport", 0), 0u) << entry.path();
}

TEST_F(PictureExport, GifKeepsAtMost256ColoursAndFewColoursExactly) {
  // A picture of many colours: bands of changing red and green.
  const path source = folder_ / "colours.pict";
  {
    tb::GWorldPtr scratch = nullptr;
    const tb::Rect bounds{0, 0, 8, 8};
    ASSERT_EQ(tb::NewGWorld(&scratch, 32, &bounds, tb::kNoHandle, nullptr, 0), 0);
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(scratch, nullptr);
    const tb::Rect frame{0, 0, 64, 640};
    tb::PicHandle picture = tb::OpenPicture(&frame);
    for (int x = 0; x < 640; ++x) {
      for (int y = 0; y < 64; y += 8) {
        const tb::RGBColor c{std::uint16_t(x * 100), std::uint16_t(y * 1000), 0x4000};
        tb::RGBForeColor(&c);
        const tb::Rect cell{std::int16_t(y), std::int16_t(x), std::int16_t(y + 8),
                            std::int16_t(x + 1)};
        tb::PaintRect(&cell);
      }
    }
    tb::ClosePicture();
    tb::SetGWorld(port, device);
    tb::DisposeGWorld(scratch);
    ASSERT_EQ(tb::WritePictureFile(source.string(), picture), 0);
    tb::KillPicture(picture);
  }
  const path gif = folder_ / "colours.gif";
  ASSERT_EQ(ExportPictureAsFormat(source, gif, 8), 0);
  const path png = folder_ / "colours.png";
  ASSERT_EQ(ExportPictureAsFormat(source, png, 7), 0);
  const img::DecodedImage a = img::ReadImageFile(gif.string());
  const img::DecodedImage b = img::ReadImageFile(png.string());
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 64);
  std::vector<std::uint32_t> seen;
  double error = 0;
  for (int v = 0; v < a.height; ++v)
    for (int h = 0; h < a.width; ++h) {
      const auto* p = a.Pixel(h, v);
      const auto* q = b.Pixel(h, v);
      seen.push_back(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
      for (int c = 0; c < 3; ++c) error += (p[c] - q[c]) * (p[c] - q[c]);
    }
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_LE(seen.size(), 256u);
  EXPECT_GT(seen.size(), 100u);
  const double mse = error / (640.0 * 64 * 3);
  EXPECT_GT(10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9)), 30.0);
  // A picture of two colours comes back exactly.
  const path small = folder_ / "small.pict";
  WritePaintedPicture(small, tb::Rect{0, 0, 20, 30});
  const path twoColours = folder_ / "small.gif";
  ASSERT_EQ(ExportPictureAsFormat(small, twoColours, 8), 0);
  const img::DecodedImage c = img::ReadImageFile(twoColours.string());
  EXPECT_EQ(c.Pixel(5, 5)[0], 0);
}

}  // namespace
}  // namespace output_test

// A shaded rendering exported the way Render Options > Export... does it: the
// export choice is left pending on the display, the rendering spools its
// picture and hands the spool file to the program's picture converter, which
// writes the image file. The file read back must hold the very pixels the
// renderer made: the box in its shading over the background it painted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "document/file_handler.h"
#include "exchange/picture_export.h"
#include "platform/images/image_reader.h"
#include "render3d/display_dialogs.h"
#include "render3d/export/image_export.h"
#include "render3d/export/picture_file_export.h"
#include "tests/render3d/renderer_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace renderer_test;

class RenderedExportRoute : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    folder_ = fs::temp_directory_path() /
              ("orb-rendered-export-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previousConverter_ = SetPictureFormatConverter(&ExportPictureAsFormat);
  }
  void TearDown() override {
    SetPictureFormatConverter(previousConverter_);
    fs::remove_all(folder_);
    RendererTest::TearDown();
  }
  // The exported image read back: as large as the picture's frame and pixel
  // for pixel what the renderer made.
  static void ExpectTheRenderedPixels(const fs::path& file) {
    ASSERT_TRUE(fs::exists(file));
    const img::DecodedImage image = img::ReadImageFile(file.string());
    const tb::Rect frame = tb::GetPixBounds(tb::GetGWorldPixMap(LastShadedPicture()));
    ASSERT_EQ(image.width, frame.right - frame.left);
    ASSERT_EQ(image.height, frame.bottom - frame.top);
    int differing = 0;
    for (int r = frame.top; r < frame.bottom; ++r)
      for (int c = frame.left; c < frame.right; ++c) {
        const std::uint8_t* p = image.Pixel(c - frame.left, r - frame.top);
        differing += (std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]) !=
                     PictureAt(r, c);
      }
    EXPECT_EQ(differing, 0);
  }
  fs::path folder_;
  PictureFormatConverter previousConverter_ = nullptr;
};

TEST_F(RenderedExportRoute, TheImageFileHoldsTheRenderedPixels) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  AddFloor(d, {0x8000, 0x8000, 0x8000});
  AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  // From above and aside: the floor shows around the box, the box's faces
  // differ by their angle to the sun, and the background fills the corners.
  SetViewPoint(display, 150, -35);
  const double u = U();
  double eye[3];
  for (int k = 0; k < 3; ++k) eye[k] = 0.5 * u - 10 * u * display.viewDirection[k];
  display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
  const double sun[3] = {-0.48, -0.64, 0.6};
  std::copy(sun, sun + 3, display.sunDirection);
  const struct {
    const char* name;
    std::int16_t format;
    std::int16_t antiAliasing;
  } cases[] = {{"render.png", 7, 1}, {"render.tif", 6, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    display.antiAliasing = c.antiAliasing;
    const fs::path target = folder_ / c.name;
    ExportRecord record;
    record.target = MakeFileSpecFromPath(target.string());
    record.fileType = render3d::ExportFormatType(c.format);
    record.formatIndex = c.format;
    display.pendingExport = &record;
    ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-80, -100, 80, 100}), 0);
    EXPECT_EQ(display.pendingExport, nullptr) << "the choice is used once";
    EXPECT_TRUE(alerts_.empty());
    ASSERT_TRUE(fs::exists(target));
    const img::DecodedImage image = img::ReadImageFile(target.string());
    const tb::Rect frame = tb::GetPixBounds(tb::GetGWorldPixMap(LastShadedPicture()));
    ASSERT_EQ(image.width, frame.right - frame.left);
    ASSERT_EQ(image.height, frame.bottom - frame.top);
    auto exported = [&](int row, int column) {
      const std::uint8_t* p = image.Pixel(column - frame.left, row - frame.top);
      return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    };
    // Every pixel as the renderer made it, and more than one colour.
    std::set<std::uint32_t> colours;
    int differing = 0;
    for (int r = frame.top; r < frame.bottom; ++r)
      for (int col = frame.left; col < frame.right; ++col) {
        colours.insert(exported(r, col));
        differing += exported(r, col) != PictureAt(r, col);
      }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(colours.size(), 3u);
    // The corner shows the white background, the middle the red box.
    EXPECT_EQ(exported(frame.top + 2, frame.left + 2), 0xFFFFFFu);
    const std::uint32_t centre = exported(0, 0);
    EXPECT_EQ(centre & 0x00FFFF, 0u) << std::hex << centre;
    EXPECT_GT(centre >> 16, 0u) << std::hex << centre;
  }
}

fs::path gDialogTarget;
bool AnswerPng(const SaveDialogParameters&, const std::vector<fw::OSType>&,
               SaveDialogAnswer* answer) {
  answer->type = render3d::ExportFormatType(7);
  answer->path = gDialogTarget;
  return true;
}

// Render Options > Export... over a kept rendering exports the picture in
// memory: its file must carry the picture's size and frame in file order.
TEST_F(RenderedExportRoute, AKeptRenderingIsExportedWhole) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-60, -90, 60, 90}), 0);
  ASSERT_TRUE(display.renderedPicture);
  gDialogTarget = folder_ / "kept.png";
  const SaveDialogRunner savedRunner = SetSaveDialogRunner(AnswerPng);
  EXPECT_EQ(ExportRenderedPicture(display.renderedPicture), 0);
  SetSaveDialogRunner(savedRunner);
  ExpectTheRenderedPixels(gDialogTarget);
}

// An export chosen while the display renders in stereo: the red and blue
// picture is what is written, and the choice is used up by that render (a
// later plain render must not write the file again).
TEST_F(RenderedExportRoute, AStereoRenderingExportsTheMergedPictureOnce) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  AddBox(d, 0, 0, 0, 1, {0xFFFF, 0xFFFF, 0xFFFF});
  display.stereo = 1;
  const fs::path target = folder_ / "stereo.png";
  ExportRecord record;
  record.target = MakeFileSpecFromPath(target.string());
  record.fileType = render3d::ExportFormatType(7);
  record.formatIndex = 7;
  display.pendingExport = &record;
  ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-60, -90, 60, 90}), 0);
  EXPECT_EQ(display.pendingExport, nullptr) << "the choice is used once";
  EXPECT_TRUE(alerts_.empty());
  ExpectTheRenderedPixels(target);
  fs::remove(target);
  display.stereo = 0;
  ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-60, -90, 60, 90}), 0);
  EXPECT_FALSE(fs::exists(target)) << "a later render exports nothing";
}

}  // namespace

// The panorama export of a small scene: the movie and the cylindrical image
// beside it and nothing else, the display's settings back afterwards, a
// higher resolution turned into anti-aliasing while the strips render, an
// interruption that leaves no file, and a picture name that writes the
// strips as one picture.
#include "render3d/export/panorama_export.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "document/file_handler.h"
#include "platform/images/image_reader.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"
#include "render3d/export/panorama_rules.h"
#include "renderer_fixture.h"

namespace renderer_test {
namespace {

namespace fs = std::filesystem;

int CaptureFilesLeft() {
  int n = 0;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    n += e.path().filename().string().rfind("QTVRPctTem", 0) == 0;
  return n;
}

// What the display held while the strips were polled for an interruption.
struct Seen {
  std::int16_t resolution = 32767, antiAliasing = 0;
  int polls = 0;
  int escapeAfter = 1 << 30;
};
Seen gSeen;
TShow3D* gWatched = nullptr;
std::uint32_t gTicks = 0;

class PanoramaExport : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    folder_ = fs::temp_directory_path() / ("panorama-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    gSeen = Seen{};
    previousTicks_ = SetTickSource([] { return gTicks += 100; });
    previousKey_ = SetEscapeKeySource([] {
      ++gSeen.polls;
      // The lowest resolution and the highest anti-aliasing the rendering
      // used.
      if (gWatched && gWatched->renderMode == 3) {
        gSeen.resolution = std::min(gSeen.resolution, gWatched->resolution);
        gSeen.antiAliasing = std::max(gSeen.antiAliasing, gWatched->antiAliasing);
      }
      return gSeen.polls > gSeen.escapeAfter;
    });
    NoteEventFetched();
  }
  void TearDown() override {
    SetEscapeKeySource(previousKey_);
    SetTickSource(previousTicks_);
    NoteEventFetched();
    gWatched = nullptr;
    fs::remove_all(folder_);
    RendererTest::TearDown();
  }
  TShow3D& Scene() {
    TMainDocument& d = NewDocument();
    TShow3D& display = *d.show3D;
    LookFromFront(display);
    AddBox(d, 2, 2, -0.5, 1, {0xFFFF, 0, 0});
    AddBox(d, -3, -1, -0.5, 1, {0, 0, 0xFFFF});
    const double eye[3] = {0, 0, 0};
    display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
    display.perspective = 1;
    gWatched = &display;
    return display;
  }
  fs::path folder_;
  TickSource previousTicks_ = nullptr;
  KeyDownSource previousKey_ = nullptr;
};

TEST_F(PanoramaExport, WritesTheMovieAndTheImageAndPutsTheDisplayBack) {
  TShow3D& display = Scene();
  display.resolution = 144;
  display.antiAliasing = 1;
  const double lens = display.lens, azimuth = display.viewAzimuth;
  const int captureFiles = CaptureFilesLeft();
  ASSERT_EQ(ExportQtvrPanoramaTo(display, folder_ / "Hall.mov"), 0);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Hall.mov", "Hall.png"}));
  EXPECT_EQ(CaptureFilesLeft(), captureFiles);
  // Resolution 144 rendered at 72 dpi with anti-aliasing 2, then restored.
  EXPECT_EQ(gSeen.resolution, 72);
  EXPECT_EQ(gSeen.antiAliasing, 2);
  EXPECT_EQ(display.resolution, 144);
  EXPECT_EQ(display.antiAliasing, 1);
  const double lensAfter = display.lens, azimuthAfter = display.viewAzimuth;
  EXPECT_EQ(lensAfter, lens);
  EXPECT_NEAR(azimuthAfter, azimuth, 1e-9);
  EXPECT_EQ(display.renderMode, 1);
  EXPECT_FALSE(CapturingWindows());

  std::error_code ec;
  fs::copy_file(folder_ / "Hall.png", ORB_BUILD_DIR "/panorama_hall.png",
                fs::copy_options::overwrite_existing, ec);
  const img::DecodedImage image = img::ReadImageFile((folder_ / "Hall.png").string());
  ASSERT_EQ(image.width, render3d::kPanoramaAround);
  ASSERT_EQ(image.height, render3d::kPanoramaHeight);
  // Both boxes show somewhere around the turn, on the white background.
  bool red = false, blue = false;
  for (int x = 0; x < image.width; ++x) {
    const auto* p = image.Pixel(x, image.height / 2);
    red = red || (p[0] > 100 && p[1] < 60 && p[2] < 60);
    blue = blue || (p[2] > 40 && p[0] < 20 && p[1] < 20);
  }
  EXPECT_TRUE(red);
  EXPECT_TRUE(blue);
  EXPECT_TRUE(alerts_.empty());

  // The movie's frames are the image's strips stood on their side.
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  std::string raw;
  const std::string command = "ffmpeg -v error -i '" + (folder_ / "Hall.mov").string() +
                              "' -map 0:v:0 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) raw.append(buffer, n);
    ::pclose(p);
  }
  ASSERT_EQ(raw.size(), std::size_t(78 * 32 * 768 * 3));
  // Every decoded sample against its strip of the image.
  for (int k = 0; k < 78; ++k) {
    double squares = 0;
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 768; ++c) {
        const auto* want = image.Pixel(k * 32 + 31 - r, c);
        const std::size_t at = std::size_t(((k * 32 + r) * 768 + c) * 3);
        for (int ch = 0; ch < 3; ++ch) {
          const double diff = double(std::uint8_t(raw[at + std::size_t(ch)])) - want[ch];
          squares += diff * diff;
        }
      }
    const double mse = squares / (32.0 * 768 * 3);
    EXPECT_GE(mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse), 22.0) << "sample " << k;
  }
}

TEST_F(PanoramaExport, AnInterruptionDuringTheStripsLeavesNothing) {
  TShow3D& display = Scene();
  const int captureFiles = CaptureFilesLeft();
  gSeen.escapeAfter = 20;
  EXPECT_EQ(ExportQtvrPanoramaTo(display, folder_ / "Hall.mov"), -128);
  NoteEventFetched();
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(CaptureFilesLeft(), captureFiles);
  EXPECT_EQ(display.renderMode, 1);
  EXPECT_FALSE(display.renderedPicture);
}

TEST_F(PanoramaExport, APictureNameWritesTheStripsAsOnePicture) {
  TShow3D& display = Scene();
  const fs::path chosen = folder_ / "Hall.pict";
  ASSERT_EQ(ExportQtvrPanoramaTo(display, chosen), 0);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
  EXPECT_EQ(names, (std::vector<std::string>{"Hall.pict"}));
  tb::PicHandle picture{};
  ASSERT_EQ(tb::ReadPictureFile(chosen.string(), &picture), 0);
  const tb::Rect frame = tb::GetPictureFrame(picture);
  EXPECT_EQ(frame.bottom - frame.top, 2496);
  EXPECT_EQ(frame.right - frame.left, 768);
  tb::KillPicture(picture);
}

TEST_F(PanoramaExport, AStripStandsOnItsSideWithItsRightColumnOnTop) {
  // A strip 36 x 772: white, its rightmost column of the strip proper red.
  const tb::Rect frame{-2, -2, 770, 34};
  tb::PicHandle strip = tb::OpenPicture(&frame);
  tb::EraseRect(&frame);
  const tb::RGBColor redColour{0xFFFF, 0, 0};
  tb::RGBForeColor(&redColour);
  const tb::Rect column{0, 31, 768, 32};
  tb::PaintRect(&column);
  tb::ClosePicture();
  const tb::Rect destination{-2, -2, 34, 770};
  tb::PicHandle turned = RotateStripPicture(strip, destination);
  ASSERT_TRUE(turned);
  const std::vector<std::uint32_t> pixels = PicturePixels(turned, 768, 32);
  ASSERT_EQ(pixels.size(), 768u * 32u);
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u) << "the top row is the right column";
  EXPECT_EQ(pixels[767] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels[768 * 31 + 100] & 0xFFFFFF, 0xFFFFFFu);
  tb::KillPicture(strip);
  tb::KillPicture(turned);
}

}  // namespace
}  // namespace renderer_test

namespace renderer_test {
namespace {

std::filesystem::path gChosenMovie;
int gSaveDialogs = 0;
bool AnswerMovieName(const SaveDialogParameters& parameters, const std::vector<fw::OSType>&,
                     SaveDialogAnswer* answer) {
  ++gSaveDialogs;
  EXPECT_EQ(parameters.prompt, "Save QTVR movie as:");
  answer->path = gChosenMovie;
  return !gChosenMovie.empty();
}

// The panorama command asks for the name and writes both files; a
// cancelled dialog renders nothing.
TEST_F(PanoramaExport, TheCommandAsksForTheNameAndWritesBothFiles) {
  TShow3D& display = Scene();
  TMainDocument& d = *display.toolHandler->document;
  const SaveDialogRunner previous = SetSaveDialogRunner(AnswerMovieName);
  gSaveDialogs = 0;
  gChosenMovie.clear();
  d.RunMenuCommand(12300);
  EXPECT_EQ(gSaveDialogs, 1);
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_FALSE(CapturingWindows());
  gChosenMovie = folder_ / "Hall.anything";
  d.RunMenuCommand(12300);
  SetSaveDialogRunner(previous);
  EXPECT_TRUE(fs::exists(folder_ / "Hall.mov"));
  EXPECT_TRUE(fs::exists(folder_ / "Hall.png"));
  EXPECT_FALSE(CapturingWindows());
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
}  // namespace renderer_test

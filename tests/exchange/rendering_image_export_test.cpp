// A 640 x 480 rendering exported in each image format and read back by
// ImageMagick: the size is kept, lossless formats give the very pixels,
// JPEG stays above 30 dB, GIF keeps at most 256 colours, and the QuickTime
// image kind writes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/picture_export.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"

namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    ::pclose(p);
  }
  return out;
}

// The rendering's pixel at (x, y): smooth shading with a few hard edges.
std::uint32_t RenderedPixel(int x, int y) {
  std::uint32_t r = std::uint32_t(x * 255 / 639), g = std::uint32_t(y * 255 / 479), b = 96;
  if (x > 200 && x < 440 && y > 120 && y < 360) r = 230, g = 40, b = std::uint32_t(40 + y / 4);
  return 0xFF000000u | r << 16 | g << 8 | b;
}

class RenderingImageExport : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("orb-rendering-export-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The rendering as the renderer spools it: its pixels copied into a
    // picture.
    const tb::Rect frame{0, 0, 480, 640};
    tb::GWorldPtr pixels = nullptr;
    ASSERT_EQ(tb::NewGWorld(&pixels, 32, &frame, tb::kNoHandle, nullptr, 0), 0);
    tb::PixMapHandle pm = tb::GetGWorldPixMap(pixels);
    auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
    for (int y = 0; y < 480; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(base + y * tb::GetPixRowBytes(pm));
      for (int x = 0; x < 640; ++x) row[x] = RenderedPixel(x, y);
    }
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(pixels, nullptr);
    tb::PicHandle picture = tb::OpenPicture(&frame);
    tb::CopyBits(tb::GetPortBitMapForCopyBits(pixels), tb::GetPortBitMapForCopyBits(pixels), &frame,
                 &frame, tb::srcCopy, tb::RgnHandle{});
    tb::ClosePicture();
    tb::SetGWorld(port, device);
    tb::DisposeGWorld(pixels);
    picture_ = folder_ / "rendering.pict";
    ASSERT_EQ(tb::WritePictureFile(picture_.string(), picture), 0);
    tb::KillPicture(picture);
    // The same pixels as ImageMagick's reference.
    reference_ = folder_ / "reference.ppm";
    std::ofstream out(reference_, std::ios::binary);
    out << "P6\n640 480\n255\n";
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const std::uint32_t p = RenderedPixel(x, y);
        const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
        out.write(rgb, 3);
      }
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_, picture_, reference_;
};

TEST_F(RenderingImageExport, EachFormatAsImageMagickReadsIt) {
  if (std::system("command -v identify >/dev/null 2>&1 && command -v compare >/dev/null 2>&1"))
    GTEST_SKIP() << "ImageMagick is not installed";
  const struct {
    std::int16_t index;
    const char* name;
    const char* magick;
    bool lossless;
  } cases[] = {
      {1, "view.bmp", "BMP3", true}, {2, "view.jpg", "JPEG", false}, {3, "view.psd", "PSD", true},
      {6, "view.tif", "TIFF", true}, {7, "view.png", "PNG", true},   {8, "view.gif", "GIF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = folder_ / c.name;
    ASSERT_EQ(ExportPictureAsFormat(picture_, target, c.index), 0);
    const std::string format = Output("identify -format '%m %w %h' '" + target.string() + "[0]'");
    EXPECT_EQ(format, std::string(c.magick) + " 640 480");
    const std::string quoted = "'" + reference_.string() + "' '" + target.string() + "[0]'";
    if (c.lossless) {
      EXPECT_EQ(Output("compare -metric AE " + quoted + " null:"), "0");
    } else if (c.index == 2) {
      const double psnr = std::atof(Output("compare -metric PSNR " + quoted + " null:").c_str());
      EXPECT_GE(psnr, 30.0);
    } else {
      const int colours =
          std::atoi(Output("identify -format '%k' '" + target.string() + "'").c_str());
      EXPECT_GT(colours, 16);
      EXPECT_LE(colours, 256);
    }
  }
  // The QuickTime image kind has no writer here and leaves no file.
  const fs::path qtif = folder_ / "view.qtif";
  EXPECT_EQ(ExportPictureAsFormat(picture_, qtif, 5), kNoImageExporterErr);
  EXPECT_FALSE(fs::exists(qtif));
}

}  // namespace

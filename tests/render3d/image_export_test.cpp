#include "render3d/export/image_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/media_library.h"

namespace fs = std::filesystem;
using namespace render3d;

namespace {

std::string TypeText(std::uint32_t t) {
  return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
}

class TempFolder {
 public:
  TempFolder() {
    path_ =
        fs::temp_directory_path() /
        ("orb_image_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

TEST(ImageExportTest, FormatTableAnswersEachIndexAndBlanksOtherwise) {
  const struct {
    std::int16_t index;
    const char* type;
  } cases[] = {{0, "    "}, {1, "BMPf"}, {2, "JPEG"}, {3, "8BPS"}, {4, "PICT"}, {5, "qtif"},
               {6, "TIFF"}, {7, "PNGf"}, {8, "GIFf"}, {9, "    "}, {-1, "    "}};
  for (const auto& c : cases) EXPECT_EQ(TypeText(ExportFormatType(c.index)), c.type) << c.index;
}

TEST(ImageExportTest, CaptureRecordsRoundTripAndStopAtTheEnd) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const std::vector<std::uint8_t> a{1, 2, 3}, b(1000, 7);
  EXPECT_EQ(AppendPictureToFile(f, a), 0);
  EXPECT_EQ(AppendPictureToFile(f, {}), 1);
  EXPECT_EQ(AppendPictureToFile(nullptr, a), 1);
  EXPECT_EQ(AppendPictureToFile(f, b), 0);
  std::rewind(f);
  std::vector<std::uint8_t> got;
  EXPECT_EQ(ReadPictureFromFile(f, got), 0);
  EXPECT_EQ(got, a);
  EXPECT_EQ(ReadPictureFromFile(f, got), 0);
  EXPECT_EQ(got, b);
  EXPECT_EQ(ReadPictureFromFile(f, got), kCaptureEofErr);
  EXPECT_TRUE(got.empty());
  std::fclose(f);
}

TEST(ImageExportTest, DamagedOrUnaffordableRecordsGiveNoPicture) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::size_t limit;
    std::int16_t err;
  } cases[] = {
      {{0, 0, 0, 0}, kMaxCapturedPicture, kCaptureEofErr},        // empty record
      {{0, 0, 0, 5, 1, 2}, kMaxCapturedPicture, kCaptureEofErr},  // cut short
      {{0, 0}, kMaxCapturedPicture, kCaptureEofErr},              // cut length
      {{0, 0, 1, 0}, 100, kCaptureMemFullErr},                    // block not to be had
      {{0xFF, 0xFF, 0xFF, 0xFF}, kMaxCapturedPicture, kCaptureMemFullErr},
  };
  for (const auto& c : cases) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::rewind(f);
    std::vector<std::uint8_t> got{9};
    EXPECT_EQ(ReadPictureFromFile(f, got, c.limit), c.err);
    EXPECT_TRUE(got.empty());
    std::fclose(f);
  }
}

TEST(ImageExportTest, LibraryVersionsAnswerThreeOrLaterUnlessTheLibraryIsMissing) {
  std::int32_t version = 0;
  ASSERT_EQ(QuickTimeImageAvailable(&version), 0);
  EXPECT_GE(version >> 24, 3);
  version = 0;
  ASSERT_EQ(QuickTimeVRAvailable(&version), 0);
  EXPECT_GE(version >> 24, 3);
  media::HideMediaLibrary(true);
  version = 7;
  EXPECT_EQ(QuickTimeImageAvailable(&version), kMediaMissingErr);
  EXPECT_EQ(QuickTimeVRAvailable(&version), kMediaMissingErr);
  EXPECT_EQ(version, 7);
  media::HideMediaLibrary(false);
}

TEST(ImageExportTest, CaptureFilesAreDistinctAndGoneOnEveryWayOut) {
  TempFolder folder;
  fs::path first, second;
  {
    CaptureFile strips, rotated;
    ASSERT_EQ(strips.Create(folder.Path()), 0);
    ASSERT_EQ(rotated.Create(folder.Path()), 0);
    first = strips.Path();
    second = rotated.Path();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.filename().string().rfind("QTVRPctTem", 0), 0u);
    const std::vector<std::uint8_t> picture{1, 2, 3, 4};
    ASSERT_EQ(AppendPictureToFile(strips.File(), picture), 0);
    strips.Rewind();
    std::vector<std::uint8_t> back;
    ASSERT_EQ(ReadPictureFromFile(strips.File(), back), 0);
    EXPECT_EQ(back, picture);
    rotated.Delete();
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(first));
  }  // an interruption leaves the scope the same way
  EXPECT_FALSE(fs::exists(first));
  CaptureFile nowhere;
  EXPECT_EQ(nowhere.Create(folder.Path() / "missing"), -36);
  EXPECT_EQ(nowhere.File(), nullptr);
}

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
  void Touch(const std::string& name) const { std::ofstream(path_ / name) << "x"; }

 private:
  fs::path path_;
};

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = std::uint8_t(s[i]);
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((std::uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

TEST(ImageExportTest, FormatTableAnswersEachIndexAndBlanksOtherwise) {
  const struct {
    std::int16_t index;
    const char* type;
  } cases[] = {{0, "    "}, {1, "BMPf"}, {2, "JPEG"}, {3, "8BPS"}, {4, "PICT"}, {5, "qtif"},
               {6, "TIFF"}, {7, "PNGf"}, {8, "GIFf"}, {9, "    "}, {-1, "    "}};
  for (const auto& c : cases) EXPECT_EQ(TypeText(ExportFormatType(c.index)), c.type) << c.index;
}

TEST(ImageExportTest, WidthLimitScalesAllCoordinatesTowardZero) {
  const struct {
    tb::Rect in;
    tb::Rect out;
    bool changed;
  } cases[] = {
      {{0, 0, 1000, 5000}, {0, 0, 800, 4000}, true},
      {{0, 0, 3000, 4000}, {0, 0, 3000, 4000}, false},  // at the limit: kept
      {{0, 0, 10, 4001}, {0, 0, 9, 4000}, true},        // 10 * 4000/4001 truncated
      {{-7, -1000, 993, 4000}, {-5, -800, 794, 3200}, true},
  };
  for (const auto& c : cases) {
    tb::Rect r = c.in;
    EXPECT_EQ(LimitExportWidth(r), c.changed);
    EXPECT_EQ(int(r.top), int(c.out.top));
    EXPECT_EQ(int(r.left), int(c.out.left));
    EXPECT_EQ(int(r.bottom), int(c.out.bottom));
    EXPECT_EQ(int(r.right), int(c.out.right));
  }
}

TEST(ImageExportTest, CutUtf8NeverSplitsACharacter) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  const struct {
    std::size_t bytes;
    std::size_t kept;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {9, 6}, {10, 10}, {99, 10}};
  for (const auto& c : cases) EXPECT_EQ(CutUtf8(s, c.bytes).size(), c.kept) << c.bytes;
}

TEST(ImageExportTest, UniqueNameIsThePathWhenFreeAndNumberedOtherwise) {
  TempFolder folder;
  EXPECT_EQ(MakeUniqueFileName(folder.Path() / "Hall.mov_tile"), folder.Path() / "Hall.mov_tile");
  folder.Touch("Hall.mov_tile");
  folder.Touch("Hall.mov_tile_1");
  EXPECT_EQ(MakeUniqueFileName(folder.Path() / "Hall.mov_tile"), folder.Path() / "Hall.mov_tile_2");
}

TEST(ImageExportTest, UniqueLongNameStaysWithinTheLimitAndKeepsCharactersWhole) {
  TempFolder folder;
  // 84 three-byte characters: 252 bytes, a legal name, then "_1" must cut it.
  std::string name;
  for (int i = 0; i < 84; ++i) name += "\xE2\x82\xAC";
  folder.Touch(name);
  const fs::path unique = MakeUniqueFileName(folder.Path() / name);
  const std::string made = unique.filename().string();
  EXPECT_LE(made.size(), kMaxFileNameBytes);
  EXPECT_TRUE(ValidUtf8(made));
  EXPECT_EQ(made.substr(made.size() - 2), "_1");
  EXPECT_FALSE(fs::exists(unique));
  // The made name can be created: the file system accepts its length.
  std::ofstream(unique) << "x";
  EXPECT_TRUE(fs::exists(unique));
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

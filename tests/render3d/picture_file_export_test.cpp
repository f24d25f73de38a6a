// The export of a rendered picture file: the choice of a target kept in the
// export record, the export with that record or through the save dialog,
// picture targets moved into place, and the answers for cancels, missing
// files and formats without a writer.
#include "render3d/export/picture_file_export.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/file_handler.h"
#include "render3d/export/image_export.h"

namespace fs = std::filesystem;

namespace {

struct DialogScript {
  bool confirm = true;
  fw::OSType type = 0;
  fs::path path;
  std::vector<fw::OSType> offered;
  int runs = 0;
};
DialogScript gDialog;

bool ScriptedSave(const SaveDialogParameters&, const std::vector<fw::OSType>& types,
                  SaveDialogAnswer* answer) {
  ++gDialog.runs;
  gDialog.offered = types;
  answer->type = gDialog.type;
  answer->path = gDialog.path;
  return gDialog.confirm;
}

struct Conversion {
  fs::path from, to;
  std::int16_t index = 0;
  int calls = 0;
};
Conversion gConversion;
std::int16_t gConverterAnswer = 0;

std::int16_t RecordingConverter(const fs::path& from, const fs::path& to, std::int16_t index) {
  gConversion = {from, to, index, gConversion.calls + 1};
  if (gConverterAnswer == 0) std::ofstream(to) << "converted " << index;
  return gConverterAnswer;
}

int gSuppressed = 0;

class PictureFileExport : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("orb-picture-export-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previousRunner_ = SetSaveDialogRunner(ScriptedSave);
    previousConverter_ = SetPictureFormatConverter(RecordingConverter);
    SetExportModalSuppression({[] { ++gSuppressed; }, [] { --gSuppressed; }});
    gDialog = DialogScript{};
    gConversion = Conversion{};
    gConverterAnswer = 0;
    picture_ = folder_ / "spool.pict";
    std::ofstream(picture_) << "picture bytes";
  }
  void TearDown() override {
    SetSaveDialogRunner(previousRunner_);
    SetPictureFormatConverter(previousConverter_);
    SetExportModalSuppression({});
    fs::remove_all(folder_);
  }
  static std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path folder_, picture_;
  SaveDialogRunner previousRunner_ = nullptr;
  PictureFormatConverter previousConverter_ = nullptr;
};

TEST_F(PictureFileExport, FormatIndexesFollowTheFormatTable) {
  for (std::int16_t i = 1; i <= 8; ++i) {
    EXPECT_EQ(ExportFormatIndex(render3d::ExportFormatType(i)), i);
  }
  EXPECT_EQ(ExportFormatIndex(0x20202020), 0);
  EXPECT_EQ(ExportFormatIndex(0x4D6F6F56), 0);  // 'MooV'
}

TEST_F(PictureFileExport, AFileSpecFromAPathNamesThePathWhole) {
  const tb::FSSpec spec = MakeFileSpecFromPath("/tmp/a b/picture.png");
  const std::int16_t volume = spec.vRefNum;
  const std::int32_t folder = spec.parID;
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(folder, 0);
  EXPECT_EQ(spec.name.Str(), "/tmp/a b/picture.png");
  fs::path back;
  ASSERT_EQ(tb::FSpGetFullPath(spec, &back), 0);
  EXPECT_EQ(back, fs::path("/tmp/a b/picture.png"));
}

TEST_F(PictureFileExport, ChoosingATargetFillsTheRecordAndClearsTheOldFile) {
  gDialog.type = render3d::ExportFormatType(7);
  gDialog.path = folder_ / "view.png";
  std::ofstream(gDialog.path) << "older";
  const std::uint8_t preview[4] = {1, 2, 3, 4};
  ExportRecord* record = ChooseExportTarget(preview);
  ASSERT_EQ(record, &TheExportRecord());
  EXPECT_EQ(record->fileType, render3d::ExportFormatType(7));
  EXPECT_EQ(record->formatIndex, 7);
  fs::path target;
  ASSERT_EQ(tb::FSpGetFullPath(record->target, &target), 0);
  EXPECT_EQ(target, gDialog.path);
  EXPECT_FALSE(fs::exists(gDialog.path)) << "the export writes the file afresh";
  ASSERT_EQ(gDialog.offered.size(), 8u);
  for (std::int16_t i = 1; i <= 8; ++i)
    EXPECT_EQ(gDialog.offered[std::size_t(i - 1)], render3d::ExportFormatType(i));
  EXPECT_EQ(gSuppressed, 0) << "the palettes come back after the dialog";

  // The record then drives the export of the spooled rendering.
  ASSERT_EQ(ExportPictureFile(record, picture_), 0);
  EXPECT_EQ(gConversion.index, 7);
  EXPECT_EQ(gConversion.from, picture_);
  EXPECT_EQ(gConversion.to, gDialog.path);
  EXPECT_TRUE(fs::exists(picture_)) << "the caller still owns the spool file";
}

// The name chosen meets the format: a kind's extension that is not the
// format's (the dialog's own default) gives way, the user's own stays.
TEST_F(PictureFileExport, TheChosenNameTakesTheFormatsExtension) {
  struct Case {
    const char* typed;
    std::int16_t format;
    const char* written;
  };
  const Case cases[] = {
      {"view.obx", 7, "view.png"},      {"view", 7, "view.png"},
      {"view.render", 7, "view.render"}, {"view.PNG", 7, "view.PNG"},
      {"view.jpg", 1, "view.bmp"},      {"view.pict", 4, "view.pict"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    gDialog.type = render3d::ExportFormatType(c.format);
    gDialog.path = folder_ / c.typed;
    ExportRecord* record = ChooseExportTarget({});
    ASSERT_TRUE(record);
    fs::path target;
    ASSERT_EQ(tb::FSpGetFullPath(record->target, &target), 0);
    EXPECT_EQ(target, folder_ / c.written);
    EXPECT_EQ(record->formatIndex, c.format);
  }
}

TEST_F(PictureFileExport, ACancelledChoiceLeavesNoRecordAndTouchesNothing) {
  gDialog.confirm = false;
  gDialog.path = folder_ / "kept.png";
  std::ofstream(gDialog.path) << "older";
  EXPECT_EQ(ChooseExportTarget({}), nullptr);
  EXPECT_EQ(Contents(gDialog.path), "older");
  EXPECT_EQ(TheExportRecord().formatIndex, 0);
  EXPECT_EQ(ExportPictureFile(nullptr, picture_), -128);
  EXPECT_EQ(gConversion.calls, 0);
}

TEST_F(PictureFileExport, TheDialogRouteConvertsIntoTheChosenKind) {
  const struct {
    const char* name;
    std::uint32_t type;
    const char* written;
    std::int16_t index;
  } cases[] = {
      {"a.jpg", render3d::ExportFormatType(2), "a.jpg", 2},
      {"b", render3d::ExportFormatType(6), "b.tif", 6},  // the kind's extension is added
      {"c.gif", 0, "c.gif", 8},                          // no kind named: from the extension
      {"d.xyz", 0, "d.xyz", 7},                          // nothing to go by: PNG
      {"e.pict", render3d::ExportFormatType(4), "e.pict", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gDialog.path = folder_ / c.name;
    gDialog.type = c.type;
    ASSERT_EQ(ExportPictureFile(nullptr, picture_), 0);
    EXPECT_EQ(gConversion.index, c.index);
    EXPECT_EQ(gConversion.to, folder_ / c.written);
    EXPECT_TRUE(fs::exists(picture_));
  }
}

TEST_F(PictureFileExport, APictureRecordMovesTheSpoolFileIntoPlace) {
  ExportRecord record;
  record.fileType = render3d::ExportFormatType(4);
  const fs::path target = folder_ / "render.pict";
  ASSERT_EQ(tb::PathToFSSpec(target, &record.target), -43);
  ASSERT_EQ(ExportPictureFile(&record, picture_), 0);
  EXPECT_EQ(Contents(target), "picture bytes");
  EXPECT_FALSE(fs::exists(picture_));
  EXPECT_EQ(gConversion.calls, 0);
  // A spool file that is gone cannot be moved.
  EXPECT_EQ(ExportPictureFile(&record, picture_), -43);
}

TEST_F(PictureFileExport, FailuresAreAnsweredAndLeaveNoTarget) {
  ExportRecord record;
  const fs::path target = folder_ / "render.out";
  (void)tb::PathToFSSpec(target, &record.target);
  const struct {
    std::uint32_t type;
    std::int16_t converterAnswer;
    std::int16_t expected;
  } cases[] = {
      {render3d::ExportFormatType(5), 0, -8961},  // QuickTime image: no writer here
      {0x20202020, 0, -8961},                     // no format chosen
      {render3d::ExportFormatType(1), -34, -34},  // the writer's failure is passed on
  };
  for (const auto& c : cases) {
    gConverterAnswer = c.converterAnswer;
    record.fileType = c.type;
    EXPECT_EQ(ExportPictureFile(&record, picture_), c.expected);
    EXPECT_FALSE(fs::exists(target));
  }
  // Without a converter installed nothing can be written.
  SetPictureFormatConverter(nullptr);
  record.fileType = render3d::ExportFormatType(7);
  EXPECT_EQ(ExportPictureFile(&record, picture_), -8961);
}

}  // namespace

#include "core/file_kinds.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/file_ops.h"
#include "platform/files/folder_ids.h"

namespace {

TEST(FileKinds, ExtensionsOfKindsAndImportTypes) {
  struct KindCase {
    tb::OSType code;
    const char* extension;
  };
  const KindCase kinds[] = {
      {tb::FourCC("VLML"), ".OBM"}, {tb::FourCC("QBDa"), ".OBX"}, {tb::FourCC("QBDt"), ".OBT"},
      {tb::FourCC("DWG "), ".DWG"}, {tb::FourCC("DXF "), ".DXF"}, {tb::FourCC("TEXT"), ""},
  };
  for (const KindCase& c : kinds) {
    std::string ext = "junk";
    EXPECT_EQ(ExtensionForFileKind(c.code, &ext), *c.extension != 0) << c.extension;
    EXPECT_EQ(ext, c.extension);
  }
  struct ExportCase {
    std::int16_t kind;
    const char* extension;
    bool raster;
  };
  const ExportCase exports[] = {
      {1, ".OBX", false}, {4, ".PICT", false}, {8, ".GIF", true},  {12, ".PNG", true},
      {16, ".EPS", false}, {20, "", true},     {21, "", false},    {29, ".OBT", false},
      {30, "", false},    {0, "", false},
  };
  for (const ExportCase& c : exports) {
    std::string ext;
    ExtensionForExportKind(c.kind, &ext);
    EXPECT_EQ(ext, c.extension) << c.kind;
    EXPECT_EQ(IsRasterFilterKind(c.kind), c.raster) << c.kind;
  }
  EXPECT_EQ(ImportKindForType(tb::FourCC("DXF "), true), 3);
  EXPECT_EQ(ImportKindForType(tb::FourCC("DXF "), false), 15);
  EXPECT_EQ(ImportKindForType(tb::FourCC("AI  "), false), 16);
  EXPECT_EQ(ImportKindForType(tb::FourCC("EMF "), false), 21);
  EXPECT_EQ(ImportKindForType(tb::FourCC("ZZZZ"), false), -1);
  EXPECT_EQ(ExportMarkResourceId(4), 510);
  EXPECT_EQ(ExportMarkResourceId(15), 511);
  EXPECT_EQ(ExportMarkResourceId(1), 0);
}

TEST(FileKinds, NamesAndExtensions) {
  struct Case {
    const char* name;
    const char* stripped;
  };
  const Case cases[] = {{"A.B.C", "A.B"}, {"plan", "plan"}, {".hidden", ""}, {"x.", "x"}};
  for (const Case& c : cases) {
    std::string name = c.name;
    StripExtension(&name);
    EXPECT_EQ(name, c.stripped) << c.name;
  }
  std::string name = "ground floor.dwg";
  ReplaceExtension(&name, ".OBX");
  EXPECT_EQ(name, "ground floor.OBX");
  // The whole cut to 63 characters.
  std::string longName(70, 'a');
  ReplaceExtension(&longName, ".OBX");
  EXPECT_EQ(longName.size(), 63u);
  tb::Str255 pname("a.b.c");
  StripExtension(&pname);
  EXPECT_EQ(pname.View(), "a.b");
}

TEST(FileKinds, FileSpecRecordsCompareByNameCaseFoldedFolderAndVolume) {
  FileSpecRecord a;
  a.parID = 5;
  a.name.Assign("Plan.OBX");
  FileSpecRecord b = a;
  b.name.Assign("plan.obx");
  EXPECT_TRUE(CompareFileSpecNames(a, b));
  b.parID = 6;
  EXPECT_FALSE(CompareFileSpecNames(a, b));
  FileSpecRecord empty;
  EXPECT_TRUE(IsFileSpecEmpty(empty));
  EXPECT_FALSE(IsFileSpecEmpty(a));
  CopyFileSpec(&empty, a);
  EXPECT_TRUE(CompareFileSpecNames(empty, a));
  InitFileSpec(&empty);
  EXPECT_TRUE(IsFileSpecEmpty(empty));
  EXPECT_EQ(std::int32_t{empty.parID}, 0);
}

class FileKindsFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbkinds-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    tmp_ = folder_ / "tmp";
    std::filesystem::create_directories(tmp_);
    oldTmp_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", tmp_.c_str(), 1);
    std::filesystem::create_directories(folder_ / "files" / "sub");
    for (const char* n : {"a.obx", "b.obx", "c.obx", "d.obx", "e.obx"}) {
      std::ofstream(folder_ / "files" / n) << n;
    }
    std::int16_t v = 0;
    ASSERT_EQ(tb::PathToFolderId(folder_, &v, &rootId_), tb::kNoErr);
  }
  void TearDown() override {
    if (oldTmp_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    std::error_code ec;
    std::filesystem::permissions(folder_ / "files", std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(folder_, ec);
  }
  FileSpecRecord Record(const std::filesystem::path& path) {
    tb::FSSpec spec;
    tb::PathToFSSpec(path, &spec);
    return tb::ToFileSpecRecord(spec);
  }
  std::filesystem::path folder_, tmp_;
  std::string oldTmp_;
  std::int32_t rootId_ = 0;
};

TEST_F(FileKindsFolder, CatalogListingStopsWhenTheArrayIsFull) {
  std::vector<FileSpecRecord> entries;
  std::int16_t count = 0, index = 1;
  EXPECT_EQ(ReadCatalogEntries(0, rootId_, "files", true, false, &entries, 2, &count, &index),
            tb::kNoErr);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(entries.size(), 2u);
  // The next listing goes on after the last item looked at.
  const std::int16_t next = index;
  EXPECT_GE(next, 3);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name.Str());
  std::int16_t more = 0;
  EXPECT_EQ(ReadCatalogEntries(0, rootId_, "files", true, false, &entries, 20, &more, &index),
            tb::kFnfErr);  // the end of the folder
  for (const auto& e : entries) names.push_back(e.name.Str());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.obx", "b.obx", "c.obx", "d.obx", "e.obx"}));
  // Folders only.
  index = 1;
  EXPECT_EQ(ReadCatalogEntries(0, rootId_, "files", false, true, &entries, 20, &count, &index),
            tb::kFnfErr);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(entries[0].name.View(), "sub");
  // Errors: an index below 1, a file in place of a folder.
  index = 0;
  EXPECT_EQ(ReadCatalogEntries(0, rootId_, "files", true, true, &entries, 2, &count, &index),
            tb::kParamErr);
  std::ofstream(folder_ / "plain") << "x";
  index = 1;
  EXPECT_EQ(ReadCatalogEntries(0, rootId_, "plain", true, true, &entries, 2, &count, &index),
            tb::kDirNFErr);
}

TEST_F(FileKindsFolder, CopyingIntoAFolderAndOntoItself) {
  const FileSpecRecord source = Record(folder_ / "files" / "a.obx");
  const FileSpecRecord sub = Record(folder_ / "files" / "sub" / "placeholder");
  EXPECT_EQ(OpenFileInFolder(source, sub, nullptr), tb::kNoErr);
  std::ifstream copied(folder_ / "files" / "sub" / "a.obx");
  std::string text;
  copied >> text;
  EXPECT_EQ(text, "a.obx");
  const std::string renamed = "copy.obx";
  EXPECT_EQ(OpenFileInFolder(source, sub, &renamed), tb::kNoErr);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "files" / "sub" / "copy.obx"));
  // The same file: nothing copied, 0.
  EXPECT_EQ(OpenFileInFolder(source, source, nullptr), tb::kNoErr);
  EXPECT_EQ(std::filesystem::file_size(folder_ / "files" / "a.obx"), 5u);
  // A missing source answers its error.
  const FileSpecRecord missing = Record(folder_ / "files" / "zz.obx");
  EXPECT_EQ(OpenFileInFolder(missing, sub, nullptr), tb::kFnfErr);
}

TEST_F(FileKindsFolder, TemporaryPicturesNeverReplaceAFile) {
  FileSpecRecord first, second;
  ASSERT_EQ(OpenTempPictureFile(&first), tb::kNoErr);
  ASSERT_EQ(OpenTempPictureFile(&second), tb::kNoErr);
  EXPECT_FALSE(CompareFileSpecNames(first, second));
  EXPECT_EQ(first.name.View().substr(0, 3), "OBX");
  for (const FileSpecRecord* r : {&first, &second}) {
    std::filesystem::path path;
    ASSERT_EQ(tb::FSpGetFullPath(tb::ToFSSpec(*r), &path), tb::kNoErr);
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
  }

  // A writable picture is used in place; a read-only one is copied.
  const FileSpecRecord picture = Record(folder_ / "files" / "b.obx");
  FileSpecRecord out;
  out.name.Assign("unchanged");
  EXPECT_EQ(ConvertFileToTempPicture(picture, &out), 100);
  EXPECT_EQ(out.name.View(), "unchanged");
  if (geteuid() != 0) {  // root may write any file
    chmod((folder_ / "files" / "b.obx").c_str(), 0444);
    EXPECT_EQ(ConvertFileToTempPicture(picture, &out), 200);
    EXPECT_EQ(out.name.View().substr(0, 3), "OBX");
  }
  const FileSpecRecord missing = Record(folder_ / "files" / "none.pct");
  EXPECT_EQ(ConvertFileToTempPicture(missing, &out), -1);
}

}  // namespace

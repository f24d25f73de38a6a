/*
 * Checks the lookups between type codes, export and import kinds and extensions, the editing of
 * names, and then the copying of files. The first three tests work on plain values. The others
 * share a fixture that builds a folder tree of its own, points TMPDIR into it and removes the tree
 * afterwards. They turn paths into file records, call the function under test, and read the
 * outcome back from disk, through the returned record where the function picks the name itself.
 */
#include "core/file_kinds.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/file_io.h"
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
    // Preset so that a kind without an extension must clear the string: for TEXT the call answers
    // false and "junk" has to become empty.
    std::string ext = "junk";
    EXPECT_EQ(ExtensionForFileKind(c.code, &ext), *c.extension != 0) << c.extension;
    EXPECT_EQ(ext, c.extension);
  }
  struct ExportCase {
    std::int16_t kind;
    const char* extension;
    bool raster;
  };
  // The two answers are independent: kind 20 counts as raster yet has no extension, while kind 4
  // has an extension and is not raster.
  const ExportCase exports[] = {
      {1, ".OBX", false},  {4, ".PICT", false}, {8, ".GIF", true}, {12, ".PNG", true},
      {16, ".EPS", false}, {20, "", true},      {21, "", false},   {29, ".OBT", false},
      {30, "", false},     {0, "", false},
  };
  for (const ExportCase& c : exports) {
    std::string ext;
    ExtensionForExportKind(c.kind, &ext);
    EXPECT_EQ(ext, c.extension) << c.kind;
    EXPECT_EQ(IsRasterFilterKind(c.kind), c.raster) << c.kind;
  }
  // The flag changes the answer for the same type: DXF gives 3 with it and 15 without. An unknown
  // type gives -1, so 0 is not the failure value.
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
  // The cut is made at the last dot, wherever it stands: "A.B.C" keeps "A.B", a bare trailing dot
  // goes, and a name that starts with its only dot ends up empty.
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
  // 70 letters and the four of ".OBX" make 74 before the cut. Only the length is checked, not
  // which end gives way.
  ReplaceExtension(&longName, ".OBX");
  EXPECT_EQ(longName.size(), 63u);
  tb::Str255 pname("a.b.c");
  StripExtension(&pname);
  EXPECT_EQ(pname.View(), "a.b");
}

TEST(FileKinds, InitFileSpecLeavesARecordThatNamesNoFile) {
  FileSpecRecord a;
  a.vRefNum = -2;
  a.parID = 5;
  a.name.Assign("Plan.OBX");
  InitFileSpec(&a);
  EXPECT_TRUE(a.name.Empty());
  EXPECT_EQ(std::int16_t{a.vRefNum}, 0);
  EXPECT_EQ(std::int32_t{a.parID}, 0);
}

class FileKindsFolder : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in this buffer, so after the call the string is
    // the path of the new folder. The system's temporary folder is asked for here, before TMPDIR
    // is changed below.
    std::string pattern = (std::filesystem::temp_directory_path() / "orbkinds-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    tmp_ = folder_ / "tmp";
    std::filesystem::create_directories(tmp_);
    // Must be read before the setenv that follows. An unset variable is kept as an empty string,
    // which TearDown takes as the sign to unset it again.
    oldTmp_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", tmp_.c_str(), 1);
    std::filesystem::create_directories(folder_ / "files" / "sub");
    // Each file holds its own name as its text, so a copy can be traced to its source by reading
    // it.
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
    // Owner access is given back first, because remove_all cannot empty a folder it may not write
    // to. The error_code forms keep a failure here from throwing.
    std::filesystem::permissions(folder_ / "files", std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(folder_, ec);
  }
  // The result of PathToFSSpec is dropped; callers also pass names with no file behind them, such
  // as none.dwg, to reach the error answers.
  FileSpecRecord Record(const std::filesystem::path& path) {
    tb::FSSpec spec;
    tb::PathToFSSpec(path, &spec);
    return tb::ToFileSpecRecord(spec);
  }
  std::filesystem::path folder_, tmp_;
  std::string oldTmp_;
  std::int32_t rootId_ = 0;
};

TEST_F(FileKindsFolder, TemporaryPicturesNeverReplaceAFile) {
  FileSpecRecord first, second;
  ASSERT_EQ(OpenTempPictureFile(&first), tb::kNoErr);
  // Asked for while the first file is still there, so an equal name would mean that the second
  // call had taken over an existing file.
  ASSERT_EQ(OpenTempPictureFile(&second), tb::kNoErr);
  EXPECT_NE(first.name.View(), second.name.View());
  EXPECT_EQ(first.name.View().substr(0, 3), "OBX");
  for (const FileSpecRecord* r : {&first, &second}) {
    std::filesystem::path path;
    ASSERT_EQ(tb::FSpGetFullPath(tb::ToFSSpec(*r), &path), tb::kNoErr);
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
  }
}

// The copy goes over in chunks: a file of more than two chunks arrives
// whole under the new name, replacing a file there; the source named twice
// copies nothing; a missing source answers -43.
TEST_F(FileKindsFolder, OpenFileInFolderCopiesInChunksUnderTheNewName) {
  std::string bytes(2 * kCopyChunkBytes + 17, '\0');
  // Because 7 is odd, i * 7 runs through all 256 byte values before it repeats. The data therefore
  // holds zeros and line ends, which a copy treating it as text could alter.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const auto source = folder_ / "files" / "big.dwg";
  std::ofstream(source, std::ios::binary) << bytes;
  std::ofstream(folder_ / "files" / "sub" / "copy.dwg") << "older and shorter";
  // Only the folder of this record counts when a new name is given: the copy arrives as copy.dwg,
  // not as "anything".
  FileSpecRecord destination = Record(folder_ / "files" / "sub" / "anything");
  const tb::Str255 name("copy.dwg");
  ASSERT_EQ(OpenFileInFolder(Record(source), destination, &name), tb::kNoErr);
  std::ifstream in(folder_ / "files" / "sub" / "copy.dwg", std::ios::binary);
  const std::string copied((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(copied, bytes);

  // Without a new name the copy takes the source's.
  ASSERT_EQ(OpenFileInFolder(Record(folder_ / "files" / "a.obx"),
                             Record(folder_ / "files" / "sub" / "x"), nullptr),
            tb::kNoErr);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "files" / "sub" / "a.obx"));

  // The name differs from the source's only in case and still has to count as the same file. The
  // size check shows that the source was not emptied by being opened as its own destination.
  const tb::Str255 same("BIG.DWG");
  EXPECT_EQ(OpenFileInFolder(Record(source), Record(source), &same), tb::kNoErr);
  EXPECT_EQ(std::filesystem::file_size(source), bytes.size());
  EXPECT_EQ(OpenFileInFolder(Record(folder_ / "files" / "none.dwg"), destination, &name),
            tb::kFnfErr);
}

// A file that can be opened for writing is read where it is; one that
// cannot (here: held open for writing) is copied to a temporary picture
// file that the caller reads instead.
TEST_F(FileKindsFolder, ConvertFileToTempPictureCopiesOnlyAFileItCannotWrite) {
  const auto source = folder_ / "files" / "b.obx";
  FileSpecRecord out = Record(folder_ / "files" / "c.obx");
  EXPECT_EQ(ConvertFileToTempPicture(Record(source), &out), kFileUsableInPlace);
  EXPECT_EQ(out.name.View(), "c.obx") << "the out record is left alone";

  std::int16_t held = 0;
  // This open stays in force during the next conversion, and that is what makes the source
  // unwritable; closing it earlier would give kFileUsableInPlace again.
  ASSERT_EQ(tb::FSpOpenDF(tb::ToFSSpec(Record(source)), tb::fsRdWrPerm, &held), tb::kNoErr);
  EXPECT_EQ(ConvertFileToTempPicture(Record(source), &out), kFileTranslatedToCopy);
  tb::FSClose(held);
  std::filesystem::path copy;
  ASSERT_EQ(tb::FSpGetFullPath(tb::ToFSSpec(out), &copy), tb::kNoErr);
  EXPECT_NE(copy, source);
  EXPECT_EQ(copy.filename().string().substr(0, 3), "OBX") << "a temporary picture file";
  std::ifstream in(copy);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "b.obx");

  // A missing source is an error of its own, not a reason to make a copy.
  EXPECT_EQ(ConvertFileToTempPicture(Record(folder_ / "files" / "none.obx"), &out), -1);
}

}  // namespace

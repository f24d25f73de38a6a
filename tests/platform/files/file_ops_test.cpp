/*
 * Runs the create, delete, rename, move, copy and Finder info calls on real files in the sandbox
 * that FilesTest makes for each test. Items are named through Spec(), which drops the lookup
 * result, so an absent item can be named as easily as a present one. Effects are checked on disk
 * with std::filesystem and ReadNative as well as by result code, so a call that reports the right
 * code but does the wrong thing still fails. The table test of FileTypeForName touches no files
 * and needs no sandbox.
 */
#include "platform/files/file_ops.h"

#include <string>

#include "files_fixture.h"

namespace tb::testing {
namespace {

TEST_F(FilesTest, CreateDeleteAndDuplicates) {
  FSSpec spec = Spec("Neu.OBX");
  ASSERT_EQ(FSpCreate(spec, 0, FourCC("QBDa"), 0), kNoErr);
  EXPECT_TRUE(FSpExists(spec));
  EXPECT_EQ(FSpCreate(spec, 0, FourCC("QBDa"), 0), kDupFNErr);
  ASSERT_EQ(FSpDelete(spec), kNoErr);
  EXPECT_FALSE(FSpExists(spec));
  EXPECT_EQ(FSpDelete(spec), kFnfErr);

  std::int32_t dirID = 0;
  ASSERT_EQ(FSpDirCreate(Spec("Materialien"), 0, &dirID), kNoErr);
  EXPECT_EQ(FSpDirCreate(Spec("Materialien"), 0, &dirID), kDupFNErr);
  FSSpec inner;
  // The lookup reports a missing file but still fills in inner, and the create below depends on
  // that.
  EXPECT_EQ(FSMakeFSSpec(0, dirID, "x.OBM", &inner), kFnfErr);
  ASSERT_EQ(FSpCreate(inner, 0, 0, 0), kNoErr);
  EXPECT_TRUE(std::filesystem::exists(work() / "Materialien" / "x.OBM"));
  EXPECT_EQ(FSpDelete(Spec("Materialien")), kFBsyErr);  // not empty
  ASSERT_EQ(FSpDelete(inner), kNoErr);
  EXPECT_EQ(FSpDelete(Spec("Materialien")), kNoErr);
}

TEST_F(FilesTest, RenameNeverReplacesAnExistingItem) {
  WriteNative(work() / "a.OBX", "first");
  WriteNative(work() / "b.OBX", "second");
  // A plain POSIX rename would silently replace b.OBX, so both files are read back to show that
  // neither changed.
  EXPECT_EQ(FSpRename(Spec("a.OBX"), "b.OBX"), kDupFNErr);
  EXPECT_EQ(ReadNative(work() / "a.OBX"), "first");
  EXPECT_EQ(ReadNative(work() / "b.OBX"), "second");
  ASSERT_EQ(FSpRename(Spec("a.OBX"), "c.OBX"), kNoErr);
  EXPECT_EQ(ReadNative(work() / "c.OBX"), "first");
  EXPECT_FALSE(std::filesystem::exists(work() / "a.OBX"));
  EXPECT_EQ(FSpRename(Spec("a.OBX"), "d.OBX"), kFnfErr);
}

TEST_F(FilesTest, MoveIntoAnotherFolder) {
  WriteNative(work() / "m.PICT", "pict");
  std::int32_t dest = 0;
  ASSERT_EQ(FSpDirCreate(Spec("dest"), 0, &dest), kNoErr);
  FSSpec destSpec = Spec("dest");
  // The destination is the spec of the folder itself, not of a file in it; the moved item keeps
  // its own name.
  ASSERT_EQ(FSpCatMove(Spec("m.PICT"), destSpec), kNoErr);
  EXPECT_EQ(ReadNative(work() / "dest" / "m.PICT"), "pict");
  EXPECT_EQ(FSpCatMove(Spec("m.PICT"), destSpec), kFnfErr);
  // A new source is needed here: without it the call would fail for the missing file and never
  // reach the name clash.
  WriteNative(work() / "m.PICT", "other");
  EXPECT_EQ(FSpCatMove(Spec("m.PICT"), destSpec), kDupFNErr);
  EXPECT_EQ(ReadNative(work() / "dest" / "m.PICT"), "pict");
  EXPECT_EQ(FSpCatMove(Spec("m.PICT"), Spec("nowhere")), kDirNFErr);
}

TEST_F(FilesTest, MoveAcrossFileSystemsCopiesTheFile) {
  std::string pattern = "/dev/shm/orb-files-XXXXXX";
  struct stat here {
  }, there{};
  // mkdtemp writes the folder's real name over the X characters, so pattern holds a usable path
  // only after it succeeds.
  if (stat(work().c_str(), &here) != 0 || !mkdtemp(pattern.data()))
    GTEST_SKIP() << "no second file system to move onto";
  std::filesystem::path other = pattern;
  // Set up once the folder exists and before the next skip, which returns from the test, so the
  // folder is removed on every way out from here.
  ScopeExit cleanup([&] { std::filesystem::remove_all(other); });
  // With equal device numbers an ordinary rename would work, and the copying path would go
  // untested.
  if (stat(other.c_str(), &there) != 0 || there.st_dev == here.st_dev)
    GTEST_SKIP() << "no second file system to move onto";
  WriteNative(work() / "far.OBX", "drawing");
  FSSpec dest;
  ASSERT_EQ(PathToFSSpec(other, &dest), kNoErr);
  ASSERT_EQ(FSpCatMove(Spec("far.OBX"), dest), kNoErr);
  EXPECT_EQ(ReadNative(other / "far.OBX"), "drawing");
  EXPECT_FALSE(std::filesystem::exists(work() / "far.OBX"));
  // The duplicate check must hold on this path too: a refused move keeps both the old target and
  // the source.
  WriteNative(work() / "far.OBX", "again");
  EXPECT_EQ(FSpCatMove(Spec("far.OBX"), dest), kDupFNErr);
  EXPECT_EQ(ReadNative(other / "far.OBX"), "drawing");
  EXPECT_EQ(ReadNative(work() / "far.OBX"), "again");
}

TEST_F(FilesTest, CopyReplacesTheDestinationInChunks) {
  // Two full buffers and a tail of 1234 bytes, so the copy loop has to handle a short last chunk.
  std::string source(2 * kFileCopyBufferSize + 1234, '\0');
  // The values repeat every 251 bytes, so chunks that are swapped or written twice show up unless
  // the buffer size is a multiple of 251.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i % 251);
  WriteNative(work() / "src.OBM", source);
  WriteNative(work() / "dst.OBM", std::string(5 * kFileCopyBufferSize, 'o'));  // longer: must go
  ASSERT_EQ(FSpFileCopy(Spec("src.OBM"), Spec("dst.OBM")), kNoErr);
  EXPECT_EQ(ReadNative(work() / "dst.OBM"), source);

  // An empty source gives an empty copy.
  WriteNative(work() / "empty", "");
  ASSERT_EQ(FSpFileCopy(Spec("empty"), Spec("dst.OBM")), kNoErr);
  EXPECT_EQ(ReadNative(work() / "dst.OBM"), "");

  // A copy onto itself leaves the file alone.
  EXPECT_EQ(FSpFileCopy(Spec("src.OBM"), Spec("src.OBM")), kNoErr);
  // This names the same file by its full path, so comparing the two records field by field would
  // not reveal that source and destination are one file.
  FSSpec full;
  full.name.Assign((work() / "src.OBM").string());
  EXPECT_EQ(FSpFileCopy(Spec("src.OBM"), full), kNoErr);
  EXPECT_EQ(ReadNative(work() / "src.OBM"), source);

  EXPECT_EQ(FSpFileCopy(Spec("absent"), Spec("dst.OBM")), kFnfErr);
  EXPECT_EQ(ReadNative(work() / "dst.OBM"), "");  // a failed open changes nothing
}

TEST_F(FilesTest, FinderInfoComesFromTheName) {
  struct Case {
    const char* name;
    OSType type;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {"Haus.OBX", FourCC("QBDa"), 0},
      {"Vorlage.obt", FourCC("QBDt"), kIsStationery},
      {"bild.Pict", FourCC("PICT"), 0},
      {"notes", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FSSpec spec = Spec(c.name);
    // The type given here is TEXT for every case, yet Haus.OBX must read back as QBDa and notes as
    // 0: the stored type comes from the extension alone.
    ASSERT_EQ(FSpCreate(spec, FourCC("Qubr"), FourCC("TEXT"), 0), kNoErr);
    FInfo info;
    ASSERT_EQ(FSpGetFInfo(spec, &info), kNoErr);
    // The unary plus makes a plain value of the field, since EXPECT_EQ takes its arguments by
    // reference.
    EXPECT_EQ(+info.fdType, c.type);
    EXPECT_EQ(+info.fdFlags, c.flags);
    EXPECT_EQ(FSpSetFInfo(spec, info), kNoErr);
  }
  FInfo info;
  EXPECT_EQ(FSpGetFInfo(Spec("absent.OBX"), &info), kFnfErr);
  EXPECT_EQ(FSpSetFInfo(Spec("absent.OBX"), info), kFnfErr);
}

// Only the part after the last dot counts, in either letter case, and it must match whole:
// x.obx.bak, x.PICTURE and x.pi all give 0.
TEST(FileTypes, TypeForName) {
  struct Case {
    const char* name;
    OSType type;
  };
  const Case cases[] = {
      {"plan.obx", FourCC("QBDa")},
      {"a.b.OBT", FourCC("QBDt")},
      {"x.3dm", FourCC("3DMF")},
      {"x.3DMF", FourCC("3DMF")},
      {"x.ai", FourCC("AI  ")},
      {"x.PIC", FourCC("PICT")},
      {"x.pict", FourCC("PICT")},
      {"x.psd", FourCC("8BPS")},
      {"x.ptf", FourCC("TEXT")},
      {"x.qif", FourCC("qtif")},
      {"x.obm", FourCC("VLML")},
      {"x.mov", FourCC("MooV")},
      {"x.emf", FourCC("EMF ")},
      {"x.DXF", FourCC("DXF ")},
      {"x.txt", 0},
      {"noext", 0},
      {"trailing.", 0},
      {"x.PICTURE", 0},
      {"x.pi", 0},
      {"x.obx.bak", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FileTypeForName(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace tb::testing

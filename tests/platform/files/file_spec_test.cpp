#include "platform/files/file_spec.h"

#include <fcntl.h>

#include "files_fixture.h"

namespace tb::testing {
namespace {

TEST_F(FilesTest, MakeSpecOfMissingFileGivesFnfButMakesTheSpec) {
  FSSpec spec;
  EXPECT_EQ(FSMakeFSSpec(0, workId(), "Plan.OBX", &spec), kFnfErr);
  EXPECT_EQ(+spec.parID, workId());
  EXPECT_EQ(spec.name.View(), "Plan.OBX");
  WriteNative(work() / "Plan.OBX", "x");
  EXPECT_EQ(FSMakeFSSpec(0, workId(), "Plan.OBX", &spec), kNoErr);
  std::filesystem::path path;
  ASSERT_EQ(FSpGetFullPath(spec, &path), kNoErr);
  EXPECT_EQ(path, work() / "Plan.OBX");
}

TEST_F(FilesTest, NamesCannotLeaveTheirFolder) {
  WriteNative(root_ / "secret", "s");
  struct Case {
    std::string name;
    OSErr expected;
  };
  const Case cases[] = {
      {"../secret", kBdNamErr}, {"..", kBdNamErr},          {".", kBdNamErr},
      {"a/b", kBdNamErr},       {"/etc/passwd", kBdNamErr}, {std::string("a\0b", 3), kBdNamErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FSSpec spec;
    EXPECT_EQ(FSMakeFSSpec(0, workId(), c.name, &spec), c.expected);
    // A record that arrives with such a name (from a damaged drawing) is
    // refused by every call as well.
    FSSpec raw;
    raw.parID = workId();
    raw.name.Assign(c.name);
    std::filesystem::path path;
    EXPECT_EQ(FSpGetFullPath(raw, &path), kBdNamErr);
    std::int16_t ref = 0;
    EXPECT_EQ(FSpOpenDF(raw, fsRdPerm, &ref), kBdNamErr);
    EXPECT_EQ(FSpCreate(raw, 0, 0, 0), kBdNamErr);
    EXPECT_EQ(FSpDelete(raw), kBdNamErr);
  }
  WriteNative(work() / "plan", "p");
  EXPECT_EQ(FSpRename(Spec("plan"), "../moved"), kBdNamErr);
  EXPECT_EQ(FSpRename(Spec("plan"), ".."), kBdNamErr);
  EXPECT_TRUE(std::filesystem::exists(work() / "plan"));
  EXPECT_EQ(ReadNative(root_ / "secret"), "s");
}

TEST_F(FilesTest, FullPathFormIsSplitIntoFolderAndName) {
  WriteNative(work() / "Bild.PICT", "p");
  std::string full = (work() / "Bild.PICT").string();
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(0, 0, full, &spec), kNoErr);
  EXPECT_EQ(+spec.parID, workId());
  EXPECT_EQ(spec.name.View(), "Bild.PICT");

  // The (0, 0, path) record itself is usable as it is.
  FSSpec raw;
  raw.name.Assign(full);
  std::int16_t ref = 0;
  ASSERT_EQ(FSpOpenDF(raw, fsRdPerm, &ref), kNoErr);
  EXPECT_EQ(FSClose(ref), kNoErr);

  EXPECT_EQ(FSMakeFSSpec(0, 0, (work() / ".." / "x").string(), &spec), kBdNamErr);
  EXPECT_EQ(FSMakeFSSpec(0, 0, (work() / "nofolder" / "x").string(), &spec), kDirNFErr);
}

TEST_F(FilesTest, MacRomanNamesBecomeUtf8Paths) {
  FSSpec spec;
  EXPECT_EQ(FSMakeFSSpec(0, workId(),
                         "Gr\x9A\xA7"
                         "e",
                         &spec),
            kFnfErr);  // "Größe"
  ASSERT_EQ(FSpCreate(spec, 0, 0, 0), kNoErr);
  EXPECT_TRUE(std::filesystem::exists(work() / "Gr\xC3\xB6\xC3\x9F"
                                               "e"));
  // And back: a native path gives the Mac Roman name.
  FSSpec back;
  ASSERT_EQ(PathToFSSpec(work() / "Gr\xC3\xB6\xC3\x9F"
                                  "e",
                         &back),
            kNoErr);
  EXPECT_EQ(back.name.View(),
            "Gr\x9A\xA7"
            "e");
  // A native name that Mac Roman cannot spell cannot be named.
  EXPECT_EQ(PathToFSSpec(work() / "\xE6\x97\xA5.obx", &back), kBdNamErr);
}

TEST_F(FilesTest, UnknownOrVanishedFolderGivesDirNotFound) {
  FSSpec spec;
  EXPECT_EQ(FSMakeFSSpec(0, 987654, "a", &spec), kDirNFErr);
  std::filesystem::create_directory(work() / "gone");
  std::int32_t goneId = 0;
  ASSERT_EQ(PathToFolderId(work() / "gone", nullptr, &goneId), kNoErr);
  std::filesystem::remove(work() / "gone");
  EXPECT_EQ(FSMakeFSSpec(0, goneId, "a", &spec), kDirNFErr);
  WriteNative(work() / "file", "f");
  EXPECT_EQ(PathToFolderId(work() / "file", nullptr, &goneId), kDirNFErr);
}

TEST_F(FilesTest, FolderIdsPersistAcrossAReload) {
  std::filesystem::create_directories(work() / "a" / "b");
  std::int32_t a = 0, b = 0;
  ASSERT_EQ(PathToFolderId(work() / "a", nullptr, &a), kNoErr);
  ASSERT_EQ(PathToFolderId(work() / "a" / "b/", nullptr, &b), kNoErr);
  EXPECT_NE(a, b);
  EXPECT_GE(a, kFirstAssignedDirID);

  ReloadFolderIdTable();  // as at the next start of the program
  std::filesystem::path path;
  ASSERT_EQ(FolderPathForId(a, &path), kNoErr);
  EXPECT_EQ(path, work() / "a");
  ASSERT_EQ(FolderPathForId(b, &path), kNoErr);
  EXPECT_EQ(path, work() / "a" / "b");
  std::int32_t again = 0;
  ASSERT_EQ(PathToFolderId(work() / "a", nullptr, &again), kNoErr);
  EXPECT_EQ(again, a);
  // A new folder gets an id of its own, not one given out before.
  std::filesystem::create_directory(work() / "c");
  std::int32_t c = 0;
  ASSERT_EQ(PathToFolderId(work() / "c", nullptr, &c), kNoErr);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_NE(c, workId());
  EXPECT_TRUE(std::filesystem::exists(root_ / "config" / "orbidraft" / "folder-ids"));
}

TEST_F(FilesTest, DamagedFolderIdStoreKeepsItsGoodLines) {
  std::filesystem::path store = root_ / "ids";
  WriteNative(store,
              "orbidraft folder ids 1\n"
              "120\t/good/one\n"
              "garbage line\n"
              "12\t/below/the/range\n"
              "abc\t/not/a/number\n"
              "121\trelative\n"
              "120\t/same/id/again\n"
              "122\t/with\\nline\\\\end\n"
              "123\t/bad\\escape\n"
              "130\t/cut/sh");  // a last line without its end was never finished
  FolderIdTable table(store);
  table.Load();
  EXPECT_EQ(table.PathForId(120), std::filesystem::path("/good/one"));
  EXPECT_EQ(table.PathForId(122), std::filesystem::path("/with\nline\\end"));
  for (std::int32_t id : {12, 121, 123, 130}) EXPECT_FALSE(table.PathForId(id)) << id;
  // The next id follows the highest one read, and the cut line is dropped
  // rather than completed by the next one.
  std::int32_t id = table.IdForPath("/new/folder");
  EXPECT_EQ(id, 123);
  FolderIdTable reread(store);
  reread.Load();
  EXPECT_EQ(reread.PathForId(id), std::filesystem::path("/new/folder"));
  EXPECT_EQ(reread.PathForId(120), std::filesystem::path("/good/one"));
  EXPECT_FALSE(reread.PathForId(130));

  // Ids at the top of the range do not make new folders share an id.
  WriteNative(root_ / "top", "2147483646\t/top/a\n2147483647\t/top/b\n");
  FolderIdTable top(root_ / "top");
  top.Load();
  std::int32_t c = top.IdForPath("/top/c");
  std::int32_t d = top.IdForPath("/top/d");
  EXPECT_NE(c, d);
  for (std::int32_t used : {2147483646, 2147483647}) {
    EXPECT_NE(c, used);
    EXPECT_NE(d, used);
  }
}

TEST_F(FilesTest, TwoTablesOnOneStoreNeverShareAnId) {
  // Two running copies of the program, each with its own table in memory.
  std::filesystem::path store = root_ / "ids";
  FolderIdTable first(store), second(store);
  first.Load();
  second.Load();
  std::int32_t a = first.IdForPath("/one");
  std::int32_t b = second.IdForPath("/two");
  EXPECT_NE(a, b);
  EXPECT_EQ(second.IdForPath("/one"), a);
}

TEST_F(FilesTest, RecordsOfBothSizesConvert) {
  FSSpec spec;
  spec.vRefNum = 0;
  spec.parID = 4242;
  spec.name.Assign(std::string(100, 'n'));
  FileSpecRecord record = ToFileSpecRecord(spec);
  EXPECT_EQ(+record.parID, 4242);
  EXPECT_EQ(record.name.Length(), 63u);
  FSSpec back = ToFSSpec(record);
  EXPECT_EQ(+back.parID, 4242);
  EXPECT_EQ(back.name.View(), std::string(63, 'n'));
}

}  // namespace
}  // namespace tb::testing

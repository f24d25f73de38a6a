/*
 * Checks where the temporary and preferences folders end up, who may enter them, and how unique
 * temporary files are made in them. The fixture points TMPDIR and XDG_CONFIG_HOME into the sandbox
 * before each test, so the folders found are fresh ones. FindFolder answers with a folder id,
 * which FolderPathForId turns back into a path that lstat or stat can inspect.
 */
#include "platform/files/special_folders.h"

#include <set>

#include "files_fixture.h"

namespace tb::testing {
namespace {

TEST_F(FilesTest, TemporaryFolderIsPrivateAndUnderTmpdir) {
  // Starts at -1 so that the 0 expected below proves the call wrote it.
  std::int16_t vol = -1;
  std::int32_t dirID = 0;
  ASSERT_EQ(FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &vol, &dirID), kNoErr);
  EXPECT_EQ(vol, 0);
  std::filesystem::path folder;
  ASSERT_EQ(FolderPathForId(dirID, &folder), kNoErr);
  EXPECT_EQ(folder.parent_path(), root_ / "tmp");
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Asked again, the same folder.
  std::int32_t again = 0;
  ASSERT_EQ(FindFolder(0, kTemporaryFolderType, kDontCreateFolder, &vol, &again), kNoErr);
  EXPECT_EQ(again, dirID);
}

TEST_F(FilesTest, TemporaryFolderNameTakenByAnotherIsNotUsed) {
  // Someone placed a link where our folder would be: it must not be followed.
  std::filesystem::path planted = root_ / "tmp" / ("orbidraft-" + std::to_string(geteuid()));
  // The link needs a real, empty target: a file created through the link would show up in it.
  std::filesystem::create_directory(root_ / "elsewhere");
  std::filesystem::create_directory_symlink(root_ / "elsewhere", planted);
  FSSpec spec;
  ASSERT_EQ(NewUniqueTempFile("VRELTempBuff", &spec), kNoErr);
  std::filesystem::path path;
  ASSERT_EQ(FSpGetFullPath(spec, &path), kNoErr);
  EXPECT_NE(path.parent_path(), planted);
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "elsewhere"));
  // lstat looks at the entry itself, so a link to a private folder would not pass for one.
  struct stat st {};
  ASSERT_EQ(lstat(path.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FilesTest, OurTemporaryFolderLeftOpenIsClosedAgain) {
  std::filesystem::path ours = root_ / "tmp" / ("orbidraft-" + std::to_string(geteuid()));
  ASSERT_EQ(mkdir(ours.c_str(), 0755), 0);
  // mkdir's mode is cut down by the umask; chmod makes it exactly 0755, so the test always starts
  // from a folder that others can read.
  chmod(ours.c_str(), 0755);
  FSSpec spec;
  ASSERT_EQ(NewUniqueTempFile("VRELUnDoFile", &spec), kNoErr);
  std::filesystem::path path;
  ASSERT_EQ(FSpGetFullPath(spec, &path), kNoErr);
  // The folder belongs to the same user, so it is kept and its mode tightened rather than another
  // folder chosen.
  EXPECT_EQ(path.parent_path(), ours);
  struct stat st {};
  ASSERT_EQ(lstat(ours.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FilesTest, UniqueTemporaryFilesKeepTheirPrefix) {
  std::set<std::string> names;
  for (int i = 0; i < 5; ++i) {
    FSSpec spec;
    ASSERT_EQ(NewUniqueTempFile("OBX", &spec), kNoErr);
    EXPECT_EQ(spec.name.View().substr(0, 3), "OBX");
    // Three letters of prefix and six that make the name unique.
    EXPECT_EQ(spec.name.Length(), 9u);
    // The file already exists on return, which keeps the next call from handing out the same name.
    EXPECT_TRUE(FSpExists(spec));
    names.insert(spec.name.Str());
  }
  EXPECT_EQ(names.size(), 5u);
  FSSpec spec;
  EXPECT_EQ(NewUniqueTempFile("../x", &spec), kBdNamErr);
  // With six more characters this would be 256 bytes, one over the usual Linux limit of 255 for a
  // file name.
  EXPECT_EQ(NewUniqueTempFile(std::string(250, 'p'), &spec), kBdNamErr);
}

TEST_F(FilesTest, PreferencesFolderIsTheConfigurationFolder) {
  // The folder-id table already made the folder; start without it.
  std::filesystem::remove_all(root_ / "config");
  std::int16_t vol = 0;
  std::int32_t dirID = 0;
  // Without the create flag a missing folder is an error, not something made on the side.
  EXPECT_EQ(FindFolder(0, kPreferencesFolderType, kDontCreateFolder, &vol, &dirID), kFnfErr);
  ASSERT_EQ(FindFolder(0, kPreferencesFolderType, kCreateFolder, &vol, &dirID), kNoErr);
  std::filesystem::path folder;
  ASSERT_EQ(FolderPathForId(dirID, &folder), kNoErr);
  EXPECT_EQ(folder, root_ / "config" / "orbidraft");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // An unsupported folder type fails even when creation is asked for.
  EXPECT_EQ(FindFolder(0, FourCC("desk"), kCreateFolder, &vol, &dirID), kFnfErr);
}

TEST_F(FilesTest, VolumeInfoReportsFreeSpace) {
  VolumeInfo info;
  ASSERT_EQ(GetVolumeInfo(0, workId(), &info), kNoErr);
  EXPECT_GT(info.allocBlockSize, 0);
  EXPECT_GT(info.freeBytes, 0u);
  EXPECT_GT(info.freeBlocks, 0u);
  EXPECT_EQ(GetVolumeInfo(0, 999999, &info), kDirNFErr);
}

}  // namespace
}  // namespace tb::testing

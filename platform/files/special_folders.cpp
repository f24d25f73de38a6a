#include "platform/files/special_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/files/config_folder.h"
#include "platform/files/folder_ids.h"
#include "platform/files/os_errors.h"
#include "platform/text/mac_roman.h"

namespace tb {
namespace {

std::filesystem::path TempBase() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp && tmp[0] == '/') ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
}

// True when `p` is a real folder (not a link) of ours that nobody else may
// enter.
bool IsPrivateFolder(const std::filesystem::path& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 0077) == 0;
}

// The temporary folder of this user: "orbidraft-<uid>" under the base, made
// exclusively. When that name is taken by something that is not our private
// folder, a fresh folder with a random name serves for this run.
OSErr TempFolder(bool create, std::filesystem::path* folder) {
  static std::filesystem::path chosen;
  if (!chosen.empty() && IsPrivateFolder(chosen)) {
    *folder = chosen;
    return kNoErr;
  }
  std::filesystem::path base = TempBase();
  std::filesystem::path p = base / ("orbidraft-" + std::to_string(geteuid()));
  if (!IsPrivateFolder(p)) {
    if (!create) return kFnfErr;
    if (mkdir(p.c_str(), 0700) != 0) {
      if (errno != EEXIST) return OSErrFromErrno(errno, true);
      // Our own folder left open to others by an earlier run is closed again;
      // anything else under that name is not used.
      struct stat st {};
      if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
        chmod(p.c_str(), 0700);
      if (!IsPrivateFolder(p)) {
        std::string pattern = (base / ("orbidraft-" + std::to_string(geteuid()) + "-XXXXXX"));
        if (!mkdtemp(pattern.data())) return OSErrFromErrno(errno, true);
        p = pattern;
      }
    }
  }
  chosen = p;
  *folder = p;
  return kNoErr;
}

}  // namespace

OSErr FindFolder(std::int16_t vRefNum, OSType folderType, bool createFolder,
                 std::int16_t* foundVRefNum, std::int32_t* foundDirID) {
  (void)vRefNum;
  std::filesystem::path folder;
  if (folderType == kTemporaryFolderType) {
    if (OSErr err = TempFolder(createFolder, &folder); err != kNoErr) return err;
  } else if (folderType == kPreferencesFolderType) {
    folder = ConfigFolderPath();
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
      if (!createFolder) return kFnfErr;
      if (OSErr err = EnsureConfigFolder(&folder); err != kNoErr) return err;
    } else if (!S_ISDIR(st.st_mode)) {
      return kDirNFErr;
    }
  } else {
    return kFnfErr;
  }
  if (foundVRefNum) *foundVRefNum = 0;
  if (foundDirID) *foundDirID = TheFolderIdTable().IdForPath(folder);
  return kNoErr;
}

OSErr NewUniqueTempFile(std::string_view prefix, FSSpec* spec) {
  if (!spec) return kParamErr;
  if (!prefix.empty() && !IsValidItemName(prefix)) return kBdNamErr;
  std::string utf8 = MacRomanToUtf8(prefix);
  // The whole name must still be a Str255 name.
  if (prefix.size() + 6 > Str255::kCapacity) return kBdNamErr;
  std::filesystem::path folder;
  if (OSErr err = TempFolder(true, &folder); err != kNoErr) return err;
  std::string pattern = (folder / (utf8 + "XXXXXX")).string();
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return OSErrFromErrno(errno, true);
  close(fd);
  std::string leaf = std::filesystem::path(pattern).filename().string();
  FSSpec made;
  made.parID = TheFolderIdTable().IdForPath(folder);
  made.name.Assign(Utf8ToMacRoman(leaf));  // the six added characters are ASCII
  *spec = made;
  return kNoErr;
}

OSErr GetVolumeInfo(std::int16_t vRefNum, std::int32_t dirID, VolumeInfo* info) {
  if (!info) return kParamErr;
  std::filesystem::path folder;
  if (OSErr err = FolderPathForId(dirID, &folder); err != kNoErr) return err;
  struct statvfs vfs {};
  if (statvfs(folder.c_str(), &vfs) != 0) return OSErrFromErrno(errno);
  *info = VolumeInfo{};
  info->vRefNum = 0;
  (void)vRefNum;
  info->name.Assign("Orbidraft");
  std::uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  info->allocBlockSize = static_cast<std::int32_t>(
      std::min<std::uint64_t>(block, std::numeric_limits<std::int32_t>::max()));
  info->freeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * block;
  std::uint64_t blocks =
      block ? info->freeBytes / static_cast<std::uint64_t>(info->allocBlockSize) : 0;
  info->freeBlocks = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(blocks, std::numeric_limits<std::uint32_t>::max()));
  return kNoErr;
}

}  // namespace tb

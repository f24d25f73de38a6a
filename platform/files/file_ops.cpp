#include "platform/files/file_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "platform/files/file_io.h"
#include "platform/files/folder_ids.h"
#include "platform/files/os_errors.h"
#include "platform/text/mac_roman.h"

namespace tb {
namespace {

// The path of a specification that must name an item (not a folder by its
// empty name).
OSErr ItemPath(const FSSpec& spec, std::filesystem::path* path) {
  if (OSErr err = FSpGetFullPath(spec, path); err != kNoErr) return err;
  return spec.name.Empty() ? kBdNamErr : kNoErr;
}

OSErr LstatResult(const std::filesystem::path& p, struct stat* st) {
  if (lstat(p.c_str(), st) == 0) return kNoErr;
  return errno == ENOTDIR ? kDirNFErr : kFnfErr;
}

// Renames without ever replacing an existing item.
OSErr RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return kNoErr;
  int err = errno;
  if (err != EINVAL && err != ENOSYS) return OSErrFromErrno(err, true);
  // File systems without the no-replace form: test first, then rename.
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) return kDupFNErr;
  if (rename(from.c_str(), to.c_str()) != 0) return OSErrFromErrno(errno, true);
  return kNoErr;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a == b) return true;
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Closes a reference when the scope ends.
struct RefCloser {
  std::int16_t ref = 0;
  ~RefCloser() {
    if (ref != 0) FSClose(ref);
  }
};

}  // namespace

OSErr FSpCreate(const FSSpec& spec, OSType creator, OSType fileType, std::int16_t scriptTag) {
  (void)creator;
  (void)fileType;
  (void)scriptTag;
  std::filesystem::path path;
  if (OSErr err = ItemPath(spec, &path); err != kNoErr) return err;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    int err = errno;
    return err == ENOENT ? kDirNFErr : OSErrFromErrno(err, true);
  }
  if (close(fd) != 0) return OSErrFromErrno(errno, true);
  return kNoErr;
}

OSErr FSpDirCreate(const FSSpec& spec, std::int16_t scriptTag, std::int32_t* createdDirID) {
  (void)scriptTag;
  std::filesystem::path path;
  if (OSErr err = ItemPath(spec, &path); err != kNoErr) return err;
  if (mkdir(path.c_str(), 0777) != 0) {
    int err = errno;
    return err == ENOENT ? kDirNFErr : OSErrFromErrno(err, true);
  }
  if (createdDirID) *createdDirID = TheFolderIdTable().IdForPath(path);
  return kNoErr;
}

OSErr FSpDelete(const FSSpec& spec) {
  std::filesystem::path path;
  if (OSErr err = ItemPath(spec, &path); err != kNoErr) return err;
  struct stat st {};
  if (OSErr err = LstatResult(path, &st); err != kNoErr) return err;
  if (S_ISDIR(st.st_mode)) {
    if (rmdir(path.c_str()) != 0) return OSErrFromErrno(errno, true);
    return kNoErr;
  }
  if (IsFileOpen(path, false)) return kFBsyErr;
  if (unlink(path.c_str()) != 0) return OSErrFromErrno(errno, true);
  return kNoErr;
}

OSErr FSpRename(const FSSpec& spec, std::string_view newName) {
  if (!IsValidItemName(newName) || newName.size() > Str255::kCapacity) return kBdNamErr;
  std::filesystem::path path;
  if (OSErr err = ItemPath(spec, &path); err != kNoErr) return err;
  struct stat st {};
  if (OSErr err = LstatResult(path, &st); err != kNoErr) return err;
  std::filesystem::path target = path.parent_path() / MacRomanToUtf8(newName);
  if (target == path) return kNoErr;
  return RenameNoReplace(path, target);
}

OSErr FSpCatMove(const FSSpec& source, const FSSpec& dest) {
  std::filesystem::path from;
  if (OSErr err = ItemPath(source, &from); err != kNoErr) return err;
  std::filesystem::path folder;
  if (OSErr err = FSpGetFullPath(dest, &folder); err != kNoErr) return err;
  struct stat st {};
  if (OSErr err = LstatResult(from, &st); err != kNoErr) return err;
  bool isFile = S_ISREG(st.st_mode);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDirNFErr;
  std::filesystem::path to = folder / from.filename();
  OSErr err = RenameNoReplace(from, to);
  if (err != kBadMovErr || !isFile) return err;
  // The folders lie on different file systems of the one volume: a file is
  // copied across and the original removed once the copy is whole.
  FSSpec target;
  if (err = PathToFSSpec(to, &target); err != kFnfErr) return err == kNoErr ? kDupFNErr : err;
  if (err = FSpFileCopy(source, target); err != kNoErr) return err;
  if (err = FSpDelete(source); err != kNoErr) unlink(to.c_str());
  return err;
}

bool FSpExists(const FSSpec& spec) {
  std::filesystem::path path;
  if (FSpGetFullPath(spec, &path) != kNoErr) return false;
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

OSErr FSpGetFInfo(const FSSpec& spec, FInfo* info) {
  if (!info) return kParamErr;
  std::filesystem::path path;
  if (OSErr err = ItemPath(spec, &path); err != kNoErr) return err;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOTDIR ? kDirNFErr : kFnfErr;
  if (S_ISDIR(st.st_mode)) return kFnfErr;  // folders have no Finder information of a file
  *info = FInfo{};
  info->fdType = FileTypeForName(spec.name.View());
  info->fdCreator = kUnknownCreator;
  if (info->fdType == FourCC("QBDt")) info->fdFlags = kIsStationery;
  return kNoErr;
}

OSErr FSpSetFInfo(const FSSpec& spec, const FInfo& info) {
  (void)info;
  FInfo current;
  return FSpGetFInfo(spec, &current);
}

OSErr FSpFileCopy(const FSSpec& source, const FSSpec& dest) {
  std::filesystem::path from, to;
  if (OSErr err = ItemPath(source, &from); err != kNoErr) return err;
  if (OSErr err = ItemPath(dest, &to); err != kNoErr) return err;
  if (SameFile(from, to)) return kNoErr;

  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kFileCopyBufferSize]);
  if (!buffer) return kMemFullErr;

  RefCloser in;
  if (OSErr err = FSpOpenDF(source, fsRdPerm, &in.ref); err != kNoErr) return err;
  if (OSErr err = FSpDelete(dest); err != kNoErr && err != kFnfErr) return err;
  if (OSErr err = FSpCreate(dest, 0, 0, 0); err != kNoErr) return err;

  OSErr result = kNoErr;
  {
    RefCloser out;
    result = FSpOpenDF(dest, fsWrPerm, &out.ref);
    std::int32_t remaining = 0;
    if (result == kNoErr) result = GetEOF(in.ref, &remaining);
    while (result == kNoErr && remaining > 0) {
      std::int32_t count = std::min(remaining, kFileCopyBufferSize);
      result = FSRead(in.ref, &count, buffer.get());
      if (result != kNoErr) break;
      result = FSWrite(out.ref, &count, buffer.get());
      remaining -= count;
    }
    if (out.ref != 0) {
      OSErr closed = FSClose(out.ref);
      out.ref = 0;
      if (result == kNoErr) result = closed;
    }
  }
  // A destination that did not receive all of the source is no copy.
  if (result != kNoErr) unlink(to.c_str());
  return result;
}

}  // namespace tb

#include "platform/files/file_spec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files/folder_ids.h"
#include "platform/files/os_errors.h"
#include "platform/text/mac_roman.h"

namespace tb {
namespace {

bool IsFolder(const std::filesystem::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// 0 when an item of that path exists (a dangling link counts), else the code.
OSErr ItemState(const std::filesystem::path& p) {
  struct stat st {};
  if (lstat(p.c_str(), &st) == 0) return kNoErr;
  return errno == ENOTDIR ? kDirNFErr : kFnfErr;
}

// A full path as the program passes it: absolute, without "." or ".." parts,
// which could make it name something other than what it reads as.
OSErr CheckFullPath(const std::filesystem::path& p) {
  if (!p.is_absolute()) return kBdNamErr;
  for (const auto& part : p) {
    if (part == "." || part == "..") return kBdNamErr;
  }
  return kNoErr;
}

bool IsFullPathForm(std::int32_t dirID, std::string_view name) {
  return dirID == 0 && !name.empty() && name[0] == '/';
}

// The file reference of an absolute native path: the id of its folder and its
// leaf name in Mac Roman.
OSErr MakeSpecForPath(const std::filesystem::path& path, FSSpec* spec) {
  std::filesystem::path p = std::filesystem::path(CanonicalFolderPath(path));
  if (p == "/") {
    *spec = FSSpec{};
    spec->parID = kRootParentDirID;
    return kNoErr;
  }
  std::string leaf = p.filename().string();
  std::string macLeaf = Utf8ToMacRoman(leaf);
  // A name that Mac Roman cannot spell cannot be named by a specification.
  if (MacRomanToUtf8(macLeaf) != leaf || macLeaf.size() > Str255::kCapacity) return kBdNamErr;
  std::filesystem::path parent = p.parent_path();
  if (!IsFolder(parent)) return kDirNFErr;
  FSSpec made;
  made.vRefNum = 0;
  made.parID = TheFolderIdTable().IdForPath(parent);
  made.name.Assign(macLeaf);
  *spec = made;
  return ItemState(p);
}

std::filesystem::path Utf8Path(std::string_view macRoman) {
  return std::filesystem::path(MacRomanToUtf8(macRoman));
}

}  // namespace

bool IsValidItemName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

FSSpec ToFSSpec(const FileSpecRecord& record) {
  FSSpec spec;
  spec.vRefNum = record.vRefNum;
  spec.parID = record.parID;
  spec.name.Assign(record.name.View());
  return spec;
}

FileSpecRecord ToFileSpecRecord(const FSSpec& spec) {
  FileSpecRecord record;
  record.vRefNum = spec.vRefNum;
  record.parID = spec.parID;
  record.name.Assign(spec.name.View());
  return record;
}

OSErr FolderPathForId(std::int32_t dirID, std::filesystem::path* folder) {
  std::filesystem::path p;
  if (dirID == 0) {
    std::error_code ec;
    p = std::filesystem::current_path(ec);
    if (ec) return kDirNFErr;
  } else if (auto known = TheFolderIdTable().PathForId(dirID)) {
    p = *known;
  } else {
    return kDirNFErr;
  }
  if (!IsFolder(p)) return kDirNFErr;
  *folder = p;
  return kNoErr;
}

OSErr FSpGetFullPath(const FSSpec& spec, std::filesystem::path* path) {
  std::string_view name = spec.name.View();
  if (IsFullPathForm(spec.parID, name)) {
    std::filesystem::path p = Utf8Path(name);
    if (OSErr err = CheckFullPath(p); err != kNoErr) return err;
    *path = CanonicalFolderPath(p);
    return kNoErr;
  }
  std::filesystem::path folder;
  if (OSErr err = FolderPathForId(spec.parID, &folder); err != kNoErr) return err;
  if (name.empty()) {
    *path = folder;
    return kNoErr;
  }
  if (!IsValidItemName(name)) return kBdNamErr;
  *path = folder / Utf8Path(name);
  return kNoErr;
}

OSErr FSMakeFSSpec(std::int16_t vRefNum, std::int32_t dirID, std::string_view name, FSSpec* spec) {
  (void)vRefNum;  // one volume: every reference names it
  if (!spec) return kParamErr;
  if (IsFullPathForm(dirID, name)) {
    std::filesystem::path p = Utf8Path(name);
    if (OSErr err = CheckFullPath(p); err != kNoErr) return err;
    return MakeSpecForPath(p, spec);
  }
  if (name.size() > Str255::kCapacity) return kBdNamErr;
  std::filesystem::path folder;
  if (name.empty()) {
    if (OSErr err = FolderPathForId(dirID, &folder); err != kNoErr) return err;
    return MakeSpecForPath(folder, spec);
  }
  if (!IsValidItemName(name)) return kBdNamErr;
  if (OSErr err = FolderPathForId(dirID, &folder); err != kNoErr) return err;
  FSSpec made;
  made.vRefNum = 0;
  made.parID = dirID == 0 ? TheFolderIdTable().IdForPath(folder) : dirID;
  made.name.Assign(name);
  *spec = made;
  return ItemState(folder / Utf8Path(name));
}

OSErr PathToFSSpec(const std::filesystem::path& path, FSSpec* spec) {
  if (!spec || path.empty()) return kParamErr;
  std::filesystem::path p = path;
  if (!p.is_absolute()) {
    std::error_code ec;
    p = std::filesystem::absolute(p, ec);
    if (ec) return kDirNFErr;
  }
  return MakeSpecForPath(p, spec);
}

OSErr PathToFolderId(const std::filesystem::path& folder, std::int16_t* vRefNum,
                     std::int32_t* dirID) {
  std::error_code ec;
  std::filesystem::path p = folder.is_absolute() ? folder : std::filesystem::absolute(folder, ec);
  if (ec || folder.empty() || !IsFolder(p)) return kDirNFErr;
  if (vRefNum) *vRefNum = 0;
  if (dirID) *dirID = TheFolderIdTable().IdForPath(p);
  return kNoErr;
}

}  // namespace tb

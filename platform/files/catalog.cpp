/*
 * Answers catalogue queries from the host file system: a folder id with a name or an index becomes
 * a path, and the record is filled from its stat data. PBGetCatInfoSync wraps GetCatInfo, which
 * picks indexed items from the sorted FolderListing and lets FillInfo write the answer.
 * ReadFolderEntries builds on that query, first resolving the folder and then asking for one index
 * after another. The listing cache is a single shared static, so a pointer to its names holds only
 * until a listing is read anew.
 */
#include "platform/files/catalog.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>

#include "platform/files/folder_ids.h"
#include "platform/text/mac_roman.h"

namespace tb {
namespace {

// Adds in 64 bits before narrowing: Unix time 0 becomes 2082844800, and the unsigned result
// reaches up to Unix time 2212122495 before it wraps.
std::uint32_t MacDate(const struct timespec& t) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(t.tv_sec) + kMacEpochOffset);
}

// The Mac Roman spelling of a native name, or nothing when the name has none
// (such items cannot be named by a specification, so listings leave them out).
bool MacRomanName(const std::string& utf8, std::string* macRoman) {
  std::string m = Utf8ToMacRoman(utf8);
  // The name must survive the round trip, so that a name handed out by a listing leads back to the
  // same native file.
  if (m.size() > Str255::kCapacity || MacRomanToUtf8(m) != utf8) return false;
  *macRoman = std::move(m);
  return true;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    char fa = fold(a[i]), fb = fold(b[i]);
    if (fa != fb) return static_cast<unsigned char>(fa) < static_cast<unsigned char>(fb);
  }
  // A shorter name sorts before a longer one that starts with it. Names differing only in case
  // fall back to their exact bytes, so "A" comes before "a" and the order never depends on what
  // readdir returned first.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The items of a folder in listing order: sorted ignoring case, without the
// hidden ones (names starting with '.'). The last listing is kept while the
// folder stays unchanged, so that reading a folder index by index does not
// read it again each time.
struct Listing {
  std::string folder;
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};
  std::vector<std::string> names;  // native (UTF-8)
};

OSErr FolderListing(const std::filesystem::path& folder, const std::vector<std::string>** names) {
  static Listing cache;
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDirNFErr;
  // Device and inode catch another folder put at the same path; the modification time catches
  // entries added, removed or renamed.
  if (cache.folder == folder.string() && cache.dev == st.st_dev && cache.ino == st.st_ino &&
      cache.mtime.tv_sec == st.st_mtim.tv_sec && cache.mtime.tv_nsec == st.st_mtim.tv_nsec) {
    *names = &cache.names;
    return kNoErr;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) return errno == EACCES ? kPermErr : kDirNFErr;
  std::vector<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    std::string mac;
    if (name.empty() || name[0] == '.' || !MacRomanName(name, &mac)) continue;
    found.push_back(std::move(name));
  }
  closedir(dir);
  std::sort(found.begin(), found.end(), LessIgnoringCase);
  cache.folder = folder.string();
  // These values come from the stat made before the read, so a change during the read leaves a
  // newer time on disk and the next call reads again.
  cache.dev = st.st_dev;
  cache.ino = st.st_ino;
  cache.mtime = st.st_mtim;
  cache.names = std::move(found);
  *names = &cache.names;
  return kNoErr;
}

std::int32_t ParentIdOf(const std::filesystem::path& item) {
  std::filesystem::path p(CanonicalFolderPath(item));
  // The root is its own parent in the file system, so it gets the fixed id instead of a table
  // lookup.
  if (p == "/") return kRootParentDirID;
  return TheFolderIdTable().IdForPath(p.parent_path());
}

// Fills the answer for the item at `path`.
OSErr FillInfo(const std::filesystem::path& path, CInfoPBRec* pb) {
  struct stat st {};
  // ENOTDIR means that a part of the path leading to the item is not a folder, which is a
  // different answer from a missing item.
  if (stat(path.c_str(), &st) != 0) return errno == ENOTDIR ? kDirNFErr : kFnfErr;
  pb->ioFlAttrib = 0;
  pb->ioFlFndrInfo = FInfo{};
  pb->ioFlLgLen = 0;
  pb->ioFlRLgLen = 0;
  pb->ioDrNmFls = 0;
  pb->ioFlCrDat = MacDate(st.st_ctim);
  pb->ioFlMdDat = MacDate(st.st_mtim);
  pb->ioFlParID = ParentIdOf(path);
  std::string leaf = std::filesystem::path(CanonicalFolderPath(path)).filename().string();
  if (S_ISDIR(st.st_mode)) {
    pb->ioFlAttrib |= kDirectoryAttrib;
    pb->ioDirID = TheFolderIdTable().IdForPath(path);
    const std::vector<std::string>* names = nullptr;
    // The count uses the same listing as indexed queries, so it leaves out hidden items too. A
    // folder that cannot be read still gets its other fields, with a count of 0; larger counts
    // stop at 32767.
    if (FolderListing(path, &names) == kNoErr)
      pb->ioDrNmFls = static_cast<std::int16_t>(
          std::min<std::size_t>(names->size(), std::numeric_limits<std::int16_t>::max()));
  } else {
    if (access(path.c_str(), W_OK) != 0) pb->ioFlAttrib |= kFileLockedAttrib;
    // The mask keeps the low 31 bits of the inode, so a file's number is never negative.
    pb->ioDirID = static_cast<std::int32_t>(st.st_ino & 0x7FFFFFFF);
    pb->ioFlLgLen = static_cast<std::int32_t>(
        std::min<std::int64_t>(st.st_size, std::numeric_limits<std::int32_t>::max()));
    pb->ioFlFndrInfo.fdType = FileTypeForName(leaf);
    pb->ioFlFndrInfo.fdCreator = kUnknownCreator;
    if (pb->ioFlFndrInfo.fdType == FourCC("QBDt")) pb->ioFlFndrInfo.fdFlags = kIsStationery;
  }
  return kNoErr;
}

OSErr GetCatInfo(CInfoPBRec* pb) {
  if (pb->ioFDirIndex > 0) {
    std::filesystem::path folder;
    if (OSErr err = FolderPathForId(pb->ioDirID, &folder); err != kNoErr) return err;
    const std::vector<std::string>* names = nullptr;
    if (OSErr err = FolderListing(folder, &names); err != kNoErr) return err;
    std::size_t i = static_cast<std::size_t>(pb->ioFDirIndex) - 1;
    if (i >= names->size()) return kFnfErr;
    std::string leaf = (*names)[i];  // copied: filling may list another folder
    std::string mac;
    MacRomanName(leaf, &mac);
    if (OSErr err = FillInfo(folder / leaf, pb); err != kNoErr) return err;
    if (pb->ioNamePtr) pb->ioNamePtr->Assign(mac);
    return kNoErr;
  }
  // A negative index ignores any name passed in: the specification's name stays empty, the path is
  // that of the folder ioDirID, and the name field serves for output only.
  bool byName = pb->ioFDirIndex == 0 && pb->ioNamePtr && !pb->ioNamePtr->Empty();
  FSSpec spec;
  spec.vRefNum = pb->ioVRefNum;
  spec.parID = pb->ioDirID;
  if (byName) spec.name = *pb->ioNamePtr;
  std::filesystem::path path;
  if (OSErr err = FSpGetFullPath(spec, &path); err != kNoErr) return err;
  if (OSErr err = FillInfo(path, pb); err != kNoErr) return err;
  if (!byName && pb->ioNamePtr) {
    std::string mac;
    std::string leaf = std::filesystem::path(CanonicalFolderPath(path)).filename().string();
    pb->ioNamePtr->Assign(MacRomanName(leaf, &mac) ? mac : std::string());
  }
  return kNoErr;
}

}  // namespace

OSErr PBGetCatInfoSync(CInfoPBRec* pb) {
  if (!pb) return kParamErr;
  pb->ioResult = GetCatInfo(pb);
  return pb->ioResult;
}

OSErr ReadFolderEntries(std::int16_t vRefNum, std::int32_t dirID, bool takeFiles, bool takeFolders,
                        std::size_t capacity, std::int16_t* index,
                        std::vector<CatalogEntry>* entries) {
  if (!index || !entries || *index < 1) return kParamErr;
  entries->clear();
  CInfoPBRec folder;
  folder.ioVRefNum = vRefNum;
  folder.ioDirID = dirID;
  // A negative index asks about the folder itself. This separates a bad folder from an empty
  // listing, and the id it returns is used for every item below.
  folder.ioFDirIndex = -1;
  if (OSErr err = PBGetCatInfoSync(&folder); err != kNoErr) return err;
  if (!(folder.ioFlAttrib & kDirectoryAttrib)) return kDirNFErr;
  OSErr result = kNoErr;
  while (entries->size() < capacity) {
    Str255 name;
    CInfoPBRec pb;
    pb.ioNamePtr = &name;
    pb.ioVRefNum = vRefNum;
    pb.ioDirID = folder.ioDirID;
    pb.ioFDirIndex = *index;
    result = PBGetCatInfoSync(&pb);
    if (result != kNoErr) break;
    // The index cannot move past 32767, so the listing ends here instead of overflowing; the item
    // at that index is not delivered.
    if (*index == std::numeric_limits<std::int16_t>::max()) {
      result = kFnfErr;
      break;
    }
    // Moved on before the filter, so skipped items count and the next batch resumes behind them.
    // Taking only folders from a file followed by a folder, with index 1 and capacity 1, the index
    // ends at 3 with one entry.
    ++*index;
    bool isFolder = (pb.ioFlAttrib & kDirectoryAttrib) != 0;
    if (isFolder ? !takeFolders : !takeFiles) continue;
    CatalogEntry entry;
    entry.spec.vRefNum = 0;
    entry.spec.parID = folder.ioDirID;
    entry.spec.name = name;
    entry.isFolder = isFolder;
    entry.fileType = pb.ioFlFndrInfo.fdType;
    entry.length = pb.ioFlLgLen;
    entry.modDate = pb.ioFlMdDat;
    entries->push_back(entry);
  }
  // Still 0 when the loop stopped because the batch was full, or when capacity is 0; otherwise it
  // is the code that ended the listing.
  return result;
}

}  // namespace tb

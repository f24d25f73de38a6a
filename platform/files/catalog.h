// Catalogue queries: the information of one item found by name, by its index
// in its folder, or of a folder itself; and folder listings in batches.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files/file_spec.h"

namespace tb {

// Attribute bits.
inline constexpr std::uint8_t kFileLockedAttrib = 0x01;
inline constexpr std::uint8_t kDirectoryAttrib = 0x10;

// Seconds between 1904-01-01 and 1970-01-01: dates are counted from 1904.
inline constexpr std::int64_t kMacEpochOffset = 2082844800;

struct CInfoPBRec {
  // In: the item's name (by name); out: the item's name (by index, or the
  // folder itself). May be null for an indexed query.
  Str255* ioNamePtr = nullptr;
  std::int16_t ioVRefNum = 0;
  // 0: the item named in the folder ioDirID; > 0: the n-th item of that
  // folder; < 0: the folder ioDirID itself.
  std::int16_t ioFDirIndex = 0;
  // In: the folder. Out: a folder's own id, or a file's number.
  std::int32_t ioDirID = 0;
  std::uint8_t ioFlAttrib = 0;    // kDirectoryAttrib for folders
  alignas(4) FInfo ioFlFndrInfo;  // files only
  std::int32_t ioFlLgLen = 0;     // data length (files)
  std::int32_t ioFlRLgLen = 0;    // resource data length: always 0
  std::uint32_t ioFlCrDat = 0;    // creation (status change) date
  std::uint32_t ioFlMdDat = 0;    // modification date
  std::int32_t ioFlParID = 0;     // the folder that holds the item
  std::int16_t ioDrNmFls = 0;     // items in a folder
  OSErr ioResult = 0;
};

// Runs the query; the answer is also left in ioResult. -43 when no item of
// that name or index exists (the end of a listing), -120 when the folder is
// missing or is not a folder, -37 for a bad name.
OSErr PBGetCatInfoSync(CInfoPBRec* pb);

// One item of a folder listing.
struct CatalogEntry {
  FSSpec spec;
  bool isFolder = false;
  OSType fileType = 0;
  std::int32_t length = 0;
  std::uint32_t modDate = 0;
};

// Lists up to `capacity` items of folder `dirID` from the 1-based *index on,
// taking files and/or folders; *index moves past every item looked at. The
// answer is 0 while the folder has more items, -43 when the listing reached
// its end, -50 for an index below 1, -120 when dirID is not a folder.
OSErr ReadFolderEntries(std::int16_t vRefNum, std::int32_t dirID, bool takeFiles, bool takeFolders,
                        std::size_t capacity, std::int16_t* index,
                        std::vector<CatalogEntry>* entries);

}  // namespace tb

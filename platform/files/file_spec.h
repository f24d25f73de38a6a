// File specifications: a volume, a folder id and a name, the way the program
// names files and the way drawings store them.
//
// There is one volume (0), the whole file tree. Folder ids come from the
// persistent folder-id table (folder_ids.h); folder id 0 is the current
// folder. Names are Mac Roman and are plain names: a name that holds '/' or
// is "." or ".." is refused (-37), so that no name reaches outside its folder.
// The one exception is the full-path form: volume 0, folder 0 and an absolute
// path as the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/failures/failures.h"
#include "platform/files/file_types.h"
#include "platform/text/pstring.h"

namespace tb {

#pragma pack(push, 1)

// The 262-byte file specification.
struct FSSpec {
  std::int16_t vRefNum = 0;
  std::int32_t parID = 0;
  Str255 name;
};
static_assert(sizeof(FSSpec) == 262);
static_assert(offsetof(FSSpec, parID) == 2 && offsetof(FSSpec, name) == 6);

// The 70-byte file specification record stored inside drawings.
struct FileSpecRecord {
  std::int16_t vRefNum = 0;
  std::int32_t parID = 0;
  Str63 name;
};
static_assert(sizeof(FileSpecRecord) == 70);
static_assert(offsetof(FileSpecRecord, parID) == 2 && offsetof(FileSpecRecord, name) == 6);

struct Point16 {
  std::int16_t v = 0;
  std::int16_t h = 0;
};

// Finder information of a file.
struct FInfo {
  OSType fdType = 0;
  OSType fdCreator = 0;
  std::uint16_t fdFlags = 0;
  Point16 fdLocation;
  std::int16_t fdFldr = 0;
};
static_assert(sizeof(FInfo) == 16);

#pragma pack(pop)

// Finder flag of a template ("stationery") document.
inline constexpr std::uint16_t kIsStationery = 0x0800;
inline constexpr OSType kUnknownCreator = FourCC("????");

// A 262-byte specification from a 70-byte record, and back (the name cut to
// 63 bytes).
FSSpec ToFSSpec(const FileSpecRecord& record);
FileSpecRecord ToFileSpecRecord(const FSSpec& spec);

// Makes a specification for `name` (Mac Roman) in folder `dirID`. An empty
// name names the folder itself; a full path (folder 0, name starting with '/')
// is split into its folder and leaf. 0 when the item exists, -43 when it does
// not (the reference is made all the same), -120 when the folder is
// unknown or missing, -37 for a bad name.
OSErr FSMakeFSSpec(std::int16_t vRefNum, std::int32_t dirID, std::string_view name, FSSpec* spec);

// A specification for a native (UTF-8) path, with the results of FSMakeFSSpec.
OSErr PathToFSSpec(const std::filesystem::path& path, FSSpec* spec);

// The volume and folder id of a native folder path; -120 when it is not a
// folder.
OSErr PathToFolderId(const std::filesystem::path& folder, std::int16_t* vRefNum,
                     std::int32_t* dirID);

// The native path a specification names, whether or not the item exists.
// -120 when its folder is unknown or missing, -37 for a bad name.
OSErr FSpGetFullPath(const FSSpec& spec, std::filesystem::path* path);

// The native path of a folder id; -120 when the id is unknown or the folder
// is gone.
OSErr FolderPathForId(std::int32_t dirID, std::filesystem::path* folder);

// True when `name` (Mac Roman) may name an item inside a folder.
bool IsValidItemName(std::string_view name);

}  // namespace tb

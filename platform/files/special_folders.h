// The folders the program finds by kind (temporary items, preferences),
// unique temporary files, and the free space of the volume.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files/file_spec.h"

namespace tb {

inline constexpr std::int16_t kOnSystemDisk = -32768;
inline constexpr OSType kTemporaryFolderType = FourCC("temp");
inline constexpr OSType kPreferencesFolderType = FourCC("pref");
inline constexpr bool kCreateFolder = true;
inline constexpr bool kDontCreateFolder = false;

// The temporary folder is private to the user (mode 0700) and lies under
// $TMPDIR (or /tmp); the preferences folder is the configuration folder.
// Created when missing and `createFolder` is set; -43 when missing otherwise,
// or for a kind this system does not have.
OSErr FindFolder(std::int16_t vRefNum, OSType folderType, bool createFolder,
                 std::int16_t* foundVRefNum, std::int32_t* foundDirID);

// Creates a new empty file with a unique name in the temporary folder: the
// prefix (Mac Roman) followed by six characters; the file is created
// exclusively, so no other file is ever opened in its place.
OSErr NewUniqueTempFile(std::string_view prefix, FSSpec* spec);

struct VolumeInfo {
  std::int16_t vRefNum = 0;
  Str27 name;
  std::int32_t allocBlockSize = 0;
  std::uint32_t freeBlocks = 0;  // of allocBlockSize bytes, at most 0xFFFFFFFF
  std::uint64_t freeBytes = 0;   // available to this user
};

// The volume's block size and free space where the folder `dirID` lies (the
// one volume spans several file systems, so the place matters).
OSErr GetVolumeInfo(std::int16_t vRefNum, std::int32_t dirID, VolumeInfo* info);

}  // namespace tb

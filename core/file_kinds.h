// Helpers around files: the 70-byte file-specification record, file kinds and
// their extensions for the native, import and export formats, names and
// extensions, catalogue listings, copying a file in chunks, the temporary
// picture file and the support file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/catalog.h"
#include "platform/files/file_spec.h"
#include "platform/framework/file.h"
#include "platform/text/pstring.h"

using FileSpecRecord = tb::FileSpecRecord;

// File kind codes of the program's own documents and the exchange formats.
inline constexpr tb::OSType kDrawingFileKind = tb::FourCC("QBDa");
inline constexpr tb::OSType kTemplateFileKind = tb::FourCC("QBDt");
inline constexpr tb::OSType kMaterialLibraryFileKind = tb::FourCC("VLML");
inline constexpr tb::OSType kDwgFileKind = tb::FourCC("DWG ");
inline constexpr tb::OSType kDxfFileKind = tb::FourCC("DXF ");

// ---- File-specification records -----------------------------------------

// Volume 0, folder 0, empty name.
void InitFileSpec(FileSpecRecord* record);
inline void ClearFileSpec(FileSpecRecord* record) { InitFileSpec(record); }
inline void InitNamedRecordEmpty(FileSpecRecord* record) { InitFileSpec(record); }
inline void InitNameRecord(FileSpecRecord* record) { InitFileSpec(record); }
// True when the record names no file.
bool IsFileSpecEmpty(const FileSpecRecord& record);
inline bool IsRecordFlagClear(const FileSpecRecord& record) { return IsFileSpecEmpty(record); }
// Volume, folder and the whole name.
void CopyFileSpec(FileSpecRecord* destination, const FileSpecRecord& source);
inline void CopyFileSpecRecord(FileSpecRecord* destination, const FileSpecRecord& source) {
  CopyFileSpec(destination, source);
}
// Volume, folder and the name cut to 63 characters.
void CopyNameRecord(FileSpecRecord* destination, const FileSpecRecord& source);
// Names equal without regard to letter case, and the same folder and volume.
bool CompareFileSpecNames(const FileSpecRecord& a, const FileSpecRecord& b);
tb::OSErr DeleteFileBySpec(const FileSpecRecord& record);
// The catalogue information of the named item (index 0); the block's name
// pointer is cleared afterwards.
tb::OSErr QueryFileCatalogInfo(const FileSpecRecord& record, tb::CInfoPBRec* pb);
// Holder of a file object (a document's file): replaces the held object by a
// new one of the same type, creator and fork usage naming the same file, and
// frees the old one. 0 when the holder is empty.
tb::OSErr NewFileForSpec(fw::TFile** holder);

// ---- Kinds and names -----------------------------------------------------

// 'VLML' ".OBM", 'QBDa' ".OBX", 'QBDt' ".OBT", 'DWG ' ".DWG", 'DXF ' ".DXF",
// others empty; true when the extension is not empty.
bool ExtensionForFileKind(tb::OSType kind, std::string* extension);
// The extension of an import or export kind ("" for kinds without one).
bool ExtensionForExportKind(std::int16_t kind, std::string* extension);
// The import kind of a file type, or -1; 'DXF ' is kind 3 when the native DXF
// reader is asked for, else 15.
std::int16_t ImportKindForType(tb::OSType type, bool nativeDxf);
std::int16_t ImportKindIndex(const fw::TFile& file, bool nativeDxf);
bool IsRasterFilterKind(std::int16_t kind);
// Removes the last '.' and what follows; a name without '.' is unchanged.
void StripExtension(std::string* name);
inline void StripExtensionAfterLastDot(std::string* name) { StripExtension(name); }
void StripExtension(tb::Str255* name);
// Replaces the extension, the whole cut to 63 characters.
void ReplaceExtension(std::string* name, std::string_view extension);
void ReplaceExtension(tb::Str255* name, std::string_view extension);
// Upper-cases the name, gives it the kind's extension, leaves the name and
// kind for the open dialog (OpenDialogSuggestion) and asks the application
// to choose a document for command 777. True with the chosen file in `out`
// when the user confirmed; `out` is empty otherwise.
bool ReplaceExtensionForKind(tb::OSType kind, tb::Str255* name, FileSpecRecord* out);

// What ReplaceExtensionForKind leaves for the program's open dialog: the
// suggested name and the kind to list.
struct OpenDialogSuggestion {
  std::string name;                         // Mac Roman
  tb::OSType kind = tb::FourCC("    ");     // four blanks: none
};
OpenDialogSuggestion& CurrentOpenDialogSuggestion();
// Clears the suggestion (once at start-up).
void ResetUtilityGlobals();

// Marks a file written by an export; does nothing on this system and answers
// 0, as both hooks do.
std::int16_t MarkFileHookStub(fw::TFile* file, std::int16_t one, std::int16_t resourceId,
                              std::int16_t flag);
std::int16_t ExportHookStub(fw::TFile* file, std::int16_t a, std::int16_t b);
// The resource id that marks a file of export kind `kind` (0 for other
// kinds) and its flag.
std::int16_t ExportMarkResourceId(std::int16_t kind);
void MarkExportedFileByKind(fw::TFile* file, std::int16_t kind);

// ---- Catalogue and copying -----------------------------------------------

// The folder id of the named item (or of the folder itself when the name is
// empty): a folder's own id, else its parent's; `isFolder` from the item's
// attributes.
tb::OSErr FolderIdOf(std::int16_t vRefNum, std::int32_t parentId, std::string_view name,
                     std::int32_t* folderId, bool* isFolder);
// The volume reference of a volume (there is one volume here); -50 without
// an out parameter.
tb::OSErr VolumeRefOf(std::string_view volumeName, std::int16_t vRefNum, std::int16_t* out);
// Lists files and/or folders of the named folder into `entries` (at most
// `capacity`), from the 1-based `*index` on; `*index` stops after the last
// item looked at. Answers the last query's result (-43 at the end of the
// folder), -50 for an index below 1, -120 when the named item is no folder.
tb::OSErr ReadCatalogEntries(std::int16_t vRefNum, std::int32_t folderId,
                             std::string_view folderName, bool takeFiles, bool takeFolders,
                             std::vector<FileSpecRecord>* entries, std::size_t capacity,
                             std::int16_t* count, std::int16_t* index);
// Copies `source` to `destination` (renamed to `newName` when given, else
// to the source's name) in chunks of 131,072 bytes; 0 or the first error.
tb::OSErr OpenFileInFolder(const FileSpecRecord& source, FileSpecRecord destination,
                           const std::string* newName);
// Makes a new, empty temporary picture file with a unique name in the
// temporary folder and names it in `out`; never touches an existing file.
tb::OSErr OpenTempPictureFile(FileSpecRecord* out);
// 100 when the source can be used in place, 200 when it was copied to a new
// temporary picture file named in `out`, -1 otherwise.
std::int16_t ConvertFileToTempPicture(const FileSpecRecord& source, FileSpecRecord* out);
// The support file named by 'STR#' 167 item 1 in the program's own folder.
tb::OSErr OpenNamedSupportFile(FileSpecRecord* out);

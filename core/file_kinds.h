// Helpers around files: the 70-byte file-specification record, file kinds and
// their extensions for the native, import and export formats, names and
// extensions, the temporary picture file and the support file. Folders are
// listed and files copied through std::filesystem where they are needed.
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
// True when the record names no file.
bool IsFileSpecEmpty(const FileSpecRecord& record);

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
// Marks a file written by an export; does nothing on this system and answers
// 0.
std::int16_t MarkFileHookStub(fw::TFile* file, std::int16_t one, std::int16_t resourceId,
                              std::int16_t flag);
// The resource id that marks a file of export kind `kind` (0 for other
// kinds) and its flag.
std::int16_t ExportMarkResourceId(std::int16_t kind);
void MarkExportedFileByKind(fw::TFile* file, std::int16_t kind);

// ---- Temporary and support files ------------------------------------------

// Makes a new, empty temporary picture file with a unique name in the
// temporary folder and names it in `out`; never touches an existing file.
tb::OSErr OpenTempPictureFile(FileSpecRecord* out);
// Copies the file of `source` to `destination`, named `newName` when one
// is given, else as the source; an existing file there is replaced. The data
// goes over in chunks of kCopyChunkBytes. 0, or the first error (-43 for a
// missing source); a source and destination naming one file copy nothing.
inline constexpr std::int32_t kCopyChunkBytes = 131072;
tb::OSErr OpenFileInFolder(const FileSpecRecord& source, FileSpecRecord destination,
                           const tb::Str255* newName);
// The file translation before a picture or drawing is read: 100 when the
// source can be opened for reading and writing (it is read where it is, the
// out record untouched); otherwise the source is copied to a new temporary
// picture file named in `out` and the answer is 200 (the caller reads the
// copy and deletes it); -1 when neither works.
inline constexpr std::int16_t kFileUsableInPlace = 100;
inline constexpr std::int16_t kFileTranslatedToCopy = 200;
std::int16_t ConvertFileToTempPicture(const FileSpecRecord& source, FileSpecRecord* out);
// The support file named by 'STR#' 167 item 1 in the program's own folder.
tb::OSErr OpenNamedSupportFile(FileSpecRecord* out);

/*
 * Translates file types and numeric import and export kinds into extensions, types and mark
 * resources by lookup in constant tables, edits file names, and makes working copies of files.
 * ConvertFileToTempPicture ties the copying together: it probes the source, and when that cannot
 * be opened for writing it has OpenTempPictureFile reserve a name and OpenFileInFolder fill it.
 * The file functions report the platform's error codes, while the conversion folds every failure
 * into -1.
 */
#include "core/file_kinds.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/memory_blocks.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/special_folders.h"
#include "platform/framework/application.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman.h"
#include "platform/text/mac_roman_case.h"

namespace {

constexpr std::size_t kNameLimit = 63;
constexpr std::int16_t kSupportFileStrings = 167;

// An extension does not identify a kind: 3 and 15 share .DXF, 7 and 16 share .EPS. An empty
// extension, as for kind 21, makes ExtensionForExportKind answer false although the row exists.
struct ExportKind {
  std::int16_t kind;
  std::string_view extension;
  tb::OSType importType;
};

// Import and export kinds: their extension and the file type mapped to them.
constexpr std::array<ExportKind, 23> kExportKinds = {{
    {1, ".OBX", tb::FourCC("QBDa")},  {2, ".PTF", tb::FourCC("TEXT")},
    {3, ".DXF", tb::FourCC("DXF ")},  {4, ".PICT", tb::FourCC("PICT")},
    {5, ".3DMF", tb::FourCC("3DMF")}, {6, ".CGM", tb::FourCC("CGM ")},
    {7, ".EPS", tb::FourCC("EPSF")},  {8, ".GIF", tb::FourCC("GIF ")},
    {9, ".HGL", tb::FourCC("HPGL")},  {10, ".IGS", tb::FourCC("IGES")},
    {11, ".JPG", tb::FourCC("JPEG")}, {12, ".PNG", tb::FourCC("PNG ")},
    {13, ".TIF", tb::FourCC("TIFF")}, {14, ".DWG", tb::FourCC("DWG ")},
    {15, ".DXF", tb::FourCC("DXF ")}, {16, ".EPS", tb::FourCC("AI  ")},
    {17, ".BMP", tb::FourCC("BMP ")}, {18, ".WMF", tb::FourCC("WMF ")},
    {19, ".DWF", tb::FourCC("DWF ")}, {21, "", tb::FourCC("EMF ")},
    {27, ".PSD", tb::FourCC("8BPS")}, {28, ".QIF", tb::FourCC("qtif")},
    {29, ".OBT", tb::FourCC("QBDt")},
}};

// Kinds may share a mark, as 3 and 15 do. No row may use resource 0, which ExportMarkResourceId
// answers for a kind without a mark.
struct ExportMark {
  std::int16_t kind;
  std::int16_t resourceId;
};

constexpr std::array<ExportMark, 25> kExportMarks = {{
    {2, 501},  {3, 511},  {15, 511}, {4, 510},  {5, 512},  {6, 506},  {7, 513},
    {16, 513}, {8, 516},  {9, 514},  {10, 507}, {11, 515}, {12, 518}, {13, 517},
    {14, 508}, {17, 519}, {18, 521}, {19, 520}, {22, 500}, {23, 502}, {24, 503},
    {25, 504}, {26, 505}, {27, 522}, {28, 523},
}};

FileSpecRecord RecordOf(const tb::FSSpec& spec) { return tb::ToFileSpecRecord(spec); }

}  // namespace

// ---- File-specification records -----------------------------------------

void InitFileSpec(FileSpecRecord* record) { *record = FileSpecRecord{}; }

// Only the name decides; a record with a folder but no name still counts as empty.
bool IsFileSpecEmpty(const FileSpecRecord& record) { return record.name.Empty(); }

// ---- Kinds and names -----------------------------------------------------

bool ExtensionForFileKind(tb::OSType kind, std::string* extension) {
  // Cleared first, so that an unknown kind answers false with an empty string and not with the
  // caller's old text.
  extension->clear();
  if (kind == kMaterialLibraryFileKind) *extension = ".OBM";
  if (kind == kDrawingFileKind) *extension = ".OBX";
  if (kind == kTemplateFileKind) *extension = ".OBT";
  if (kind == kDwgFileKind) *extension = ".DWG";
  if (kind == kDxfFileKind) *extension = ".DXF";
  return !extension->empty();
}

bool ExtensionForExportKind(std::int16_t kind, std::string* extension) {
  extension->clear();
  for (const ExportKind& k : kExportKinds) {
    if (k.kind == kind) *extension = k.extension;
  }
  return !extension->empty();
}

std::int16_t ImportKindForType(tb::OSType type, bool nativeDxf) {
  // The flag has to choose here: kinds 3 and 15 have the same type in the table, and the scan
  // below stops at the first match, so it never answers 15.
  if (type == kDxfFileKind) return nativeDxf ? 3 : 15;
  for (const ExportKind& k : kExportKinds) {
    if (k.importType == type) return k.kind;
  }
  return -1;
}

std::int16_t ImportKindIndex(const fw::TFile& file, bool nativeDxf) {
  return ImportKindForType(file.GetFileType(), nativeDxf);
}

// Kind 20 counts as raster although kExportKinds has no row for it, so it has no extension or type
// there.
bool IsRasterFilterKind(std::int16_t kind) {
  switch (kind) {
    case 8:
    case 11:
    case 12:
    case 13:
    case 17:
    case 20:
    case 27:
    case 28:
      return true;
    default:
      return false;
  }
}

// Cuts at the last dot only: "a.b.dxf" becomes "a.b", and a name without a dot stays as it is. Any
// last dot counts, so "Plan 1.5" becomes "Plan 1".
void StripExtension(std::string* name) {
  const std::size_t dot = name->rfind('.');
  if (dot != std::string::npos) name->erase(dot);
}

void StripExtension(tb::Str255* name) {
  std::string text = name->Str();
  StripExtension(&text);
  name->Assign(text);
}

// The extension must bring its own dot, since none is added. The limit of 63 holds for the whole
// name, extension included.
void ReplaceExtension(std::string* name, std::string_view extension) {
  StripExtension(name);
  name->append(extension);
  if (name->size() > kNameLimit) name->resize(kNameLimit);
}

void ReplaceExtension(tb::Str255* name, std::string_view extension) {
  std::string text = name->Str();
  ReplaceExtension(&text, extension);
  name->Assign(text);
}

std::int16_t MarkFileHookStub(fw::TFile*, std::int16_t, std::int16_t, std::int16_t) { return 0; }

std::int16_t ExportMarkResourceId(std::int16_t kind) {
  for (const ExportMark& m : kExportMarks) {
    if (m.kind == kind) return m.resourceId;
  }
  return 0;
}

// Kinds without a mark, such as 1, 21 and 29, return before the hook is called.
void MarkExportedFileByKind(fw::TFile* file, std::int16_t kind) {
  const std::int16_t id = ExportMarkResourceId(kind);
  if (id == 0) return;
  MarkFileHookStub(file, 1, id, kind == 4 ? 0 : 1);
}

// ---- Temporary and support files ------------------------------------------

tb::OSErr OpenTempPictureFile(FileSpecRecord* out) {
  InitFileSpec(out);
  // A name that exists already is never reused: the new file is created
  // exclusively, and a clash takes the next name.
  tb::OSErr err = tb::kDupFNErr;
  // Starting from kDupFNErr lets the first attempt run. Any other error ends the loop at once, and
  // 16 clashes in a row hand kDupFNErr to the caller; in both cases the record stays empty.
  for (int attempt = 0; attempt < 16 && err == tb::kDupFNErr; ++attempt) {
    tb::FSSpec spec;
    err = tb::NewUniqueTempFile("OBX", &spec);
    if (err == tb::kNoErr) *out = RecordOf(spec);
  }
  return err;
}

// The copy is made as the program's own file; the type does not matter on
// this system, where kinds come from names.
constexpr tb::OSType kCopyCreator = tb::FourCC("Qubr");

// Copies the data fork of the source into the destination's folder, under newName or else the
// source's own name, replacing a file already there. The destination record is a by-value copy, so
// the caller does not see the name set here.
tb::OSErr OpenFileInFolder(const FileSpecRecord& source, FileSpecRecord destination,
                           const tb::Str255* newName) {
  std::vector<std::uint8_t> buffer(kCopyChunkBytes);
  const std::string_view name = newName ? newName->View() : source.name.View();
  destination.name.Assign(name.substr(0, 63));
  // One file named twice (the names compared as the file system does,
  // without regard to case): nothing to copy.
  if (source.vRefNum == destination.vRefNum && source.parID == destination.parID &&
      tb::EqualString(source.name.View(), destination.name.View(), false, true))
    return tb::kNoErr;
  const tb::FSSpec from = tb::ToFSSpec(source), to = tb::ToFSSpec(destination);
  std::int16_t in = 0, out = 0;
  // The source is opened before the old destination is deleted, so a source that cannot be read
  // costs nothing.
  tb::OSErr err = tb::FSpOpenDF(from, tb::fsRdPerm, &in);
  if (err != tb::kNoErr) return err;
  err = tb::FSpDelete(to);
  // Nothing to delete is no failure. From here each step runs only while err is kNoErr, so the
  // first error is the one answered.
  if (err == tb::kFnfErr) err = tb::kNoErr;
  if (err == tb::kNoErr) err = tb::FSpCreate(to, kCopyCreator, kMaterialLibraryFileKind, 0);
  if (err == tb::kNoErr) err = tb::FSpOpenDF(to, tb::fsRdWrPerm, &out);
  std::int32_t length = 0;
  if (err == tb::kNoErr) err = tb::GetEOF(in, &length);
  // Each request is capped at what remains, so no read goes past the end: a file of two and a half
  // chunks takes three reads, the last of half a chunk. An empty source skips the loop and leaves
  // an empty destination.
  for (std::int32_t done = 0; err == tb::kNoErr && done < length;) {
    std::int32_t count = std::min(kCopyChunkBytes, length - done);
    err = tb::FSRead(in, &count, buffer.data());
    if (err == tb::kNoErr) err = tb::FSWrite(out, &count, buffer.data());
    done += count;
  }
  tb::FSClose(in);
  // 0 means the destination was never opened; the source is open on every path that gets here.
  if (out != 0) tb::FSClose(out);
  return err;
}

std::int16_t ConvertFileToTempPicture(const FileSpecRecord& source, FileSpecRecord* out) {
  try {
    std::int16_t ref = 0;
    // Opening for reading and writing is only a probe, and the file is closed again at once. When
    // it succeeds, out is not touched and the caller goes on with the source.
    if (tb::FSpOpenDF(tb::ToFSSpec(source), tb::fsRdWrPerm, &ref) == tb::kNoErr)
      return tb::FSClose(ref) == tb::kNoErr ? kFileUsableInPlace : std::int16_t{-1};
    // A locked or read-only file is read from a copy of its own.
    FileSpecRecord copy;
    InitFileSpec(out);
    if (OpenTempPictureFile(&copy) != tb::kNoErr) return -1;
    // Passed explicitly, because without it the copy would take the source's name instead of the
    // one just reserved.
    const tb::Str255 name(copy.name.View());
    if (OpenFileInFolder(source, copy, &name) != tb::kNoErr) {
      // A copy that failed midway may have left a partial file, so it is removed; out is filled
      // only after a complete copy.
      tb::FSpDelete(tb::ToFSSpec(copy));
      return -1;
    }
    *out = copy;
    return kFileTranslatedToCopy;
  } catch (const std::exception&) {
    // Allocating the copy buffer can throw, and that is answered like any other failure.
    return -1;
  }
}

// Builds the record for the file named by the first string of list 167 in the program's own
// folder; nothing is opened.
tb::OSErr OpenNamedSupportFile(FileSpecRecord* out) {
  InitFileSpec(out);
  tb::Str255 name;
  tb::GetIndString(name, kSupportFileStrings, 1);
  std::error_code ec;
  // On Linux this link names the running executable, so the result does not depend on the current
  // directory.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || name.Empty()) return tb::kFnfErr;
  std::int16_t vRefNum = 0;
  std::int32_t dirID = 0;
  tb::OSErr err = tb::PathToFolderId(program.parent_path(), &vRefNum, &dirID);
  if (err != tb::kNoErr) return err;
  tb::FSSpec spec;
  err = tb::FSMakeFSSpec(vRefNum, dirID, name.View(), &spec);
  // A missing file still fills the record, so the caller knows where it belongs, but kFnfErr is
  // answered all the same.
  if (err == tb::kNoErr || err == tb::kFnfErr) *out = RecordOf(spec);
  return err;
}

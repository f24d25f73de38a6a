/*
 * Maps a menu command number to the settings of its open dialog and supplies the filters and hooks
 * those settings point to. A filter answers true to hide an item and lets folders through, so the
 * user can still navigate. Hooks receive dialog events, keep the preview picture or the OK button
 * in step with the selection, and hand the code back unchanged. The searched library name, the
 * import choice and the preview state live here for the whole program run, so the name and the
 * choice must be set before a dialog that reads them opens.
 */
#include "shell/open_dialog.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "core/file_kinds.h"
#include "document/document_blocks.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/file_types.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "shell/app_menus.h"
#include "shell/dialog_item_preview.h"
#include "shell/shell_helpers.h"

namespace {

// While this is empty LibraryNameMatches refuses every file, so the library dialog shows folders
// only.
std::string gSearchedLibrary;
ImportFormatChoice gImportChoice;
DrawingPreviewState gPreview;

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Bytes from 128 up stay as they are, so accented letters must match exactly. The cast matters
    // because toupper is undefined for negative char values.
    if (static_cast<unsigned char>(c) < 128) c = char(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

bool IsFolder(const tb::CInfoPBRec* item) { return (item->ioFlAttrib & tb::kDirectoryAttrib) != 0; }

std::string ItemName(const tb::CInfoPBRec* item) {
  return item->ioNamePtr ? Upper(item->ioNamePtr->View()) : std::string();
}

// The extension of a kind with its point, upper case; empty when none.
std::string KindExtension(tb::OSType kind) {
  std::string extension;
  if (!ExtensionForFileKind(kind, &extension) || extension.empty()) return {};
  // The point keeps bare letters in a name from matching: for an extension DWG, "PLAN.DWG.BAK"
  // contains ".DWG" but "MYDWG" does not.
  if (extension[0] != '.') extension.insert(extension.begin(), '.');
  return Upper(extension);
}

// Shows folders, files of one of the kinds, and names that contain one of
// the kinds' extensions anywhere.
bool HideUnlessKind(const tb::CInfoPBRec* item, std::initializer_list<tb::OSType> kinds) {
  if (IsFolder(item)) return false;
  const tb::OSType type = item->ioFlFndrInfo.fdType;
  const std::string name = ItemName(item);
  for (tb::OSType kind : kinds) {
    if (type == kind) return false;
    const std::string extension = KindExtension(kind);
    if (!extension.empty() && name.find(extension) != std::string::npos) return false;
  }
  return true;
}

// Notification codes are small negative numbers held as unsigned, and the hooks compare their low
// 16 bits: CDN_SELCHANGE, -602, becomes 64934. The result can't be negative, so it never equals
// kCallbackInitDone.
constexpr std::uint16_t Code(w32::UINT notification) {
  return static_cast<std::uint16_t>(notification);
}

}  // namespace

void SetSearchedLibraryName(const std::string& name) { gSearchedLibrary = name; }

// Hands out the object itself: ImportFormatFileFilter reads it again for each item, so a change
// made through this reference affects the next item tested.
ImportFormatChoice& CurrentImportFormatChoice() { return gImportChoice; }

tb::OSType ImportFormatType(std::int16_t format, const std::vector<tb::OSType>& types,
                            bool nativeDxf) {
  // The first match in the caller's order wins when several types map to one format.
  for (tb::OSType type : types) {
    if (ImportKindForType(type, nativeDxf) == format) return type;
  }
  return 0;
}
const std::string& SearchedLibraryName() { return gSearchedLibrary; }

// An unknown command gets the default parameters. The data pointers refer to objects that outlive
// any dialog, so the caller has nothing to free.
OpenDialogParameters OpenDialogParametersFor(std::int16_t command) {
  OpenDialogParameters p;
  switch (command) {
    case 20:
    case kOpenDialogCommand:  // the File menu's Open...: the same dialog as the framework's Open
    case 800:
      p.templateId = kOpenPreviewDialogTemplate;
      // The File menu's Open also opens DWG and DXF files (as new drawings),
      // so its filter shows them as its type list does; 800 opens drawings
      // and templates only.
      p.filter = command == 800 ? DrawingFileFilter : OpenableFileFilter;
      p.hook = DrawingPreviewHook;
      p.hookData = &gPreview;
      p.promptItem = command == 800 ? 6 : 1;
      break;
    case 15200:
    case 15201:
      p.templateId = kOpenPreviewDialogTemplate;
      p.filter = DrawingOrExchangeFileFilter;
      p.hook = DrawingPreviewHook;
      p.hookData = &gPreview;
      p.promptItem = 3;
      break;
    case 209:
    case 779:
      // Both filter by the chosen import format; 779 takes the front
      // drawing's choice, which the export settings keep in this one place.
      p.filter = ImportFormatFileFilter;
      p.filterData = &gImportChoice;
      p.hookData = &gImportChoice;
      p.promptItem = command == 209 ? 2 : 5;
      break;
    case 776:
      p.filter = MaterialLibraryFileFilter;
      break;
    case 777:
      p.filter = SearchedLibraryFileFilter;
      p.hook = LibrarySearchHook;
      p.promptItem = 7;
      break;
    case 778:
      // Hides every file, which leaves a dialog for picking folders.
      p.filter = NoFileFilter;
      p.promptItem = 4;
      break;
    default:
      break;
  }
  return p;
}

// ---- Filters -------------------------------------------------------------------------

bool DrawingFileFilter(const tb::CInfoPBRec* item, void*) {
  return HideUnlessKind(item, {kDrawingFileKind, kTemplateFileKind});
}

bool OpenableFileFilter(const tb::CInfoPBRec* item, void*) {
  return HideUnlessKind(item, {kDrawingFileKind, kTemplateFileKind, kDwgFileKind, kDxfFileKind});
}

bool DrawingOrExchangeFileFilter(const tb::CInfoPBRec* item, void*) {
  return HideUnlessKind(item, {kDrawingFileKind, kDxfFileKind, kDwgFileKind});
}

bool MaterialLibraryFileFilter(const tb::CInfoPBRec* item, void*) {
  return HideUnlessKind(item, {kMaterialLibraryFileKind});
}

bool NoFileFilter(const tb::CInfoPBRec* item, void*) { return !IsFolder(item); }

// The tests run from broad to narrow: folders and showAll first, then file types, which need no
// matching name, then extensions. Null data means the shared choice.
bool ImportFormatFileFilter(const tb::CInfoPBRec* item, void* data) {
  if (IsFolder(item)) return false;
  const ImportFormatChoice& choice =
      data ? *static_cast<const ImportFormatChoice*>(data) : gImportChoice;
  if (choice.showAll) return false;
  const tb::OSType type = item->ioFlFndrInfo.fdType;
  if (choice.format == 4 && type == tb::FourCC("PICT")) return false;
  if (choice.format == 5 && type == tb::FourCC("3DMF")) return false;
  const std::string name = ItemName(item);
  // Long forms of extensions that the kinds name by a short one.
  if (name.find(".IGES") != std::string::npos) return choice.format != 10;
  if (name.find(".HPGL") != std::string::npos) return choice.format != 9;
  if (name.find(".AI") != std::string::npos && choice.format == 16) return false;
  std::string extension;
  // A format without a known extension shows no further files.
  if (!ExtensionForExportKind(choice.format, &extension) || extension.empty()) return true;
  if (extension[0] != '.') extension.insert(extension.begin(), '.');
  return name.find(Upper(extension)) == std::string::npos;
}

bool LibraryNameMatches(std::string_view fileName, std::string_view library) {
  // Only the file name is cut, so a library name longer than 63 bytes can't match.
  if (fileName.size() > 63) fileName = fileName.substr(0, 63);
  return !library.empty() && Upper(fileName) == Upper(library);
}

bool SearchedLibraryFileFilter(const tb::CInfoPBRec* item, void*) {
  if (IsFolder(item)) return false;
  // Both the kind and the name must fit; a drawing with another name stays hidden.
  if (HideUnlessKind(item, {kDrawingFileKind})) return true;
  return !LibraryNameMatches(item->ioNamePtr ? item->ioNamePtr->View() : std::string_view(),
                             gSearchedLibrary);
}

// ---- Hooks ---------------------------------------------------------------------------

void DrawingPreviewState::Forget() {
  hasLast = false;
  last = tb::FSSpec();
  // The preview frame lets go of the picture before it goes.
  tb::SetFileDialogExtraPicture(kPreviewFrameItem, tb::kNoHandle);
  tb::RedrawFileDialogExtras();
  tb::DisposeHandle(picture);
  picture = tb::kNoHandle;
}

DrawingPreviewState& CurrentDrawingPreview() { return gPreview; }

void ShowDrawingPreview(DrawingPreviewState& state, const std::filesystem::path& path) {
  std::error_code ec;
  const tb::OSType kind = tb::FileTypeForName(path.filename().string());
  // The kind is tested first, so the disk is asked only about names that can have a preview. The
  // error code form keeps a failed query from throwing.
  const bool drawing = (kind == kDrawingFileKind || kind == kTemplateFileKind) &&
                       std::filesystem::is_regular_file(path, ec);
  if (!drawing) {
    state.Forget();
    return;
  }
  tb::FSSpec spec;
  if (tb::PathToFSSpec(path, &spec) != tb::kNoErr) {
    state.Forget();
    return;
  }
  // Repeated events for the same file end here, which spares another read and redraw.
  if (state.hasLast && spec.vRefNum == state.last.vRefNum && spec.parID == state.last.parID &&
      spec.name == state.last.name) {
    return;
  }
  // Must come before the new state is set, since it clears hasLast and last and disposes of the
  // old picture.
  state.Forget();
  state.hasLast = true;
  state.last = spec;
  // A file that cannot be read shows no picture.
  state.picture = LoadBlockByTypeAndId(path, kBlockPICT, 0);
  // Counts attempts, including those that yield no picture. As last is already set, a failed file
  // isn't tried again until the preview is forgotten.
  ++state.readCount;
  if (state.dialog)
    DrawPictureInDialogItem(state.dialog, state.picture, nullptr, kPreviewFrameItem);
}

std::int32_t DrawingPreviewHook(std::int32_t code, void* window, void* data) {
  auto& state = data ? *static_cast<DrawingPreviewState*>(data) : gPreview;
  const auto dialog = static_cast<w32::HWND>(window);
  if (code == kCallbackInitDone) {
    // Drops what an earlier run left behind, then records the new window, which ShowDrawingPreview
    // needs for drawing.
    state.Forget();
    state.dialog = dialog;
    WidenOpenDialogControls(dialog);
    return code;
  }
  if (code == Code(w32::CDN_SELCHANGE) || code == Code(w32::CDN_FOLDERCHANGE)) {
    if (code == Code(w32::CDN_FOLDERCHANGE)) state.Forget();
    ShowDrawingPreview(state, GetDialogChosenPath(dialog));
  } else if (code == Code(w32::CDN_FILEOK)) {
    state.Forget();
  }
  return code;
}

std::int32_t LibrarySearchHook(std::int32_t code, void* window, void*) {
  const auto dialog = static_cast<w32::HWND>(window);
  if (code == kCallbackInitDone) {
    // Nothing is selected yet, so OK starts disabled and waits for a matching file.
    EnableDialogItem(dialog, w32::IDOK, false);
  } else if (code == Code(w32::CDN_SELCHANGE)) {
    const std::filesystem::path chosen = GetDialogChosenPath(dialog);
    std::error_code ec;
    const bool file = std::filesystem::is_regular_file(chosen, ec);
    // A folder that bears the library's name doesn't enable OK, because the choice must be a
    // regular file.
    EnableDialogItem(dialog, w32::IDOK,
                     file && LibraryNameMatches(chosen.filename().string(), gSearchedLibrary));
  }
  return code;
}

tb::OSType OfferedTypeForTextFile(const std::string& name, const tb::OSType* types,
                                  std::int16_t count) {
  const tb::OSType byName = tb::FileTypeForName(name);
  for (std::int16_t i = 0; i < count; ++i) {
    // The test for 0 keeps a zero entry in the list from matching a name of unknown type. A type
    // that isn't offered, or an empty list, ends in 'TEXT'.
    if (types[i] == byName && byName != 0) return byName;
  }
  return tb::FourCC("TEXT");
}

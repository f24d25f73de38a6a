// What the open dialog of each command offers besides its kinds: the dialog
// template, the file filter, the hook with its data and the prompt; the
// filters themselves and the hooks of the drawing dialog (its preview) and
// of the library search.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/catalog.h"
#include "platform/files/file_spec.h"
#include "platform/memory/memory.h"
#include "shell/file_dialogs.h"

// Answers true to hide the item (folders and files alike).
using OpenFileFilter = bool (*)(const tb::CInfoPBRec* item, void* data);

// The import format the dialog has chosen, and its show-all option.
struct ImportFormatChoice {
  std::int16_t format = 0;
  bool showAll = false;
};

// The choice the import dialogs (209 and 779) filter by: set from the front
// drawing's import format when one opens, and to the format of the file
// chosen.
ImportFormatChoice& CurrentImportFormatChoice();
// The first of the offered types whose import format is `format`; 0 when
// none is offered.
tb::OSType ImportFormatType(std::int16_t format, const std::vector<tb::OSType>& types,
                            bool nativeDxf);

struct OpenDialogParameters {
  std::int16_t templateId = kImportDialogTemplate;
  OpenFileFilter filter = nullptr;  // null: the framework's (every item shows)
  void* filterData = nullptr;
  FileDialogCallback hook = nullptr;  // null: the pass-through hook
  void* hookData = nullptr;
  std::int16_t promptItem = 1;  // of 'STR#' 171
  // Runs the Windows open dialog; otherwise the platform's custom dialog.
  bool windowsDialog = true;
};

// The library the library search looks for (command 777).
void SetSearchedLibraryName(const std::string& name);
const std::string& SearchedLibraryName();

OpenDialogParameters OpenDialogParametersFor(std::int16_t command);

// ---- Filters -----------------------------------------------------------------
// The filters serve the platform's own open dialog; the Windows open dialog
// shows the kinds of the type list instead.
bool DrawingFileFilter(const tb::CInfoPBRec* item, void* data);
// Drawings, templates, DWG and DXF files: what the File menu's Open opens.
bool OpenableFileFilter(const tb::CInfoPBRec* item, void* data);
bool DrawingOrExchangeFileFilter(const tb::CInfoPBRec* item, void* data);
bool ImportFormatFileFilter(const tb::CInfoPBRec* item, void* data);  // data: ImportFormatChoice
bool MaterialLibraryFileFilter(const tb::CInfoPBRec* item, void* data);
bool SearchedLibraryFileFilter(const tb::CInfoPBRec* item, void* data);
bool NoFileFilter(const tb::CInfoPBRec* item, void* data);

// ---- Hooks -------------------------------------------------------------------

// The frame of the drawing dialog's template (6142) that shows the preview.
inline constexpr std::int16_t kPreviewFrameItem = 7;

// The preview of the drawing dialog: the drawing or template selected last
// and its preview picture ('PICT' 0), none for anything else; the picture
// is drawn into the preview frame.
struct DrawingPreviewState {
  w32::HWND dialog = nullptr;
  bool hasLast = false;
  tb::FSSpec last;
  tb::Handle picture;  // owned while the dialog is up
  std::int32_t readCount = 0;
  void Forget();
};
DrawingPreviewState& CurrentDrawingPreview();
// Selection changes as the common dialog reports them (the callback codes of
// the program's file dialogs).
std::int32_t DrawingPreviewHook(std::int32_t code, void* window, void* data);
// Shows the preview of the file at `path` (none: no picture).
void ShowDrawingPreview(DrawingPreviewState& state, const std::filesystem::path& path);

// The library search: OK is enabled only for a file named as the library.
std::int32_t LibrarySearchHook(std::int32_t code, void* window, void* data);
bool LibraryNameMatches(std::string_view fileName, std::string_view library);

// A file chosen as 'TEXT' takes the first offered kind whose extensions
// match its name; other types stay.
tb::OSType OfferedTypeForTextFile(const std::string& name, const tb::OSType* types,
                                  std::int16_t count);

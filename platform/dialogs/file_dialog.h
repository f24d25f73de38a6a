// Our open and save dialog, drawn by our window manager: the folder shown,
// the list of its folders and of the files of the chosen kind, the name
// field, the kind pop-up, OK and Cancel. Keys: the up and down arrows (and
// Page Up and Page Down) move in the list, typing goes to the name field,
// Return opens the selected folder or accepts the name, Escape cancels. A
// double click opens a folder or accepts a file; a name that cannot be used
// is refused with a message that says why, and stays in the field. The kind pop-up opens on a
// click and takes a click, the arrows, Return or Escape. Runs inside a
// ModalSuppressionScope.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/file_dialog_model.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/windows/window_record.h"

namespace tb {

// What the dialog tells its caller's notification procedure.
enum class FileDialogNote { kInitDone, kSelectionChange, kFolderChange, kTypeChange, kFileOk };

// A control of a caller's template shown below the dialog's own controls.
// Radio buttons act as one group: a click on an enabled one checks it and
// clears the others.
struct FileDialogExtra {
  enum class Kind { kGroupBox, kRadio, kFrame, kText };
  std::int16_t id = 0;
  Kind kind = Kind::kText;
  Rect box{};        // relative to the top left of the area below the dialog's controls
  std::string text;  // Mac Roman; '&' marks the mnemonic and is not shown
  bool checked = false;
  bool enabled = true;
};

struct FileDialogOptions {
  FileDialogModel::Mode mode = FileDialogModel::Mode::kOpen;
  std::string title;   // the caption (UTF-8); empty: "Open" or "Save As"
  std::string prompt;  // a line above the folder (UTF-8), may be empty
  std::vector<FileFilter> filters;
  int filterIndex = 0;  // 0-based
  std::filesystem::path folder;
  std::string fileName;
  std::string defaultExtension;  // added to a saved name that has none
  bool overwritePrompt = false;  // a save asks before naming an existing file
  // Called at each change; for kFileOk, false keeps the dialog open.
  std::function<bool(FileDialogNote, FileDialogModel&)> notify;
  // When set, a preview box right of the list, drawn by the caller (the
  // dialog's port is current; the box is in its local coordinates).
  std::function<void(const Rect& box, const FileDialogModel& model)> drawPreview;
  // Hides items of the listing (see FileDialogModel::SetHideFilter).
  FileDialogModel::HideFilter hide;
  // The caller's extra controls; the caller may change their state while the
  // dialog runs and then calls RedrawFileDialogExtras.
  std::vector<FileDialogExtra>* extras = nullptr;
  // Called after a click on an enabled extra control (a radio is checked
  // first).
  std::function<void(std::int16_t id)> extraClicked;
};

struct FileDialogResult {
  bool ok = false;
  std::filesystem::path path;
  int filterIndex = 0;  // 0-based
};

FileDialogResult RunFileDialog(const FileDialogOptions& options);
// The window of the file dialog that runs now (null when none).
DialogPtr CurrentFileDialog();

// Draws the extra controls of the running dialog again (after their state
// changed).
void RedrawFileDialogExtras();
// Makes the running dialog's OK button active or dimmed; a dimmed OK takes
// no click, no Return and no double click on a file.
void SetFileDialogOkEnabled(bool enabled);
bool FileDialogOkEnabled();
// The picture shown inside the extra frame `id` (none: the frame stays
// empty), scaled into it in proportion; the caller keeps the picture and
// clears it before disposing of it. Takes effect at the next redraw.
void SetFileDialogExtraPicture(std::int16_t id, PicHandle picture);

// Item numbers of the dialog, for hooks that read or change items.
enum : std::int16_t {
  kFileDialogOk = 1,
  kFileDialogCancel = 2,
  kFileDialogFolder = 3,
  kFileDialogList = 4,
  kFileDialogName = 5,
  kFileDialogKind = 6,
  kFileDialogPreview = 10,
};

// A check of the file a save dialog is about to accept, made before the
// dialog asks whether to replace an existing file: false refuses the file
// (the check has told the user why) and the dialog stays open for another
// name. A caller sets one for the time of its dialog; scopes nest, the inner
// one counting.
using SaveTargetCheck = std::function<bool(const std::filesystem::path& file)>;
class SaveTargetCheckScope {
 public:
  explicit SaveTargetCheckScope(SaveTargetCheck check);
  ~SaveTargetCheckScope();
  SaveTargetCheckScope(const SaveTargetCheckScope&) = delete;
  SaveTargetCheckScope& operator=(const SaveTargetCheckScope&) = delete;

 private:
  SaveTargetCheck outer_;
};

// A question with Yes and No (used for the replace question); true for Yes.
bool AskYesNo(const std::string& macRomanText);
// A message with an OK button (why a name cannot be used). The message is
// item 3 of the dialog.
void ShowNote(const std::string& macRomanText);

}  // namespace tb

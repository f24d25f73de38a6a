/*
 * Runs the program's open and save dialogs on the Windows common dialogs and turns the answer into
 * a file spec and a file type. The open and save entries both end in RunFileDialog, which builds
 * the filter list, shows the dialog, checks the choice and shows it again after a refusal, until a
 * file is accepted or the user cancels. While a dialog is up, the hooks reach the caller's
 * callback and the save-scope record through one shared current-run pointer, so that pointer must
 * be set before the dialog opens. The folder of an accepted file is kept in the preferences for
 * the next dialog.
 */
#include "shell/file_dialogs.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/alerts.h"
#include "core/preferences.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/dialogs.h"
#include "platform/framework/failure_handling.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "shell/program_main.h"

namespace {

// Counts the terminating zero, so a name put into the dialog is cut to 259 characters.
constexpr std::size_t kFileBufferSize = 260;
constexpr std::size_t kTitleLimit = 200;
constexpr std::size_t kChosenPathSize = 499;
constexpr int kTypeCombo = 1136;
constexpr int kNameEdit = 1152;
// The three scope buttons are numbered 100 to 102 without a gap; the save-scope hook turns them
// into scopes 1 to 3 by subtraction.
constexpr int kRadioFirst = 100;
// This text and the template's are compared with what the type list shows, which comes from the
// file kind table. They must match the table's descriptions exactly, or the hook treats the
// drawing's own kinds as exports.
constexpr const char* kNativeDescription = "Orbidraft files (*.OBX)";
constexpr const char* kTemplateDescription = "Orbidraft Template (*.OBT)";
constexpr const char* kAllFilesDescription = "All Files (*.*)";

// One run of a dialog; one runs at a time. The hooks find it here (the
// hook window's 32-bit user data only marks that the save-scope record is
// set up).
struct DialogRun {
  FileDialogCallback callback = nullptr;
  void* callbackData = nullptr;
  // False until the dialog has reported that its set-up is done; the general hook forwards nothing
  // to the callback before that.
  bool callbackActive = false;
  // Null unless the dialog has the scope buttons; SaveScopeDialogHook does nothing without it.
  SaveScopeRecord* scope = nullptr;
};

// Returned by reference so that RunFileDialog can put its own run in and later restore the one
// before it.
DialogRun*& CurrentRun() {
  static DialogRun* run = nullptr;
  return run;
}

// Answers 0 when no dialog runs or the caller gave no callback, so the hooks need not test for
// either.
std::int32_t Call(std::int32_t code, void* windowOrPointer, void* data) {
  DialogRun* run = CurrentRun();
  if (!run || !run->callback) return 0;
  return run->callback(code, windowOrPointer, data);
}

// The terminator is part of the entry: the dialog reads the list as zero-ended strings laid end to
// end.
void AddText(std::vector<char>* list, std::string_view text) {
  list->insert(list->end(), text.begin(), text.end());
  list->push_back('\0');
}

// Adds two strings, the description and then its patterns. Extensions A and B become "*.A;*.B",
// with a semicolon between patterns and none at the ends.
void AddFilterPair(std::vector<char>* list, const tb::FileKindEntry& entry) {
  AddText(list, entry.description);
  std::string patterns;
  tb::ForEachExtension(entry.extensions, [&](std::string_view e) {
    if (!patterns.empty()) patterns += ';';
    patterns += "*.";
    patterns += e;
  });
  AddText(list, patterns);
}

// `checked` is the 0-based place of the button, not its control number or its scope. The other two
// are unchecked explicitly.
void SetRadios(SaveScopeRecord* r, int checked, bool enable100, bool enable101, bool enable102) {
  for (int i = 0; i < 3; ++i) {
    w32::SendMessageA(r->radios[i], w32::BM_SETCHECK,
                      i == checked ? w32::BST_CHECKED : w32::BST_UNCHECKED, 0);
  }
  w32::EnableWindow(r->radios[0], enable100);
  w32::EnableWindow(r->radios[1], enable101);
  w32::EnableWindow(r->radios[2], enable102);
}

// Keeps the selection and its text while the dialog still exists: RunFileDialog reads the text
// after it has closed. The buffer is cleared first, so a failed read leaves an empty text, which
// counts as no kind.
void RememberCombo(SaveScopeRecord* r) {
  r->lastComboSelection =
      static_cast<std::int32_t>(w32::SendMessageA(r->typeCombo, w32::CB_GETCURSEL, 0, 0));
  std::memset(r->typeText, 0, sizeof r->typeText);
  w32::GetWindowTextA(r->typeCombo, r->typeText, static_cast<int>(sizeof r->typeText));
}

const w32::OFNOTIFYA* NotifyOf(w32::LPARAM lParam) {
  return reinterpret_cast<const w32::OFNOTIFYA*>(lParam);
}

// Messages of the dialogs.
constexpr std::int16_t kNameTooLongMessage = 185;
constexpr std::int16_t kKindNotOfferedMessage = 186;

// Tells the user why a chosen file cannot be used; `name` (UTF-8) takes the
// place of the message's "^1".
void TellRefusal(std::int16_t message, const std::string& name) {
  // The name is converted because alert texts are Mac Roman; without it, accented letters would
  // come out wrong.
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, message);
  SetAlertParams(tb::Str255(tb::Utf8ToMacRoman(name)), tb::Str255(), tb::Str255());
  AlertOk(text);
}

// The folder a dialog starts in: the caller's, else the folder of the file
// chosen last in any file dialog (kept in the preferences); a path that
// names a file starts in that file's folder. Empty: the current folder.
std::string StartFolder(const char* initialDirectory) {
  std::filesystem::path folder = initialDirectory && *initialDirectory
                                     ? std::filesystem::path(initialDirectory)
                                     : std::filesystem::path(gPreferences.lastOpenPath);
  // With the error code, a path that cannot be examined raises no exception. It counts as no
  // folder and is cut to its parent, so "/a/b.obx" gives "/a" even if the file is gone.
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) folder = folder.parent_path();
  return folder.string();
}

// The next dialog starts where this file was chosen.
void RememberChosenFile(const std::string& path) {
  if (path.size() >= sizeof gPreferences.lastOpenPath) return;  // would not name the file
  std::memset(gPreferences.lastOpenPath, 0, sizeof gPreferences.lastOpenPath);
  std::memcpy(gPreferences.lastOpenPath, path.data(), path.size());
}

// The type of the kind at a 1-based index of a save dialog's kind list,
// which lists the types the table knows, in order; 0 when none.
tb::OSType TypeOfListedKind(const tb::OSType* types, std::int16_t typeCount, w32::DWORD index) {
  // Counts just the types the table knows, as BuildFilterList does. If the first of three types is
  // unknown, index 2 means the third. Index 0 matches nothing, since the count is raised before it
  // is compared.
  w32::DWORD listed = 0;
  for (std::int16_t i = 0; i < typeCount; ++i) {
    if (tb::FileKindForType(types[i]) && ++listed == index) return types[i];
  }
  return 0;
}

}  // namespace

void FileTypeForName(const tb::Str255& name, tb::OSType* type) {
  *type = tb::FileTypeForName(name.View());
}

void FileTypeForPath(const char* path, tb::OSType* type) {
  // The path made length-prefixed, as a name: only its end matters.
  std::string_view text = path ? std::string_view(path) : std::string_view();
  // The end is kept, not the start, because the extension is there; a Str255 holds no more than
  // 255 bytes.
  if (text.size() > 255) text = text.substr(text.size() - 255);
  FileTypeForName(tb::Str255(text), type);
}

// Builds the description and pattern strings in the order of `types`, leaving out types the table
// does not know. `allFiles` goes both ways: it may be turned on here but is never turned off, and
// RunFileDialog uses the result to decide which files to accept.
std::vector<char> BuildFilterList(const tb::OSType* types, std::int16_t typeCount, bool* allFiles,
                                  bool save, std::int16_t templateId) {
  std::vector<char> list;
  for (std::int16_t i = 0; i < typeCount; ++i) {
    const tb::FileKindEntry* entry = tb::FileKindForType(types[i]);
    // Text files can have any extension and an unknown type has no pattern, so an open dialog with
    // either must be able to show every file.
    if (!save && (types[i] == tb::FourCC("TEXT") || !entry)) *allFiles = true;
    if (entry) AddFilterPair(&list, *entry);
  }
  // A save dialog never offers all files: a file is saved as one kind.
  if (*allFiles && !save) {
    std::vector<char> pair;
    AddText(&pair, kAllFilesDescription);
    AddText(&pair, "*.*");
    // FilterIndexOfType depends on this placement; change both together, or the dialog starts on
    // the wrong kind.
    if (templateId == kOpenPreviewDialogTemplate) {
      list.insert(list.end(), pair.begin(), pair.end());
    } else {
      list.insert(list.begin(), pair.begin(), pair.end());
    }
  }
  // An empty string ends the whole list; without it the dialog would read past the buffer.
  list.push_back('\0');
  return list;
}

// Gives the 1-based place of a type in the list built by BuildFilterList. For an open dialog with
// two known types and all files in front, they are at 2 and 3; in the preview dialog, where all
// files comes last, at 1 and 2. A type not listed gives 1.
std::uint32_t FilterIndexOfType(const tb::OSType* types, std::int16_t typeCount, tb::OSType type,
                                bool allFiles, bool save, std::int16_t templateId) {
  // The list is built again just to learn whether all files was turned on; the caller's flag stays
  // as it was.
  bool all = allFiles;
  BuildFilterList(types, typeCount, &all, save, templateId);
  // All files comes first in every open dialog but the drawing dialog's.
  std::uint32_t index = all && !save && templateId != kOpenPreviewDialogTemplate ? 1 : 0;
  for (std::int16_t i = 0; i < typeCount; ++i) {
    if (!tb::FileKindForType(types[i])) continue;
    ++index;
    if (types[i] == type) return index;
  }
  return 1;
}

// The reply is cleared first, so after a cancel `chosen` is 0. Each refusal goes round the loop
// again with the name and folder just chosen; the function returns on a cancel or an accepted
// file.
void RunFileDialog(const tb::Str255& title, const tb::Str255& initialName, FileDialogReply* reply,
                   std::int16_t templateId, FileDialogCallback callback, void* callbackData,
                   const tb::OSType* types, std::int16_t typeCount, const char* initialDirectory,
                   bool allFiles, bool save, tb::OSType initialType) {
  *reply = FileDialogReply{};
  // Lives outside the loop because the hook writes into it while the dialog runs and the result is
  // read after it closes.
  SaveScopeRecord scope;
  const bool withScope =
      templateId == kSaveAsDialogTemplate || templateId == kExportRenderingDialogTemplate;
  bool all = allFiles;
  const std::vector<char> filters = BuildFilterList(types, typeCount, &all, save, templateId);

  DialogRun run{callback, callbackData, false, withScope ? &scope : nullptr};
  DialogRun* outer = CurrentRun();
  CurrentRun() = &run;
  // Restores the outer run on every way out, so the shared pointer never outlives the local `run`
  // it points to.
  struct Restore {
    DialogRun* outer;
    ~Restore() { CurrentRun() = outer; }
  } restore{outer};

  // The name and folder the dialog shows: the caller's first, then, after a
  // file was refused, the name chosen and the folder it was chosen in.
  std::string name(initialName.View().substr(0, kFileBufferSize - 1));
  std::string folder = StartFolder(initialDirectory);
  for (;;) {
    // Cut first, then stripped of one final colon: the prompt "Open file:" becomes the title "Open
    // file".
    std::string shownTitle(title.View().substr(0, kTitleLimit));
    if (!shownTitle.empty() && shownTitle.back() == ':') shownTitle.pop_back();
    // Both input and output: the dialog shows the name in it and writes the full chosen path back.
    // It is filled anew on each pass, since the last one may have left a path there.
    char file[kFileBufferSize] = {};
    std::memcpy(file, name.data(), std::min(name.size(), kFileBufferSize - 1));

    w32::OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = FrameWindow();
    ofn.lpstrFilter = filters.data();
    // The rendering export starts on the fourth kind whatever initial type was asked for, so its
    // type list must keep that order.
    ofn.nFilterIndex = templateId == kExportRenderDialogTemplate ? 4
                       : initialType != 0 ? FilterIndexOfType(types, typeCount, initialType,
                                                              allFiles, save, templateId)
                                          : 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kFileBufferSize;
    ofn.lpstrTitle = shownTitle.c_str();
    ofn.lpstrDefExt = "obx";
    ofn.Flags = w32::OFN_EXPLORER | w32::OFN_PATHMUSTEXIST | w32::OFN_ENABLEHOOK |
                w32::OFN_HIDEREADONLY | w32::OFN_OVERWRITEPROMPT;
    ofn.lpfnHook = withScope ? SaveScopeDialogHook : GeneralFileDialogHook;
    if (!folder.empty()) ofn.lpstrInitialDir = folder.c_str();
    const bool standard = templateId == 0 || (save && templateId == kStandardSaveDialogId) ||
                          (!save && templateId == kStandardOpenDialogId);
    if (!standard) {
      ofn.Flags |= w32::OFN_ENABLETEMPLATE;
      // Windows takes a resource number in place of a name pointer. Going through 16 unsigned bits
      // keeps a negative id from being sign-extended into a real-looking address.
      ofn.lpTemplateName = reinterpret_cast<w32::LPCSTR>(
          static_cast<std::uintptr_t>(static_cast<std::uint16_t>(templateId)));
    }
    ofn.lCustData = reinterpret_cast<w32::LPARAM>(&run);

    // Each pass makes a new dialog window, which must report its own set-up before the callback
    // hears from it.
    run.callbackActive = false;
    w32::BOOL ok;
    if (save) {
      ok = w32::GetSaveFileNameA(&ofn);
    } else {
      // Not set when saving, where a new name is the usual case.
      ofn.Flags |= w32::OFN_FILEMUSTEXIST;
      ok = w32::GetOpenFileNameA(&ofn);
    }
    if (!ok) {
      // A full name longer than the buffer: the user is told and chooses
      // again; anything else is a cancel and the reply stays cleared.
      if (w32::CommDlgExtendedError() != w32::FNERR_BUFFERTOOSMALL) return;
      TellRefusal(kNameTooLongMessage, {});
      continue;
    }

    const std::filesystem::path chosen(file);
    name = chosen.filename().string();
    folder = chosen.parent_path().string();
    tb::OSType type = 0;
    FileTypeForPath(file, &type);
    // The count is held at 0 or more, so a negative one gives an empty range instead of an end
    // before the start.
    const bool listed = std::find(types, types + std::max<std::int16_t>(typeCount, 0), type) !=
                        types + std::max<std::int16_t>(typeCount, 0);
    if (!all && !listed) {
      if (!save) {
        // Refused: the user is told why and the dialog comes again.
        TellRefusal(kKindNotOfferedMessage, name);
        continue;
      }
      // A name saves as it is typed, as the kind chosen in the list.
      type = TypeOfListedKind(types, typeCount, ofn.nFilterIndex);
    }
    tb::FSSpec spec;
    const tb::OSErr err = tb::PathToFSSpec(chosen, &spec);
    // File not found is accepted, because a file about to be saved need not exist yet; the spec
    // still names it.
    if (err != tb::kNoErr && err != tb::kFnfErr) {
      fw::FailureReport report;
      report.code = err;
      report.file = chosen.string();
      report.fileAction = save ? tb::FileAction::kSave : tb::FileAction::kOpen;
      tb::Str255 text(FileFailureText(report));
      AlertOk(text);
      continue;
    }
    reply->spec = spec;
    reply->chosen = 1;
    reply->fileType = type;
    // The kind shown in the type list wins over the one found from the extension in the dialogs
    // with scope buttons. The scope itself is not in the reply; the callback gets it through the
    // pointer the hook passes.
    if (save && withScope && scope.typeText[0] != '\0') {
      reply->fileType = FileTypeForDescription(scope.typeText);
    }
    RememberChosenFile(chosen.string());
    return;
  }
}

void RunSaveFileDialog(const tb::Str255& title, const tb::Str255& initialName,
                       FileDialogReply* reply, std::int16_t templateId, FileDialogCallback callback,
                       void* callbackData, const tb::OSType* types, std::int16_t typeCount,
                       const char* initialDirectory) {
  RunFileDialog(title, initialName, reply, templateId, callback, callbackData, types, typeCount,
                initialDirectory, false, true);
}

void RunOpenFileDialog(const tb::Str255& title, const tb::OSType* types, std::int16_t typeCount,
                       FileDialogReply* reply, std::int16_t templateId, FileDialogCallback callback,
                       void* callbackData, const char* initialDirectory, tb::OSType initialType) {
  // The prompt in the dialog resource, where there is one, replaces the caller's title.
  tb::Str255 shownTitle = title;
  std::int16_t id = templateId;
  if (id != kStandardOpenDialogId) {
    // A toolbox dialog of that id may hold the prompt in its item 10.
    if (tb::DialogPtr d = tb::GetNewDialog(id, nullptr, tb::kInFront)) {
      std::int16_t itemType = 0;
      tb::Handle h;
      tb::Rect box;
      if (tb::CountDITL(d) >= 10) {
        tb::GetDialogItem(d, 10, &itemType, &h, &box);
        // A disabled item carries an extra bit in its type, which is masked off so that disabled
        // static text is recognised too.
        if ((itemType & ~tb::itemDisable) == tb::statText) {
          tb::Str255 text;
          tb::GetDialogItemText(h, text);
          shownTitle = text;
          // With its prompt taken, the resource has done its work and the standard dialog is
          // shown; otherwise the id stays and is used as the dialog's template.
          id = kStandardOpenDialogId;
        }
      }
      tb::DisposeDialog(d);
    }
  }
  // All files is offered in each open dialog but the import one, tested on the caller's id because
  // `id` may have been replaced. The import list can still gain it through a text or unknown type.
  RunFileDialog(shownTitle, tb::Str255(), reply, id, callback, callbackData, types, typeCount,
                initialDirectory, templateId != kImportDialogTemplate, false, initialType);
}

std::filesystem::path GetDialogChosenPath(w32::HWND hookDialog) {
  char path[kChosenPathSize] = {};
  // The hook's window is a child of the common dialog, and the parent is the one that answers this
  // message. If it writes nothing, the zeroed buffer gives an empty path.
  w32::SendMessageA(w32::GetParent(hookDialog), w32::CDM_GETFILEPATH, kChosenPathSize,
                    reinterpret_cast<w32::LPARAM>(path));
  return std::filesystem::path(path);
}

// The rectangle is in screen coordinates; it is false, with nothing to use in `rect`, when the
// dialog lacks the control.
bool GetDialogItemRect(w32::HWND dialog, int control, w32::RECT* rect) {
  w32::HWND c = w32::GetDlgItem(dialog, control);
  return c && w32::GetWindowRect(c, rect);
}

namespace {

// Moves and sizes a control, its place given in screen coordinates.
void PlaceControl(w32::HWND dialog, int control, const w32::RECT& screen) {
  w32::HWND c = w32::GetDlgItem(dialog, control);
  if (!c) return;
  w32::RECT dialogRect{};
  w32::GetWindowRect(dialog, &dialogRect);
  w32::MoveWindow(c, screen.left - dialogRect.left, screen.top - dialogRect.top,
                  screen.right - screen.left, screen.bottom - screen.top, w32::FALSE);
}

}  // namespace

void MoveDialogItem(w32::HWND dialog, int control, int dx, int dy) {
  w32::RECT r{};
  if (!GetDialogItemRect(dialog, control, &r)) return;
  // Both pairs of edges shift alike, so the size stays the same.
  PlaceControl(dialog, control, w32::RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
}

void GrowDialogItem(w32::HWND dialog, int control, int dx, int dy) {
  w32::RECT r{};
  if (!GetDialogItemRect(dialog, control, &r)) return;
  // The top left corner stays put; a negative amount shrinks the control.
  PlaceControl(dialog, control, w32::RECT{r.left, r.top, r.right + dx, r.bottom + dy});
}

void WidenOpenDialogControls(w32::HWND hookDialog) {
  w32::HWND common = w32::GetParent(hookDialog);
  w32::RECT dialogRect{}, ok{};
  if (!w32::GetWindowRect(hookDialog, &dialogRect) || !GetDialogItemRect(common, w32::IDOK, &ok))
    return;
  // Leaves 10 pixels to the right of OK. With the dialog's edge at 600 and OK's at 500, dx is 90
  // and OK ends at 590. A second call then finds dx 0 and moves nothing.
  const int dx = dialogRect.right - ok.right - 10;
  MoveDialogItem(common, w32::IDOK, dx, 0);
  MoveDialogItem(common, w32::IDCANCEL, dx, 0);
  GrowDialogItem(common, kNameEdit, dx, 0);
  GrowDialogItem(common, kTypeCombo, dx, 0);
}

std::uintptr_t GeneralFileDialogHook(w32::HWND dialog, w32::UINT msg, w32::WPARAM,
                                     w32::LPARAM lParam) {
  DialogRun* run = CurrentRun();
  if (!run) return 0;
  switch (msg) {
    case w32::WM_INITDIALOG:
      // Our dialog places itself at the centre of the screen, which the frame
      // fills: nothing to move.
      break;
    case w32::WM_NOTIFY: {
      const w32::OFNOTIFYA* note = NotifyOf(lParam);
      if (!note) break;
      // Comes before the set-up test below, so the set-up notice reaches the callback once, as
      // kCallbackInitDone, and not also as a raw code.
      if (run->callbackActive) {
        // Notification codes are small negative numbers held unsigned; the callback gets their low
        // 16 bits. CDN_SELCHANGE, 0 - 602, arrives as 64934.
        Call(static_cast<std::uint16_t>(note->hdr.code), dialog, run->callbackData);
      }
      if (note->hdr.code == w32::CDN_INITDONE && run->callback) {
        run->callbackActive = true;
        Call(kCallbackInitDone, dialog, run->callbackData);
      }
      break;
    }
    case w32::WM_CTLCOLORSTATIC:
      if (run->callbackActive) Call(kCallbackStaticColour, dialog, nullptr);
      break;
    default:
      break;
  }
  // Zero leaves the message to the dialog's normal handling; what the callback answers is not
  // used.
  return 0;
}

std::uintptr_t SaveScopeDialogHook(w32::HWND dialog, w32::UINT msg, w32::WPARAM wParam,
                                   w32::LPARAM lParam) {
  DialogRun* run = CurrentRun();
  if (!run || !run->scope) return 0;
  SaveScopeRecord* r = run->scope;
  switch (msg) {
    case w32::WM_INITDIALOG:
      break;
    case w32::WM_COMMAND: {
      const int id = w32::LOWORD(wParam);
      // Clicks count once the window is marked as set up, so messages sent during set-up cannot
      // change the scope. Button 102 gives scope 3.
      if (id >= kRadioFirst && id <= kRadioFirst + 2 &&
          w32::GetWindowLongA(dialog, w32::GWL_USERDATA) != 0) {
        r->scope = static_cast<std::int16_t>(id - kRadioFirst + 1);
      }
      break;
    }
    case w32::WM_NOTIFY: {
      const w32::OFNOTIFYA* note = NotifyOf(lParam);
      if (!note) break;
      if (note->hdr.code == w32::CDN_INITDONE) {
        if (run->callback) {
          run->callbackActive = true;
          // The callback gets the address of the scope, so it can read or change it, unlike in the
          // general hook, which passes the window.
          Call(kCallbackInitDone, &r->scope, run->callbackData);
        }
        for (int i = 0; i < 3; ++i) r->radios[i] = w32::GetDlgItem(dialog, kRadioFirst + i);
        // The buttons belong to the hook's own window, but the type list belongs to the common
        // dialog, its parent.
        r->typeCombo = w32::GetDlgItem(w32::GetParent(dialog), kTypeCombo);
        w32::SendMessageA(r->radios[0], w32::BM_SETCHECK, w32::BST_CHECKED, 0);
        w32::EnableWindow(r->radios[1], w32::FALSE);
        RememberCombo(r);
        // Set last, when the buttons and the remembered kind are in place.
        w32::SetWindowLongA(dialog, w32::GWL_USERDATA, 1);
      } else if (note->hdr.code == w32::CDN_TYPECHANGE) {
        const auto selection =
            static_cast<std::int32_t>(w32::SendMessageA(r->typeCombo, w32::CB_GETCURSEL, 0, 0));
        // Choosing the same kind again must not undo the scope the user has picked.
        if (selection == r->lastComboSelection) break;
        RememberCombo(r);
        // The drawing's own kinds save the entire document and cannot save the view; for other
        // kinds it is the reverse. The third button stays available in both cases. The scope is
        // set by hand because checking a button by message sends no click.
        if (std::strcmp(r->typeText, kNativeDescription) == 0 ||
            std::strcmp(r->typeText, kTemplateDescription) == 0) {
          SetRadios(r, 0, true, false, true);
          r->scope = kScopeEntireDocument;
        } else {
          SetRadios(r, 1, false, true, true);
          r->scope = kScopeEntireView;
        }
      } else if (note->hdr.code == w32::CDN_FILEOK) {
        // Last chance for the callback to see the scope before the dialog closes; its answer is
        // ignored, so it cannot keep the dialog open.
        if (run->callback) Call(kCallbackFileOk, &r->scope, run->callbackData);
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

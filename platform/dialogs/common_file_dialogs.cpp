#include <cstring>
#include <string>

#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"

namespace w32 {
namespace {

DWORD& LastDialogError() {
  static DWORD error = 0;
  return error;
}

// The dialog that runs now, for the CDM_ queries of its hook.
struct Running {
  tb::FileDialogModel* model = nullptr;
  HWND dialog = nullptr;  // the common dialog: GetParent of the hook's window
  HWND hook = nullptr;    // the hook's own (child) window
};

Running& Current() {
  static Running running;
  return running;
}

// Copies text into a caller's buffer of `size` characters; answers the
// length with its zero, and copies nothing when it does not fit.
LRESULT Answer(const std::string& text, WPARAM size, LPARAM buffer) {
  const auto needed = static_cast<LRESULT>(text.size() + 1);
  if (!buffer || size < text.size() + 1) return needed;
  std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
  return needed;
}

LRESULT CommonDialogProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  const Running& r = Current();
  if (r.model && h == r.dialog) {
    switch (msg) {
      case CDM_GETSPEC:
        return Answer(r.model->name(), wParam, lParam);
      case CDM_GETFILEPATH: {
        std::filesystem::path path = r.model->SelectedPath();
        if (path.empty() || !r.model->name().empty()) path = r.model->folder() / r.model->name();
        return Answer(path.string(), wParam, lParam);
      }
      case CDM_GETFOLDERPATH:
        return Answer(r.model->folder().string(), wParam, lParam);
      default:
        break;
    }
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

constexpr const char* kCommonDialogClass = "orb_common_dialog";

void CallHook(OPENFILENAMEA* ofn, UINT code) {
  if (!(ofn->Flags & OFN_ENABLEHOOK) || !ofn->lpfnHook) return;
  OFNOTIFYA note{NMHDR{Current().dialog, 0, code}, ofn, ofn->lpstrFile};
  ofn->lpfnHook(Current().hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

// The two windows the hook sees while a dialog runs: the common dialog (a
// hidden pop-up that answers the CDM_ queries) and the hook's child window.
class DialogWindows {
 public:
  DialogWindows() : outer_(Current()) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CommonDialogProc;
    wc.lpszClassName = kCommonDialogClass;
    RegisterClassA(&wc);  // already registered: nothing to do
    dialog_ = CreateWindowExA(0, kCommonDialogClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr);
    if (dialog_) {
      hook_ = CreateWindowExA(0, kCommonDialogClass, "", WS_CHILD, 0, 0, 0, 0, dialog_, nullptr,
                              nullptr, nullptr);
    }
    Current() = Running{nullptr, dialog_, hook_};
  }
  ~DialogWindows() {
    if (dialog_) DestroyWindow(dialog_);
    Current() = outer_;
  }
  DialogWindows(const DialogWindows&) = delete;
  DialogWindows& operator=(const DialogWindows&) = delete;
  void Attach(tb::FileDialogModel* model) { Current() = Running{model, dialog_, hook_}; }

 private:
  Running outer_;
  HWND dialog_ = nullptr;
  HWND hook_ = nullptr;
};

BOOL RunCommonFileDialog(OPENFILENAMEA* ofn, bool save) {
  LastDialogError() = 0;
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEA) || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    LastDialogError() =
        ofn && ofn->lStructSize < sizeof(OPENFILENAMEA) ? CDERR_STRUCTSIZE : CDERR_INITIALIZATION;
    return FALSE;
  }
  tb::FileDialogOptions o;
  o.mode = save ? tb::FileDialogModel::Mode::kSave : tb::FileDialogModel::Mode::kOpen;
  if (ofn->lpstrTitle) o.title = ofn->lpstrTitle;
  o.filters = tb::ParseFilterList(ofn->lpstrFilter);
  o.filterIndex = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) o.folder = ofn->lpstrInitialDir;
  // The initial name: only as much of the buffer as holds a text.
  const char* end = static_cast<const char*>(std::memchr(ofn->lpstrFile, 0, ofn->nMaxFile));
  std::string initial(ofn->lpstrFile, end ? static_cast<std::size_t>(end - ofn->lpstrFile) : 0);
  std::filesystem::path initialPath(initial);
  if (initialPath.has_parent_path() && o.folder.empty()) o.folder = initialPath.parent_path();
  o.fileName = initialPath.filename().string();
  if (ofn->lpstrDefExt) o.defaultExtension = ofn->lpstrDefExt;
  o.overwritePrompt = save && (ofn->Flags & OFN_OVERWRITEPROMPT);
  DialogWindows windows;
  o.notify = [ofn, &windows](tb::FileDialogNote note, tb::FileDialogModel& model) {
    windows.Attach(&model);
    switch (note) {
      case tb::FileDialogNote::kInitDone:
        CallHook(ofn, CDN_INITDONE);
        return true;
      case tb::FileDialogNote::kSelectionChange:
        CallHook(ofn, CDN_SELCHANGE);
        return true;
      case tb::FileDialogNote::kFolderChange:
        CallHook(ofn, CDN_FOLDERCHANGE);
        return true;
      case tb::FileDialogNote::kTypeChange:
        ofn->nFilterIndex = static_cast<DWORD>(model.filterIndex() + 1);
        CallHook(ofn, CDN_TYPECHANGE);
        return true;
      case tb::FileDialogNote::kFileOk:
        CallHook(ofn, CDN_FILEOK);
        return true;
    }
    return true;
  };
  if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook) {
    ofn->lpfnHook(Current().hook, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
  }
  tb::FileDialogResult r = tb::RunFileDialog(o);
  if (!r.ok) return FALSE;
  const std::string path = r.path.string();
  if (path.size() + 1 > ofn->nMaxFile) {
    // A cut path would name another file: refuse, and say how much is needed.
    LastDialogError() = FNERR_BUFFERTOOSMALL;
    if (ofn->nMaxFile >= 2) {
      const auto needed =
          static_cast<std::uint16_t>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &needed, 2);
    }
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  const std::size_t slash = path.find_last_of('/');
  ofn->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = path.find_last_of('.');
  ofn->nFileExtension =
      static_cast<WORD>(dot == std::string::npos || dot < ofn->nFileOffset ? path.size() : dot + 1);
  ofn->nFilterIndex = static_cast<DWORD>(r.filterIndex + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::string leaf = r.path.filename().string();
    const std::size_t n = std::min<std::size_t>(leaf.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, leaf.data(), n);
    ofn->lpstrFileTitle[n] = 0;
  }
  return TRUE;
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return RunCommonFileDialog(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return RunCommonFileDialog(ofn, true); }
DWORD CommDlgExtendedError() { return LastDialogError(); }

}  // namespace w32

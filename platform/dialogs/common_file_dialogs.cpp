#include <cstring>
#include <string>
#include <vector>

#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/byte_reader.h"
#include "platform/text/four_char_code.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"

namespace w32 {
namespace {

DWORD& LastDialogError() {
  static DWORD error = 0;
  return error;
}

// The dialog that runs now, for the CDM_ queries of its hook and the
// messages to the template's controls.
struct Running {
  tb::FileDialogModel* model = nullptr;
  HWND dialog = nullptr;  // the common dialog: GetParent of the hook's window
  HWND hook = nullptr;    // the hook's own (child) window
  std::vector<tb::FileDialogExtra>* extras = nullptr;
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
constexpr const char* kControlClass = "orb_common_dialog_control";
// The kind list of the common dialog, as the hooks know it.
constexpr int kTypeComboId = 1136;

// The extra control of the running dialog that a control window stands for.
tb::FileDialogExtra* ExtraOf(HWND h) {
  const Running& r = Current();
  if (!r.extras) return nullptr;
  const LONG id = GetWindowLongA(h, GWL_ID);
  for (tb::FileDialogExtra& e : *r.extras) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// Windows of the template's controls and of the kind list: they answer the
// messages a hook sends them and keep the dialog's drawing in step.
LRESULT ControlProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  const Running& r = Current();
  // The OK button: a hook that disables it dims the dialog's own.
  if (GetWindowLongA(h, GWL_ID) == IDOK && GetParent(h) == r.dialog) {
    if (msg == WM_ENABLE) tb::SetFileDialogOkEnabled(wParam != FALSE);
    return DefWindowProcA(h, msg, wParam, lParam);
  }
  if (GetWindowLongA(h, GWL_ID) == kTypeComboId) {
    if (msg == CB_GETCURSEL) return r.model ? r.model->filterIndex() : -1;
    return DefWindowProcA(h, msg, wParam, lParam);
  }
  tb::FileDialogExtra* e = ExtraOf(h);
  switch (msg) {
    case BM_GETCHECK:
      return e && e->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      if (e) {
        e->checked = wParam == BST_CHECKED;
        tb::RedrawFileDialogExtras();
      }
      return 0;
    case WM_ENABLE:
      if (e) {
        e->enabled = wParam != FALSE;
        tb::RedrawFileDialogExtras();
      }
      return 0;
    default:
      return DefWindowProcA(h, msg, wParam, lParam);
  }
}

// The extra controls of a program template: a 'WDLG' resource of the
// template's id holding the caption, then a count and per control its id,
// kind (1 group box, 2 radio button, 3 frame, 4 text), box and text.
// Answers false when there is no such template or it is damaged.
bool ReadTemplate(std::uintptr_t id, std::string* caption,
                  std::vector<tb::FileDialogExtra>* extras) {
  tb::Handle h = tb::GetResource(tb::FourCC("WDLG"), static_cast<std::int16_t>(id));
  if (!h) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(tb::Deref(h));
  tb::ByteReader in(std::span<const std::uint8_t>(bytes, tb::GetHandleSize(h)));
  std::vector<tb::FileDialogExtra> read;
  bool ok = true;
  try {
    *caption = std::string(in.PString());
    in.AlignEven();
    const std::int16_t count = in.I16();
    for (std::int16_t i = 0; i < count; ++i) {
      tb::FileDialogExtra e;
      e.id = in.I16();
      const std::int16_t kind = in.I16();
      e.box.top = in.I16();
      e.box.left = in.I16();
      e.box.bottom = in.I16();
      e.box.right = in.I16();
      e.text = std::string(in.PString());
      in.AlignEven();
      switch (kind) {
        case 1: e.kind = tb::FileDialogExtra::Kind::kGroupBox; break;
        case 2: e.kind = tb::FileDialogExtra::Kind::kRadio; break;
        case 3: e.kind = tb::FileDialogExtra::Kind::kFrame; break;
        case 4: e.kind = tb::FileDialogExtra::Kind::kText; break;
        default: ok = false; break;
      }
      read.push_back(std::move(e));
    }
  } catch (const tb::FailureError&) {
    ok = false;
  }
  tb::ReleaseResource(h);
  if (ok) *extras = std::move(read);
  return ok;
}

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
    WNDCLASSA cc{};
    cc.lpfnWndProc = ControlProc;
    cc.lpszClassName = kControlClass;
    RegisterClassA(&cc);
    dialog_ = CreateWindowExA(0, kCommonDialogClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr);
    if (dialog_) {
      hook_ = CreateWindowExA(0, kCommonDialogClass, "", WS_CHILD, 0, 0, 0, 0, dialog_, nullptr,
                              nullptr, nullptr);
      combo_ = CreateWindowExA(0, kControlClass, "", WS_CHILD, 0, 0, 0, 0, dialog_,
                               reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kTypeComboId)),
                               nullptr, nullptr);
      CreateWindowExA(0, kControlClass, "OK", WS_CHILD, 0, 0, 0, 0, dialog_,
                      reinterpret_cast<HMENU>(static_cast<std::intptr_t>(IDOK)), nullptr,
                      nullptr);
    }
    Current() = Running{nullptr, dialog_, hook_, nullptr};
  }
  // Makes a window for each extra control, a child of the hook's window.
  void AddControls(std::vector<tb::FileDialogExtra>* extras) {
    Current().extras = extras;
    if (!hook_) return;
    for (const tb::FileDialogExtra& e : *extras) {
      HWND c = CreateWindowExA(0, kControlClass, e.text.c_str(), WS_CHILD | WS_VISIBLE, e.box.left,
                               e.box.top, e.box.right - e.box.left, e.box.bottom - e.box.top, hook_,
                               reinterpret_cast<HMENU>(static_cast<std::intptr_t>(e.id)), nullptr,
                               nullptr);
      if (c && !e.enabled) EnableWindow(c, FALSE);
    }
  }
  HWND combo() const { return combo_; }
  HWND hook() const { return hook_; }
  ~DialogWindows() {
    Current().extras = nullptr;
    if (dialog_) DestroyWindow(dialog_);
    Current() = outer_;
  }
  DialogWindows(const DialogWindows&) = delete;
  DialogWindows& operator=(const DialogWindows&) = delete;
  void Attach(tb::FileDialogModel* model) {
    Current().model = model;
    if (combo_ && !model->filters().empty()) {
      SetWindowTextA(combo_,
                     model->filters()[static_cast<std::size_t>(model->filterIndex())].description.c_str());
    }
  }

 private:
  Running outer_;
  HWND dialog_ = nullptr;
  HWND hook_ = nullptr;
  HWND combo_ = nullptr;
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
  // A program template adds its controls under the dialog's own (they
  // outlive the windows that stand for them).
  std::vector<tb::FileDialogExtra> extras;
  DialogWindows windows;
  const auto templateId = reinterpret_cast<std::uintptr_t>(ofn->lpTemplateName);
  if ((ofn->Flags & OFN_ENABLETEMPLATE) && templateId != 0 && templateId < 0x10000) {
    std::string caption;
    if (ReadTemplate(templateId, &caption, &extras)) {
      if (!ofn->lpstrTitle && !caption.empty()) o.title = caption;
      o.extras = &extras;
      windows.AddControls(&extras);
      o.extraClicked = [ofn, &windows](std::int16_t id) {
        if (!(ofn->Flags & OFN_ENABLEHOOK) || !ofn->lpfnHook) return;
        HWND control = GetDlgItem(windows.hook(), id);
        ofn->lpfnHook(windows.hook(), WM_COMMAND,
                      static_cast<WPARAM>(MAKELPARAM(static_cast<WORD>(id), BN_CLICKED)),
                      reinterpret_cast<LPARAM>(control));
      };
    }
  }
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

#include "shell/program_main.h"

#include "core/view_helpers.h"
#include "shell/app_menus.h"
#include "shell/clipboard_services.h"

#include "platform/framework/toolbox_start.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/alerts.h"
#include "core/scratch_buffer.h"
#include "core/user_abort.h"
#include "platform/failures/failures.h"
#include "platform/framework/failure_handling.h"
#include "platform/host/select/create_host.h"
#include "platform/memory/object_registry.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_command_binding.h"
#include "platform/menus/menu_resources.h"
#include "platform/menus/popup_menu_loader.h"
#include "platform/resources/resource_manager.h"
#include "platform/scrap/clipboard.h"
#include "platform/win32/config_paths.h"
#include "platform/win32/handles.h"
#include "platform/win32/message_handover.h"
#include "platform/win32/platform_layer.h"
#include "platform/win32/profile.h"
#include "platform/win32/system_info.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "shell/application.h"
#include "shell/clipboard_bridge.h"
#include "shell/frame_placement.h"
#include "shell/resource_types.h"
#include "shell/session_signals.h"
#include "shell/single_instance.h"
#include "shell/splash.h"
#include "shell/startup_units.h"
#include "shell/startup_windows.h"
#include "shell/toolbox_globals.h"
#include "shell/window_procedures.h"
#include "shell/windows_strings.h"

const char kVersionLine[] = "Version 2.0.2";
static_assert(sizeof(kVersionLine) - 1 <= 31);

void (*gSplashShownHook)() = nullptr;

std::string gProfilePath = kProfileFileName;

namespace {

w32::HANDLE gMutex = nullptr;
std::string gCommandLine;
// The current directory at start, at most 256 characters.
std::string gStartDirectory;
// The option word handed to the platform layer: bit 0x1 MDI mode, bit
// 0x100000 the 3D look (the profile's "MDI"/"3D"); the others as they are.
constexpr std::uint32_t kInitialPortFlags = 0x0002002B;
constexpr std::uint32_t kPortFlag3D = 0x100000;
// The frame's accelerator table "ASIAcc": the Windows edit keys, looked up
// before a key event reaches the program (TranslateFrameAccelerator).
w32::HACCEL gAccelerators = nullptr;
// The program's own resource file, opened at start and closed at the end, so
// that a program started again in the same process opens it afresh.
tb::ResFileRef gProgramResFile = tb::kNoResFile;

constexpr const char* kSubWindowClass = "QuenbarWSubWndClass";
constexpr const char* kDialogWindowClass = "QuenbarWDialogWndClass";
constexpr const char* kSubMdiWindowClass = "QuenbarWSubMDIWndClass";
constexpr const char* kPlatformResourceFile = "ASIPORT.RSR";
constexpr std::uint32_t kClassStyleBits = 0x1000;

std::uint32_t IdOf(const void* p) {
  if (!p) return 0;
  const tb::ObjectId known = tb::ObjectIdOf(p);
  return known ? known : tb::RegisterObject(const_cast<void*>(p));
}
// The help file beside the program, and the profile file named after it
// (which the profile calls keep in the configuration folder).
void MakeHelpAndProfilePaths() {
  char program[257] = {0};
  w32::GetModuleFileNameA(nullptr, program, sizeof program);
  char help[33];
  LoadStringA(nullptr, kStrHelpFileName, help, sizeof help);
  gHelpPath = MakePathBesideProgram(program, help);
  gProfilePath = ProfilePathFromHelpPath(gHelpPath);
}

// The frame's class, the plain and dialog classes and, in MDI mode, the MDI
// child class, in that order; the style bits get 0x820 added.
bool RegisterWindowClasses(std::uint32_t styleBits) {
  struct ClassDef {
    const char* name;
    std::uint32_t style;
    w32::WNDPROC proc;
    int extra;
    const char* icon;
    std::intptr_t background;
    const char* menu;
  };
  const std::uint32_t style = styleBits | 0x820;
  const ClassDef classes[] = {
      {kMainWindowClass, 0, FrameWindowProc, 0, "D000AppIcon", 6, "ASIMenu"},
      {kSubWindowClass, style, PlainWindowProc, 32, "D000AppIcon", 6, nullptr},
      {kDialogWindowClass, style, PlainWindowProc, 32, "D000AppIcon", 16, nullptr},
      {kSubMdiWindowClass, style, MDIChildWindowProc, 32, "D001MDIIcon", 6, nullptr},
  };
  for (const ClassDef& c : classes) {
    if (c.name == kSubMdiWindowClass && !(gPortFlags & kPortFlagMdi)) continue;
    w32::WNDCLASSA wc{};
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = c.extra;
    // The window manager draws its own captions and the arrow cursor: the
    // icon names ("D000AppIcon", "D001MDIIcon") have no resource here.
    (void)c.icon;
    wc.hbrBackground = reinterpret_cast<w32::HBRUSH>(c.background);
    wc.lpszMenuName = c.menu;
    wc.lpszClassName = c.name;
    if (w32::RegisterClassA(&wc) == 0) return false;
  }
  return true;
}

// The block the platform layer is initialised with.
void InitializePlatform() {
  w32::PlatformInitBlock block{};
  block.size = sizeof(w32::PlatformInitBlock);
  block.version = 0x0103;
  block.instance = 0;  // one process, no module handle of its own
  block.frameWindow = IdOf(gFrameWindow);
  block.clientWindow = IdOf(gClientWindow);
  block.portFlags = gPortFlags;
  block.accelerators = IdOf(gAccelerators);
  block.hookIdentity = IdOf(reinterpret_cast<const void*>(&PlatformHookIdentity));
  block.hookNoOp = IdOf(reinterpret_cast<const void*>(&PlatformHookNoOp));
  block.clipboardCallback = IdOf(reinterpret_cast<const void*>(&ClipboardCallback));
  // The scrap reaches the system clipboard through the clipboard calls and
  // the callback's conversions.
  tb::SetScrapBridge(&ClipboardScrapBridge());
  block.resourceTypeHook = IdOf(reinterpret_cast<const void*>(ResourceTypeHookAddress()));
  block.resourceTypeList = IdOf(kProgramResourceTypes.data());
  block.commandLine = IdOf(gCommandLine.c_str());
  block.startDirectory = IdOf(gStartDirectory.c_str());
  block.mainClassName = IdOf(kMainWindowClass);
  block.subClassName = IdOf(kSubWindowClass);
  block.subMdiClassName = IdOf(kSubMdiWindowClass);
  block.resourceFileName = IdOf(kPlatformResourceFile);
  block.dialogClassName = IdOf(kDialogWindowClass);
  w32::InitializePlatformLayer(block);
}

bool CreateFrameWindow(const char* title) {
  MakeHelpAndProfilePaths();
  if (w32::GetPrivateProfileIntA("MDI", "3D", 1, gProfilePath.c_str()) != 0)
    gPortFlags |= kPortFlag3D;
  else
    gPortFlags &= ~kPortFlag3D;
  // The stored placement is the host window's place on the display; one
  // that does not lie within the display gives the default place.
  const w32::RECT d = HostDesktopRect();
  const FramePlacement p = ChooseFramePlacement(ReadStoredFrameRect(d, gProfilePath.c_str()), d);
  ApplyFramePlacement(p);
  gFrameWindow = w32::CreateWindowExA(
      0, kMainWindowClass, title, 0x06CF0000, p.useDefault ? w32::CW_USEDEFAULT : p.x,
      p.useDefault ? 0 : p.y, p.useDefault ? w32::CW_USEDEFAULT : p.width,
      p.useDefault ? 0 : p.height, nullptr, nullptr, nullptr, nullptr);
  if (!gFrameWindow) return false;
  // The client window over the frame's whole client area: the MDI client in
  // MDI mode, else a plain child of the frame's class.
  w32::RECT client{};
  w32::GetClientRect(gFrameWindow, &client);
  w32::CLIENTCREATESTRUCT ccs{nullptr, 0};
  const bool mdi = (gPortFlags & kPortFlagMdi) != 0;
  gClientWindow = w32::CreateWindowExA(0, mdi ? "mdiclient" : kMainWindowClass, "", 0x46000000, 0,
                                       0, client.right - client.left, client.bottom - client.top,
                                       gFrameWindow, nullptr, nullptr, mdi ? &ccs : nullptr);
  if (!gClientWindow) return false;
  w32::ShowWindow(gClientWindow, w32::SW_SHOW);
  InitializePlatform();
  InstallProgramResourceTypes();
  if (!InitToolboxLayer()) return false;
  w32::SetPlatformOption(75, 1);
  w32::SetPlatformOption(12, 5);
  w32::SetPlatformOption(35, 1);
  gNextClipboardViewer = w32::SetClipboardViewer(gFrameWindow);
  return true;
}

void ShowFrameWindow() {
  if (!gFrameWindow) return;
  w32::ShowWindow(gFrameWindow, StoredFrameMaximized(gProfilePath.c_str()) ? w32::SW_SHOWMAXIMIZED
                                                                           : w32::SW_SHOWNORMAL);
  w32::UpdateWindow(gFrameWindow);
  w32::SetForegroundWindow(gFrameWindow);
}

}  // namespace

namespace {

// The menu bar's command state, with item texts set as the menus keep them:
// a new name keeps the item's shortcut text and the menu's items get their
// keyboard letters again.
class ProgramMenuCommandState : public tb::MenuBarCommandState {
 public:
  bool SetCommandText(fw::CommandNumber command, std::string_view text) override {
    return SetMenuCommandText(static_cast<std::int16_t>(command), text);
  }
};

void InstallProgramMenuCommandState() {
  static ProgramMenuCommandState state;
  fw::SetMenuCommandState(&state);
}

}  // namespace

void ProgramSetUp() {
  // The platform layer's first option word gets bit 0x1000 for the run.
  w32::SetPlatformOptionWord(0, w32::GetPlatformOptionWord(0) | 0x1000);
  fw::InitToolboxForPort();
  InstallAlerts();
  tb::DialogPtr splash = ShowSplashDialog(false);
  fw::RunStartupStep([&] {
    InitializeAllUnits();
    auto* app = new TVRelApp();
    app->Initialize(kMainFileType, kCreator);
    app->RegisterViewCreators();
    app->LoadMenuBars();
    // Pop-ups of dialog templates that name a menu (the drawing scale's
    // lists among them) take their items from it.
    tb::InstallPopupMenuLoader();
    tb::InstallPopupListPresenter();
    app->ReadPreferences();
    InstallProgramMenuCommandState();
    // The frame's keyboard commands: Alt+Backspace, Shift+Delete,
    // Ctrl+Insert and Shift+Insert are Undo, Cut, Copy and Paste.
    w32::SetFrameCommandHandler([](w32::WORD command) {
      if (!gApplicationObject) return;
      fw::CommandNumber number = 0;
      switch (command) {
        case 512:
          number = 101;
          break;
        case 514:
          number = 103;
          break;
        case 515:
          number = 104;
          break;
        case 516:
          number = 105;
          break;
        default:
          return;
      }
      fw::RunGuarded([number] { gApplicationObject->DispatchMenuCommand(number); });
    });
    // Files dropped on the program's windows open as documents.
    w32::SetOpenFilesHandler([](const std::vector<std::string>& paths) {
      if (!gApplicationObject) return;
      std::vector<std::filesystem::path> files(paths.begin(), paths.end());
      fw::RunGuarded([&] { gApplicationObject->HandleOpenEvent(files); });
    });
    tb::SetMenuBar(tb::GetNewMBar(130));
    tb::DrawMenuBar();
    CreateScratchDocument();
  });
  if (gSplashShownHook) gSplashShownHook();
  CloseSplashDialog(splash);
  CheckTahomaFont();
  ShowFrameWindow();
}

void ProgramMain() {
  ProgramSetUp();
  gApplicationObject->Run();
  delete gApplicationObject;
  ReleaseSharedOffscreen();
}

bool ProgramStart(const std::string& commandLine, int* status) {
  *status = 0;
  gCommandLine = commandLine;
  char directory[257] = {0};
  w32::GetCurrentDirectoryA(sizeof directory, directory);
  gStartDirectory = directory;
  gPortFlags = kInitialPortFlags;
  NameRuntimeFilesAfterProgram();
  gMutex = w32::CreateMutexA(nullptr, w32::FALSE, kOnlyOneMutexName);
  const w32::DWORD mutexError = w32::GetLastError();
  std::string line = commandLine;
  if (HandOverToRunningInstance(line, mutexError) != 0) return false;
  bool created = false;
  const tb::OSErr err = fw::RunGuarded([&] {
    if (!host::HasCurrent()) host::Install(host::CreateHost(""));
    tb::InitWindows();
    tb::InitMenus();
    const std::string resources = tb::ResourceDirectory() + "/" + tb::kApplicationResFileName;
    gProgramResFile = tb::OpenResFile(resources);
    if (gProgramResFile == tb::kNoResFile)
      tb::Failure(tb::kResFNotFound, 0, "cannot open " + resources);
    if (!gAccelerators) gAccelerators = LoadAcceleratorsA(nullptr, "ASIAcc");
    char title[82];
    if (LoadStringA(nullptr, kStrFrameTitle, title, sizeof title) == 0)
      std::snprintf(title, sizeof title, "Orbidraft");
    created = RegisterWindowClasses(kClassStyleBits) && CreateFrameWindow(title);
  });
  if (err != tb::kNoErr) *status = 1;
  return err == tb::kNoErr && created;
}

void ProgramEnd() {
  ReleaseClipboard();
  tb::SetScrapBridge(nullptr);
  ResetClipboardScrapBridge();
  ResetStartupWindows();
  // The bars' shown flags and the menus' dynamic state belong to this run:
  // a program started again in the same process builds its bars afresh.
  ResetStartupBars();
  w32::SetOpenFilesHandler(nullptr);
  w32::SetFrameCommandHandler(nullptr);
  if (gFrameWindow) w32::DestroyWindow(gFrameWindow);
  gFrameWindow = nullptr;
  if (gMutex) w32::CloseHandle(gMutex);
  gMutex = nullptr;
  w32::DestroyAcceleratorTable(gAccelerators);
  gAccelerators = nullptr;
  if (gProgramResFile != tb::kNoResFile) tb::CloseResFile(gProgramResFile);
  gProgramResFile = tb::kNoResFile;
}

bool TranslateFrameAccelerator(const tb::EventRecord& event) {
  return w32::TranslateAcceleratorA(gFrameWindow, gAccelerators, event) != 0;
}

w32::HWND FrameWindow() { return gFrameWindow; }
std::uint32_t PortFlags() { return gPortFlags; }
const std::string& StartDirectory() { return gStartDirectory; }

int WinMain(const std::string& commandLine) {
  int status = 0;
  InstallSessionSignals();
  if (ProgramStart(commandLine, &status)) ProgramMain();
  ProgramEnd();
  RemoveSessionSignals();
  return status;
}

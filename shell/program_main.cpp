#include "shell/program_main.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/alerts.h"
#include "core/scratch_buffer.h"
#include "core/user_abort.h"
#include "platform/failures/failures.h"
#include "platform/framework/failure_handling.h"
#include "platform/host/select/create_host.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_command_binding.h"
#include "platform/menus/menu_resources.h"
#include "platform/resources/resource_manager.h"
#include "platform/win32/config_paths.h"
#include "platform/win32/handles.h"
#include "platform/win32/system_info.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "shell/application.h"
#include "shell/frame_placement.h"
#include "shell/resource_types.h"
#include "shell/session_signals.h"
#include "shell/single_instance.h"
#include "shell/splash.h"
#include "shell/status_strip.h"
#include "shell/startup_units.h"
#include "shell/toolbox_globals.h"
#include "shell/windows_strings.h"

const char kVersionLine[] = "Version 2.0.2";
static_assert(sizeof(kVersionLine) - 1 <= 31);

void (*gSplashShownHook)() = nullptr;

namespace {

w32::HWND gFrameWindow = nullptr;
w32::HANDLE gMutex = nullptr;
// The help file beside the program, and the profile file named after it
// (which the profile calls keep in the configuration folder).
std::string gHelpPath;
std::string gProfilePath = kProfileFileName;

void MakeHelpAndProfilePaths() {
  char program[257] = {0};
  w32::GetModuleFileNameA(nullptr, program, sizeof program);
  char help[33];
  LoadStringA(nullptr, kStrHelpFileName, help, sizeof help);
  gHelpPath = MakePathBesideProgram(program, help);
  gProfilePath = ProfilePathFromHelpPath(gHelpPath);
}

// The frame window's procedure: hand-over requests, close and destroy.
w32::LRESULT FrameWindowProc(w32::HWND hwnd, w32::UINT msg, w32::WPARAM wParam,
                             w32::LPARAM lParam) {
  switch (msg) {
    case w32::WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const w32::COPYDATASTRUCT*>(lParam);
      if (!cds) return 0;
      const auto code = static_cast<std::int32_t>(static_cast<std::intptr_t>(cds->dwData));
      if (code == kHandOverPingCode) return AppReadyFlag ? 1 : 0;
      if (code != kHandOverOpenCode && code != kHandOverPrintCode) return 0;
      // The data must be a text ended within its stated length.
      const auto* text = static_cast<const char*>(cds->lpData);
      if (!text || cds->cbData == 0 || text[cds->cbData - 1] != '\0') return 0;
      const std::string path(text);
      // Answered at once, so that the other start can end; the request is
      // carried out from the event loop (after any modal dialog, and after
      // a request kept from this instance's own command line).
      QueueHandOver(InstanceHandOver{static_cast<std::int16_t>(code), path});
      std::fprintf(stderr, "Orbidraft: %s handed over by another start: %s\n",
                   code == kHandOverPrintCode ? "print" : "open", path.c_str());
      return 1;
    }
    case w32::WM_CLOSE:
      if (gApplicationObject) {
        fw::RunGuarded([] { gApplicationObject->DispatchMenuCommand(fw::cQuit); });
        return 0;
      }
      w32::DestroyWindow(hwnd);
      return 0;
    case w32::WM_QUERYENDSESSION:
      // The session ends: the quit road (preferences written, documents
      // closed after asking); the answer says whether nothing is left open.
      if (gApplicationObject) {
        fw::RunGuarded([] { gApplicationObject->DispatchMenuCommand(fw::cQuit); });
        return gApplicationObject->GetDocumentList().GetSize() == 0 ? 1 : 0;
      }
      return 1;
    case w32::WM_DESTROY:
      SaveFramePlacement(hwnd, gProfilePath.c_str());
      if (hwnd == gFrameWindow) gFrameWindow = nullptr;
      return 0;
    default:
      return w32::DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

bool RegisterWindowClasses() {
  w32::WNDCLASSA wc{};
  wc.lpfnWndProc = FrameWindowProc;
  wc.lpszClassName = kMainWindowClass;
  wc.lpszMenuName = "ASIMenu";
  wc.hbrBackground = reinterpret_cast<w32::HBRUSH>(6);
  return w32::RegisterClassA(&wc) != 0;
}

bool CreateFrameWindow(const char* title) {
  MakeHelpAndProfilePaths();
  const w32::RECT d = DefaultFrameRect();
  const FramePlacement p = ChooseFramePlacement(ReadStoredFrameRect(d, gProfilePath.c_str()), d);
  gFrameWindow = w32::CreateWindowExA(
      0, kMainWindowClass, title, 0x06CF0000, p.useDefault ? w32::CW_USEDEFAULT : p.x,
      p.useDefault ? 0 : p.y, p.useDefault ? w32::CW_USEDEFAULT : p.width,
      p.useDefault ? 0 : p.height, nullptr, nullptr, nullptr, nullptr);
  if (!gFrameWindow) return false;
  InstallProgramResourceTypes();
  return InitToolboxLayer();
}

void ShowFrameWindow() {
  if (!gFrameWindow) return;
  w32::ShowWindow(gFrameWindow, StoredFrameMaximized(gProfilePath.c_str()) ? w32::SW_SHOWMAXIMIZED
                                                                           : w32::SW_SHOWNORMAL);
  w32::UpdateWindow(gFrameWindow);
  w32::SetForegroundWindow(gFrameWindow);
}

}  // namespace

void ProgramSetUp() {
  InstallAlerts();
  tb::DialogPtr splash = ShowSplashDialog(false);
  fw::RunStartupStep([&] {
    InitializeAllUnits();
    auto* app = new TVRelApp();
    app->Initialize(kMainFileType, kCreator);
    app->RegisterViewCreators();
    app->LoadMenuBars();
    app->ReadPreferences();
    tb::InstallMenuBarCommandState();
    tb::SetMenuBar(tb::GetNewMBar(130));
    tb::DrawMenuBar();
    InstallFrameStatusStrip();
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
    if (tb::OpenResFile(resources) == tb::kNoResFile)
      tb::Failure(tb::kResFNotFound, 0, "cannot open " + resources);
    char title[82];
    if (LoadStringA(nullptr, kStrFrameTitle, title, sizeof title) == 0)
      std::snprintf(title, sizeof title, "Orbidraft");
    created = RegisterWindowClasses() && CreateFrameWindow(title);
  });
  if (err != tb::kNoErr) *status = 1;
  return err == tb::kNoErr && created;
}

void ProgramEnd() {
  RemoveFrameStatusStrip();
  if (gFrameWindow) w32::DestroyWindow(gFrameWindow);
  gFrameWindow = nullptr;
  if (gMutex) w32::CloseHandle(gMutex);
  gMutex = nullptr;
}

w32::HWND FrameWindow() { return gFrameWindow; }

int WinMain(const std::string& commandLine) {
  int status = 0;
  InstallSessionSignals();
  if (ProgramStart(commandLine, &status)) ProgramMain();
  ProgramEnd();
  RemoveSessionSignals();
  return status;
}

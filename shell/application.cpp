#include "shell/application.h"

#include <cstdio>

#include "core/alerts.h"
#include "core/layout_links.h"
#include "core/memory_blocks.h"
#include "core/user_abort.h"
#include "platform/resources/resource_manager.h"
#include "platform/win32/windows_api.h"
#include "shell/open_files.h"
#include "shell/program_main.h"
#include "shell/single_instance.h"
#include "views/context/output_state.h"

ORB_FW_DEFINE_CLASS(TVRelApp, TApplication)

bool AppReadyFlag = false;
TVRelApp* gApplicationObject = nullptr;
bool gShiftKeyDown = false;
bool gCommandKeyDown = false;
bool gOptionKeyDown = false;

namespace {

constexpr std::int16_t kMenuBarIds[9] = {130, 140, 135, 141, 131, 129, 132, 133, 134};
constexpr std::int16_t kMenuIdOffset = 7000;

OpenFilesProc gOpenFiles = OpenHandedOverFiles;

}  // namespace

OpenFilesProc SetOpenFilesFromWindows(OpenFilesProc proc) {
  OpenFilesProc old = gOpenFiles;
  gOpenFiles = proc ? proc : OpenHandedOverFiles;
  return old;
}

std::int32_t OpenFilesFromWindows(const std::string& path, std::int32_t code) {
  return gOpenFiles(path, code);
}

TVRelApp::TVRelApp() {
  gApplicationObject = this;
  SetAbortPollIdleProc(AppIdleWindowState);
  AppReadyFlag = false;
}

TVRelApp::~TVRelApp() {
  for (tb::Handle& h : menuBars_) h = FreeBlock(h);
  preferencesFile_.reset();
  if (gApplicationObject == this) {
    gApplicationObject = nullptr;
    SetAbortPollIdleProc(nullptr);
  }
  AppReadyFlag = false;
}

void TVRelApp::Initialize(fw::OSType mainFileType, fw::OSType creator) {
  IApplication(mainFileType, creator);
  const std::filesystem::path path = PreferencesFilePath();
  if (!path.empty()) preferencesFile_ = std::make_unique<PreferencesFile>(path);
}

// The program's view classes register themselves with their subsystems;
// none of them exists yet.
void TVRelApp::RegisterViewCreators() {}

void TVRelApp::LoadMenuBars() {
  for (int i = 0; i < 9; ++i) {
    tb::Handle bar = tb::GetResource(tb::MakeResType("MBAR"), kMenuBarIds[i]);
    if (!bar) tb::Failure(tb::kResNotFound);
    tb::DetachResource(bar);
    menuBars_[i] = bar;
  }
  // Bar 130 carries every menu id raised by 7000.
  std::span<std::uint8_t> bytes = tb::Bytes(menuBars_[0]);
  if (bytes.size() >= 2) {
    const int count = bytes[0] << 8 | bytes[1];
    for (int i = 0; i < count && 2 + 2 * i + 1 < static_cast<int>(bytes.size()); ++i) {
      std::uint8_t* p = &bytes[2 + 2 * i];
      const int id = static_cast<std::int16_t>(p[0] << 8 | p[1]) + kMenuIdOffset;
      p[0] = static_cast<std::uint8_t>(id >> 8);
      p[1] = static_cast<std::uint8_t>(id);
    }
  }
}

tb::Handle TVRelApp::GetMenuBar(std::int16_t id) const {
  for (int i = 0; i < 9; ++i)
    if (kMenuBarIds[i] == id) return menuBars_[i];
  return tb::kNoHandle;
}

void TVRelApp::ReadPreferences() {
  if (preferencesFile_) preferencesFile_->Read(&gPreferences);
  // The drawing background ('SBGC') is what the drawing context fills
  // under one-bit patterns and contrasts colours against.
  SetDrawingBackgroundColour(gPreferences.backgroundColor);
}

void TVRelApp::WritePreferences() {
  // The strips and the hint bar store their shown state here once they
  // exist (they are built with the start-up windows).
  if (preferencesFile_ && !preferencesFile_->Write(gPreferences)) {
    std::fprintf(stderr, "Orbidraft: the preferences could not be written to %s\n",
                 preferencesFile_->path().c_str());
  }
}

fw::TDocument* TVRelApp::FindDocumentByName(const std::string& name) {
  fw::TList& docs = GetDocumentList();
  for (fw::ArrayIndex i = 1; i <= docs.GetSize(); ++i) {
    auto* doc = static_cast<fw::TDocument*>(docs.At(i));
    if (doc && doc->GetTitle() == name) return doc;
  }
  return nullptr;
}

void TVRelApp::RunEventLoop() {
  if (!startupWindowsBuilt_) {
    startupWindowsBuilt_ = true;  // the start-up windows follow with their subsystems
    AppReadyFlag = true;
    if (gPendingHandOver) {
      SetLaunchWithNewDocument(false);
      const InstanceHandOver request = *gPendingHandOver;
      gPendingHandOver.reset();
      OpenFilesFromWindows(request.path, request.code);
    }
  }
  TApplication::RunEventLoop();
}

bool TVRelApp::FetchNextEvent(tb::EventRecord* event, std::uint32_t sleepTicks) {
  const bool got = TApplication::FetchNextEvent(event, sleepTicks);
  if (got) {
    NoteEventFetched();
    gShiftKeyDown = (event->modifiers & tb::shiftKey) != 0;
    gLastEventShiftDown = gShiftKeyDown;  // the snapping chain's angle snap reads it
    gCommandKeyDown = (event->modifiers & tb::cmdKey) != 0;
    gOptionKeyDown = (event->modifiers & tb::optionKey) != 0;
  }
  return got;
}

void TVRelApp::RunMenuCommand(fw::CommandNumber command) {
  if (command == fw::cQuit) WritePreferences();
  TApplication::RunMenuCommand(command);
}

void TVRelApp::ShowAboutBox() {}

void TVRelApp::SetUndoItemText(bool undo, fw::CommandNumber command) {
  if (undoTextSet_ && undo == lastUndo_ && command == lastUndoCommand_) return;
  undoTextSet_ = true;
  lastUndo_ = undo;
  lastUndoCommand_ = command;
  const bool plain = command == 0 || command == -1 || (command >= 120 && command <= 125) ||
                     (command >= 130 && command <= 135);
  TApplication::SetUndoItemText(undo, plain ? fw::cNoCommand : command);
}

void TVRelApp::HandleScriptingRequest(std::uint32_t eventClass, std::uint32_t eventId) {
  if (eventClass == tb::kCoreEventClass && eventId == tb::kAEQuitApplication) WritePreferences();
  TApplication::HandleScriptingRequest(eventClass, eventId);
}

void TVRelApp::Suspend() {
  if (w32::HWND frame = FrameWindow()) w32::ShowOwnedPopups(frame, w32::FALSE);
  TApplication::Suspend();
  suspended_ = true;
}

void TVRelApp::Resume() {
  if (w32::HWND frame = FrameWindow()) w32::ShowOwnedPopups(frame, w32::TRUE);
  TApplication::Resume();
  suspended_ = false;
}

namespace {
bool gWentToBackground = false;
}  // namespace

void AppIdleWindowState() {
  TVRelApp* app = gApplicationObject;
  w32::HWND frame = FrameWindow();
  if (!app || !frame) return;
  const bool inFront = w32::GetForegroundWindow() == frame;
  if (!inFront && !app->IsSuspended()) {
    app->Suspend();
    gWentToBackground = true;
  } else if (inFront && gWentToBackground) {
    gWentToBackground = false;
    app->Resume();
  }
}

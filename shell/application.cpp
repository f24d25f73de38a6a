#include "shell/application.h"
#include "shell/shell_helpers.h"

#include "document/document_commands.h"

#include "attributes/attributes_command.h"
#include "context/drawing_context.h"
#include "core/app_globals.h"
#include "document/command_hooks.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "document/menu_enabling.h"
#include "document/object_draw_colours.h"
#include "shell/app_menus.h"
#include "shell/startup_windows.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/dialogs/modal_suppression.h"
#include "platform/events/events.h"
#include "platform/files/special_folders.h"
#include "platform/framework/behavior.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/view_server.h"
#include "platform/windows/window_manager.h"

#include "context/output_state.h"
#include "core/alerts.h"
#include "core/layout_links.h"
#include "core/memory_blocks.h"
#include "core/user_abort.h"
#include "platform/framework/menu_command_state.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_tracking.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman.h"
#include "platform/win32/windows_api.h"
#include "shell/clipboard_services.h"
#include "shell/open_files.h"
#include "shell/program_main.h"
#include "shell/resource_link.h"
#include "shell/session_signals.h"
#include "shell/shortcuts.h"
#include "shell/single_instance.h"
#include "shell/splash.h"
#include "shell/startup_units.h"
#include "shell/window_procedures.h"
#include "views/palette_item.h"
#include "views/windows/xref_window.h"

ORB_FW_DEFINE_CLASS(TVRelApp, TApplication)

bool AppReadyFlag = false;
TVRelApp* gApplicationObject = nullptr;
bool gShiftKeyDown = false;
bool gCommandKeyDown = false;
bool gOptionKeyDown = false;

namespace {

constexpr std::int16_t kMenuBarIds[9] = {130, 140, 135, 141, 131, 129, 132, 133, 134};
constexpr std::int16_t kMenuIdOffset = 7000;

constexpr std::int16_t kUndoTextList = 250;

OpenFilesProc gOpenFiles = OpenHandedOverFiles;

// Reads the Escape key as the event fetch does on every turn, so that the
// key's state is current for the user-abort poll of the next long operation.
void PollEscapeKey() { (void)tb::EscapePressed(); }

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
  menuHooks_ = NewShellMenuHooks(*this);
  previousMenuHooks_ = SetMenuPreparationHooks(menuHooks_.get());
  SetAbortPollIdleProc(AppIdleWindowState);
  // The attribute browser's views and the command menu controls join the
  // palette items while they exist.
  SetPaletteItemRegistry(
      [](PaletteItem* item) {
        if (gApplicationObject) gApplicationObject->ForwardToPaletteA(item);
      },
      [](PaletteItem* item) {
        if (gApplicationObject) gApplicationObject->ForwardToPaletteB(item);
      });
  AppReadyFlag = false;
}

TVRelApp::~TVRelApp() {
  if (startupWindowsBuilt_) CloseStartupWindows();
  for (tb::Handle& h : menuBars_) h = FreeBlock(h);
  preferencesFile_.reset();
  if (&GetMenuPreparationHooks() == menuHooks_.get()) SetMenuPreparationHooks(previousMenuHooks_);
  if (gApplicationObject == this) {
    tb::SetMenuSelectHook(nullptr);
    ReleaseShortcutMenus();
    DisposeHintLists();
    gApplicationObject = nullptr;
    SetAbortPollIdleProc(nullptr);
    SetPaletteItemRegistry(nullptr, nullptr);
  }
  AppReadyFlag = false;
}

void TVRelApp::InstallResourceBehaviours(fw::OSType mainFileType, fw::OSType creator) {
  IApplication(mainFileType, creator);
  // The behaviour classes the lists may name.
  (void)TVlLibLink::ClassRecord();
  const tb::ResType kBehaviorListType = tb::MakeResType("BHVR");
  const tb::ResFileRef home = tb::CurResFile();
  const std::int16_t count = tb::CountResources(kBehaviorListType);
  for (std::int16_t i = 1; i <= count; ++i) {
    tb::Handle h;
    {
      tb::ResLoadScope noLoad(false);
      h = tb::GetIndResource(kBehaviorListType, i);
    }
    if (!h) tb::Failure(tb::kMemFullErr, 0, "'BHVR' resource");
    tb::ScopeExit release([h] { tb::ReleaseResource(h); });
    if (tb::HomeResFile(h) != home) continue;
    tb::LoadResource(h);
    tb::FailResError();
    const std::span<std::uint8_t> bytes = tb::Bytes(h);
    const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    // The list is made whole before any of it is attached: a damaged
    // list attaches nothing.
    for (fw::TBehavior* behavior : fw::CreateBehaviorsFromBytes(copy)) AddBehavior(behavior);
  }
}

void TVRelApp::Initialize(fw::OSType mainFileType, fw::OSType creator) {
  InstallResourceBehaviours(mainFileType, creator);
  // Events of other programs come through the hand-over socket.
  InstallAppleEventHandOver();
  // Drawings are the main kind: File > New makes one, and the framework's
  // tables know their file type and extension.
  RegisterDocumentKind({kDrawingDocumentKind, tb::FourCC("QBDa"), "OBX", "TMainDocument"});
  SetMainDocumentKind(kDrawingDocumentKind);
  // The temporary-items folder, made when missing; without it nothing that
  // needs temporary files could run, so a failure ends start-up.
  tb::FailOSErr(
      tb::FindFolder(0, tb::kTemporaryFolderType, tb::kCreateFolder, &tempVRefNum_, &tempDirID_));
  const std::filesystem::path path = PreferencesFilePath();
  if (!path.empty()) preferencesFile_ = std::make_unique<PreferencesFile>(path);
  // Without the hint lists every hint falls back to the menu texts.
  JoinHintLists();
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

void TVRelApp::RespondToCommandKey(const tb::EventRecord& event) {
  if (event.what == tb::autoKey) {
    fw::TApplication::RespondToCommandKey(event);
    return;
  }
  const auto ch = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  const bool shift = (event.modifiers & tb::shiftKey) != 0;
  const bool alt = (event.modifiers & tb::optionKey) != 0;
  const bool control = (event.modifiers & tb::controlKey) != 0;
  const bool functionKey = ch == 16;
  const std::int16_t key =
      functionKey ? static_cast<std::int16_t>((event.message & tb::keyCodeMask) >> 8) : ch;
  UpdateMenusIfNeeded();
  if (key != 0) {
    const std::int32_t choice = FindShortcutCommand(key, control, functionKey, alt, shift);
    if (choice != 0) {
      const auto menuId = static_cast<std::int16_t>(choice >> 16);
      const auto item = static_cast<std::int16_t>(choice & 0xFFFF);
      tb::HiliteMenu(0);
      const tb::MenuCommand command = tb::LookupMenuItemCommand(menuId, item);
      if (command > 0) DispatchMenuCommand(command);
      // The chosen shortcut is not looked up again as a key equivalent, so
      // it runs exactly once; the key goes on down the handler chain.
      fw::TCommandHandler::RespondToCommandKey(event);
      return;
    }
  }
  fw::TApplication::RespondToCommandKey(event);
}

void TVRelApp::RunEventLoop() {
  if (!startupWindowsBuilt_) {
    OpenStartupWindows();
    AppReadyFlag = true;
    if (gPendingHandOver) {
      SetLaunchWithNewDocument(false);
      const InstanceHandOver request = *gPendingHandOver;
      gPendingHandOver.reset();
      OpenFilesFromWindows(request.path, request.code);
      // Started to print: the program ends when the files have printed.
      if (request.code == kHandOverPrintCode) PostCommand(new TQuitAfterPrintingCommand());
    }
  }
  TApplication::RunEventLoop();
}

void TVRelApp::RouteWindowEvent(const tb::EventRecord& event) {
  if (event.what == tb::activateEvt) {
    if (!activateFlag_) return;
    tb::WindowPtr w = tb::WindowFromId(event.message);
    if (w && w->layer == tb::WindowLayer::kFloating) return;
  }
  TApplication::RouteWindowEvent(event);
}

void TVRelApp::CarryOutHandOvers() {
  // Only from the loop itself: a modal dialog or menu runs its own loop, and
  // the request waits until it has ended.
  while (AppReadyFlag && !tb::SessionEnding()) {
    const std::optional<InstanceHandOver> request = TakeQueuedHandOver();
    if (!request) break;
    SetLaunchWithNewDocument(false);
    fw::RunGuarded([&] { OpenFilesFromWindows(request->path, request->code); });
  }
}

bool TVRelApp::FetchNextEvent(tb::EventRecord* event, std::uint32_t sleepTicks) {
  // The session ends (a signal, a log-off): the quit runs from here, where
  // no modal loop is open any more.
  if (tb::SessionEnding()) {
    EndSessionNow();
    if (IsQuitting()) return false;
  }
  CarryOutHandOvers();
  DeactivateEditors();
  // An Escape pressed during a long operation is seen by the user-abort poll.
  PollEscapeKey();
  const bool got = TApplication::FetchNextEvent(event, sleepTicks);
  // The frame's size is looked at once the wait has handed its messages on:
  // a new size has then been applied to the frame's own parts.
  IdleLayoutCheck();
  if (tb::SessionEnding()) {
    EndSessionNow();
    if (IsQuitting()) return false;
  }
  // The subscriber window looks at its sources again while the program
  // idles; the re-check handles one event between rows.
  if (TXRefSubscriFloatWindow* window = XRefSubscriberWindow()) {
    SetXRefEventStep([] {
      if (gApplicationObject) gApplicationObject->ProcessPendingEvent(1);
    });
    XRefIdleCheck(*window);
  }
  if (got) {
    NoteEventFetched();
    gShiftKeyDown = (event->modifiers & tb::shiftKey) != 0;
    gLastEventShiftDown = gShiftKeyDown;  // the snapping chain's angle snap reads it
    gCommandKeyDown = (event->modifiers & tb::cmdKey) != 0;
    gOptionKeyDown = (event->modifiers & tb::optionKey) != 0;
  }
  return got;
}

void TVRelApp::DeactivateEditors() {
  auto* front = dynamic_cast<TMainDocument*>(gFrontDocument);
  DocumentCommandHooks* hooks = GetDocumentCommandHooks();
  if (!front || !hooks || !front->layout || !hooks->TextEditorActive(*front)) return;
  // The text is written back into its element, as when another command
  // runs: the view it was typed in is gone from the screen (hidden, or its
  // window minimised).
  auto* view = dynamic_cast<fw::TView*>(front->layout->view);
  if (!view) return;
  fw::TWindow* window = view->GetWindow();
  tb::WindowPtr w = window ? window->GetWMgrWindow() : nullptr;
  w32::HWND native = w ? w32::NativeWindowOf(w) : nullptr;
  const bool minimised = (w && tb::IsWindowCollapsed(w)) || (native && w32::IsIconic(native));
  if (!view->IsShownOnScreen() || minimised) hooks->CommitTextEditing(*front);
}

void TVRelApp::IdleLayoutCheck() {
  if (!startupWindowsBuilt_ || suspended_) return;
  w32::HWND frame = FrameWindow();
  w32::RECT client{};
  if (!frame || !w32::GetClientRect(frame, &client)) return;
  const std::int32_t width = client.right - client.left;
  const std::int32_t height = client.bottom - client.top;
  // A minimised frame has no client area: nothing to lay out.
  if (width <= 0 || height <= 0) return;
  if (width == checkedClientWidth_ && height == checkedClientHeight_) return;
  const bool first = checkedClientWidth_ == 0 && checkedClientHeight_ == 0;
  checkedClientWidth_ = width;
  checkedClientHeight_ = height;
  if (first) return;  // the size the bars were built for
  if (HintBarShown()) {
    RunMenuCommand(kToggleHintBarCommand);
    RunMenuCommand(kToggleHintBarCommand);
  }
  if (gPreferences.autoTile)
    if (TMainDocument* d = FrontDrawingDocument()) d->TileDocumentWindows(0);
}

void TVRelApp::DispatchEvent(const tb::EventRecord& event) {
  if ((event.what == tb::keyDown || event.what == tb::autoKey) && TranslateFrameAccelerator(event))
    return;
  TApplication::DispatchEvent(event);
}

// The About box is the splash dialog, waiting for a click or a key.
void TVRelApp::ShowAboutBox() { ShowSplashDialog(true); }

void TVRelApp::SetUndoItemText(bool undo, fw::CommandNumber command) {
  if (undoTextSet_ && undo == lastUndo_ && command == lastUndoCommand_) return;
  undoTextSet_ = true;
  lastUndo_ = undo;
  lastUndoCommand_ = command;
  const bool plain = command == 0 || command == -1 || (command >= 120 && command <= 125) ||
                     (command >= 130 && command <= 135);
  tb::Str255 pattern;
  tb::GetIndString(pattern, kUndoTextList, undo ? 1 : 2);
  if (pattern.Empty()) {
    // Without the template the framework's own text is used.
    TApplication::SetUndoItemText(undo, plain ? fw::cNoCommand : command);
    return;
  }
  // The command's name without its shortcut, access key or ellipsis: the
  // Undo item keeps its own shortcut.
  std::string name;
  if (!plain) name = fw::MenuItemName(fw::GetMenuCommandState().GetCommandText(command));
  // The items of Copy to Layer and Move to Layer name a layer: the edit
  // takes the name of their menu.
  if ((command >= 16001 && command <= 16256) || (command >= 16261 && command <= 16516)) {
    std::int16_t menuId = 0, item = 0;
    if (tb::CommandToMenuItem(command, &menuId, &item)) {
      if (tb::MenuHandle menu = tb::GetMenuHandle(menuId)) {
        tb::Str255 title;
        tb::GetMenuTitle(menu, &title);
        name = title.Str();
      }
    }
  }
  // An attribute chosen from the attribute menus has no menu item: the
  // edit is named by what it changed.
  if (!plain && name.empty()) {
    fw::TDocument* front = FrontDocument();
    auto* edit = front ? dynamic_cast<TAttributesCommand*>(front->GetLastCommand()) : nullptr;
    const std::int16_t item = edit && edit->GetCommandNumber() == command
                                  ? AttributeEditNameItem(command)
                                  : std::int16_t{0};
    if (item != 0) {
      tb::Str255 edited;
      tb::GetIndString(edited, kAttributeEditNames, item);
      name = edited.Str();
    }
  }
  std::string text = pattern.Str();
  const std::size_t at = text.find("^0");
  if (at != std::string::npos) {
    if (!name.empty()) {
      text.replace(at, 2, name);
    } else {
      // The marker goes with one blank beside it.
      std::size_t from = at, to = at + 2;
      if (from > 0 && text[from - 1] == ' ')
        --from;
      else if (to < text.size() && text[to] == ' ')
        ++to;
      text.erase(from, to - from);
    }
  }
  text += fw::MenuItemShortcut(fw::GetMenuCommandState().GetCommandText(fw::cUndo));
  if (text.size() > 255) text.resize(255);
  fw::GetMenuCommandState().SetCommandText(fw::cUndo, text);
}

void TVRelApp::HandleScriptingRequest(std::uint32_t eventClass, std::uint32_t eventId) {
  if (eventClass == tb::kCoreEventClass && eventId == tb::kAEQuitApplication) WritePreferences();
  TApplication::HandleScriptingRequest(eventClass, eventId);
}

void TVRelApp::Suspend() {
  // A number half typed into the front drawing's entry is dropped: the user
  // comes back to the tool as it stood before the entry opened.
  if (auto* front = dynamic_cast<TMainDocument*>(gFrontDocument); front && front->toolHandler)
    front->toolHandler->CancelTool(true);
  // Another program may paste what was cut or copied here.
  ExportClipboardNow();
  HideOwnedPopupWindows();
  TApplication::Suspend();
  suspended_ = true;
}

void TVRelApp::Resume() {
  // What another program put on the clipboard meanwhile becomes ours.
  ImportClipboardNow();
  ShowOwnedPopupWindows();
  TApplication::Resume();
  suspended_ = false;
}

namespace {

bool gWentToBackground = false;

// A modal dialog is up: the application must not go to the background.
bool ModalStateForbidsSuspend() {
  if (tb::ModalSuppressionDepth() > 0) return true;
  tb::WindowPtr front = tb::FrontWindow();
  return front && front->visible && front->layer == tb::WindowLayer::kModal;
}

}  // namespace

void AppIdleWindowState() {
  TVRelApp* app = gApplicationObject;
  w32::HWND frame = FrameWindow();
  if (!app || !frame) return;
  const bool inFront = w32::GetForegroundWindow() == frame;
  if (!inFront && !app->IsSuspended()) {
    if (ModalStateForbidsSuspend()) return;
    app->Suspend();
    gWentToBackground = true;
  } else if (inFront && gWentToBackground) {
    gWentToBackground = false;
    // Shown without taking the activation from whatever the user clicked.
    w32::ShowWindow(frame, w32::SW_SHOWNA);
    app->Resume();
    // The application's idle command: the framework's idle round.
    app->Idle(fw::IdlePhase::kIdleContinue);
  }
}

void ToggleDocumentFlag(std::uint8_t* flag) {
  if (!flag) return;
  if (*flag == 0 && gFrontDocument) {
    // Turning an option on turns off the colour options that exclude it:
    // the drawing's single-colour display, its drawing context's colours by
    // line weight, and the application's document flag.
    if (auto* front = dynamic_cast<TMainDocument*>(gFrontDocument)) {
      SetDocumentShowsSingleColour(*front, false);
      if (front->drawingContext) front->drawingContext->colourByWeight = false;
    }
    if (gApplicationObject) gApplicationObject->SetDocumentFlag(false);
  }
  *flag = *flag ? 0 : 1;
  // The drawings show the option at once.
  if (auto* front = dynamic_cast<TMainDocument*>(gFrontDocument)) RedrawDrawingWindows(*front);
}

ORB_FW_DEFINE_CLASS(TPostSetupMenusCommand, TCommand)

TPostSetupMenusCommand::TPostSetupMenusCommand() {
  Configure(fw::cNoCommand, gApplicationObject, false, false, nullptr);
}

void TPostSetupMenusCommand::PerformAction() {
  if (gApplicationObject) gApplicationObject->UpdateMenusIfNeeded();
}

// TVRelApp: the program's application object. It sets the framework up with
// the program's file type and creator, keeps the preferences file, loads the
// menu bars, writes the preferences when the user quits, and on the first run
// of the event loop carries out a request handed over at start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/preferences.h"
#include "document/object_draw_colours.h"
#include "platform/framework/application.h"
#include "platform/framework/command.h"
#include "platform/framework/window.h"
#include "platform/memory/memory.h"

inline constexpr fw::OSType kMainFileType = 0x51424461;  // 'QBDa'
inline constexpr fw::OSType kCreator = 0x51756272;       // 'Qubr'

// The command number of the drawing document kind.
inline constexpr fw::CommandNumber kDrawingDocumentKind = 41;

class MenuPreparationHooks;
class PaletteItem;
class T3DFloatLayerWindow;

class TVRelApp : public fw::TApplication {
  ORB_FW_DECLARE_CLASS(TVRelApp)
 public:
  TVRelApp();
  ~TVRelApp() override;

  // Framework set-up with the main type and creator; finds the preferences
  // file's place (without one the run goes on without a preferences file).
  // The framework's application set-up with the two values, then the
  // behaviours of the 'BHVR' resources of the file current now are attached
  // to the application ('BHVR' of other open files are ignored). A damaged
  // list raises its template failure; nothing of it stays attached.
  virtual void InstallResourceBehaviours(fw::OSType mainFileType, fw::OSType creator);
  virtual void Initialize(fw::OSType mainFileType, fw::OSType creator);
  virtual void RegisterViewCreators();
  // Loads the menu bars 130 (ids + 7000), 129, 140, 135, 141, 131, 132,
  // 133, 134; a missing one raises -192.
  virtual void LoadMenuBars();
  virtual void ReadPreferences();
  virtual void WritePreferences();
  // The open document whose title equals the text, in the framework's order.
  virtual fw::TDocument* FindDocumentByName(const std::string& name);

  void RunEventLoop() override;
  // Activate and deactivate events go to their windows only while the
  // activate flag is set, and never to floating windows; other events follow
  // the framework.
  void RouteWindowEvent(const tb::EventRecord& event) override;
  bool GetActivateFlag() const { return activateFlag_; }
  void SetActivateFlag(bool on) { activateFlag_ = on; }
  bool GetDocumentFlag() const { return documentFlag_; }
  void SetDocumentFlag(bool on) { documentFlag_ = on; }
  // The temporary-items folder found (or made) by Initialize, where the
  // temporary files of the core services go.
  std::int16_t GetTemporaryVolume() const { return tempVRefNum_; }
  std::int32_t GetTemporaryFolder() const { return tempDirID_; }
  // Carries out the requests other starts handed over, in arrival order,
  // once the application is ready.
  void CarryOutHandOvers();
  // The idle steps of each event fetch: an open text editor whose drawing
  // view is no longer shown is closed; a frame whose client area changed
  // size lays the hint bar out anew and, with automatic tiling, tiles the
  // front drawing's windows (the bars shown or hidden do not count).
  void DeactivateEditors();
  void IdleLayoutCheck();
  // Every event taken: marks it for the user-abort poll and keeps the
  // Shift, Command and Option states for the tools.
  bool FetchNextEvent(tb::EventRecord* event, std::uint32_t sleepTicks) override;
  // Keys of the frame's accelerator table become frame commands first.
  void DispatchEvent(const tb::EventRecord& event) override;
  void RunMenuCommand(fw::CommandNumber command) override;
  // Control keys and function keys: the shortcut table's menu choice when
  // its command is enabled, then the framework's command-key handling.
  void RespondToCommandKey(const tb::EventRecord& event) override;
  void ShowAboutBox() override;
  // Sets the Undo item's text only when the pair changed since the last
  // call; the commands 0, -1, 120 to 125 and 130 to 135 give the plain text.
  void SetUndoItemText(bool undo, fw::CommandNumber command) override;
  // A quit request from outside writes the preferences first.
  void HandleScriptingRequest(std::uint32_t eventClass, std::uint32_t eventId) override;
  // Going to the background hides the owned pop-up windows; coming back
  // shows them again.
  void Suspend() override;
  void Resume() override;
  bool IsSuspended() const { return suspended_; }
  // Interaction with the user is the framework's (allowed unless the run is
  // non-interactive): the program's answer 0 is the platform's "no error".

  // ---- Document kinds and the open dialog (document_kinds.cpp) ----
  fw::CommandNumber KindForFile(fw::CommandNumber command, fw::TFile* file) override;
  fw::TDocument* CreateDocumentForKind(fw::CommandNumber kind, fw::TFile* file) override;
  std::vector<fw::OSType> OpenableFileTypes(fw::CommandNumber command) override;
  bool ChooseDocuments(fw::CommandNumber command,
                       std::vector<std::filesystem::path>* files) override;
  // Nothing before the start-up windows exist.
  fw::TDocument* OpenNew(fw::CommandNumber kind) override;
  // An open during start-up also asks for the start-up open step.
  fw::TDocument* OpenOld(fw::CommandNumber command, const std::filesystem::path& path) override;
  // Material libraries in a list of files to open are left to their own
  // command; the rest open as documents.
  void HandleOpenEvent(const std::vector<std::filesystem::path>& files) override;
  bool StartupOpenRequested() const { return startupOpenRequested_; }
  // The kind of the file the open dialog chose last ('TEXT' files take the
  // offered kind their extension names).
  fw::OSType ChosenFileType() const { return chosenFileType_; }

  // ---- Menus (app_menus.cpp) ----
  // The application's menu preparation: the standard commands, the menus
  // that follow the front document (planes, layers, scales, windows), the
  // top bars and the bars' check marks.
  void PrepareMenus() override;
  // The bars dialog (view 2988); true when something changed.
  bool RunBarsDialog();

  // ---- The start-up and floating windows (startup_windows.cpp) ----
  // Builds the bars, the hint bar and the palette window once, on the first
  // run of the event loop.
  virtual void OpenStartupWindows();
  // Stores the flag and shows or hides the pop-up windows (the palette
  // window); before the bars exist only the flag is stored.
  virtual void SetPalettesVisible(bool visible);
  // Adds an item to (A), or takes it out of (B), the palette-items list.
  virtual void ForwardToPaletteA(PaletteItem* item);
  virtual void ForwardToPaletteB(PaletteItem* item);
  // Refreshes each palette item; with the flag also updates and redraws it.
  virtual void UpdatePaletteItems(bool update);
  // The floating symbol-library window (made by the library tools, which
  // hand it over here) and its refresh.
  // The open symbol-library window, or null.
  fw::TWindow* GetSymbolLibraryWindow() const;
  virtual void UpdateSymbolLibraryWindow(bool force);
  std::int32_t SymbolLibraryRedraws() const { return symbolLibraryRedraws_; }
  // The floating layer window (view 1008) and its refresh.
  virtual void ShowLayerFloatWindow();
  virtual void UpdateLayerFloatWindow(bool force);
  const std::vector<fw::TWindow*>& PopupWindows() const { return popupWindows_; }
  // Menus 43, 133, 134 and 36 when their source changed.
  void RebuildLayerMenus();
  // The scale items of menu 40 when they are stale.
  void RebuildScaleMenus();
  // The window items of menu 7 (30000 and up) when they are stale.
  void RebuildWindowMenu();
  // Takes the document's refresh marks of the menus and the drawing
  // windows (the menu preparation's first step).
  void FollowRefreshMarks();
  // The stale marks of the code that changes what the menus list.
  void MarkWindowMenuStale() { windowMenuStale_ = true; }
  void MarkScaleMenuStale() { scaleMenuStale_ = true; }
  void MarkToolPaletteStale() { toolPaletteStale_ = true; }
  // The option that draws the other list in one colour (command 2261).
  // The other list drawn in one colour (command 2261 switches it).
  bool OtherListUniformColour() const { return gSingleColourDisplayEnabled; }
  void SetOtherListUniformColour(bool on) { gSingleColourDisplayEnabled = on; }

  PreferencesFile* GetPreferencesFile() const { return preferencesFile_.get(); }
  tb::Handle GetMenuBar(std::int16_t id) const;
  bool StartupWindowsBuilt() const { return startupWindowsBuilt_; }
  // Marks the start-up windows built without building them (tests of the
  // bar commands' bookkeeping).
  void NoteStartupWindowsBuilt() { startupWindowsBuilt_ = true; }

 private:
  // The bars in the order of the fields: 130, 140, 135, 141, 131, 129, 132, 133, 134.
  tb::Handle menuBars_[9];
  std::unique_ptr<PreferencesFile> preferencesFile_;
  bool startupWindowsBuilt_ = false;
  bool startupOpenRequested_ = false;
  fw::OSType chosenFileType_ = 0;
  bool suspended_ = false;
  // The frame's client size at the last idle layout check.
  std::int32_t checkedClientWidth_ = 0;
  std::int32_t checkedClientHeight_ = 0;
  bool activateFlag_ = true;
  bool documentFlag_ = false;
  std::int16_t tempVRefNum_ = 0;
  std::int32_t tempDirID_ = 0;
  bool undoTextSet_ = false;
  bool lastUndo_ = false;
  fw::CommandNumber lastUndoCommand_ = 0;
  bool windowMenuStale_ = true;
  bool scaleMenuStale_ = true;
  bool toolPaletteStale_ = false;
  std::vector<fw::TWindow*> popupWindows_;
  std::vector<PaletteItem*> paletteItems_;
  std::int32_t symbolLibraryRedraws_ = 0;
  std::unique_ptr<MenuPreparationHooks> menuHooks_;
  MenuPreparationHooks* previousMenuHooks_ = nullptr;
};

// Set once the first run of the event loop has built the start-up windows;
// requests handed over before that are kept for it.
extern bool AppReadyFlag;
extern TVRelApp* gApplicationObject;

// The modifier keys of the last event taken, read by the tools.
extern bool gShiftKeyDown;
extern bool gCommandKeyDown;
extern bool gOptionKeyDown;

// Opens or prints a file handed over by a second start or kept at start.
// Until documents exist the request is reported as a file that cannot be
// opened; answers 0 when it was carried out.
using OpenFilesProc = std::int32_t (*)(const std::string& path, std::int32_t code);
OpenFilesProc SetOpenFilesFromWindows(OpenFilesProc proc);
std::int32_t OpenFilesFromWindows(const std::string& path, std::int32_t code);

// Run by long operations (through the user-abort poll): follows the frame
// going to the background (unless a modal dialog is up) and coming back
// (the frame shown without being activated) while the event loop cannot.
void AppIdleWindowState();

// Called by the document commands with the address of a one-byte display
// flag: inverts it and redraws the front document's drawing windows.
void ToggleDocumentFlag(std::uint8_t* flag);

// A framework command that brings the application's menus up to date when
// they are marked stale. The program makes none itself; it is registered
// for the commands that post it.
class TPostSetupMenusCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TPostSetupMenusCommand)
 public:
  TPostSetupMenusCommand();
  void PerformAction() override;
};

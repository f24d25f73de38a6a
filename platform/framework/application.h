// TApplication: the one application object. It runs the event loop (events
// are fetched through WaitNextEvent, idle work rides on the wait), routes
// keys and menu commands down the target chain, prepares the menus, keeps
// the documents and the table of document kinds, runs the queue of posted
// commands, follows suspend and resume, and quits after asking to save.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/command.h"
#include "platform/framework/document.h"
#include "platform/framework/list.h"

namespace fw {

// The window half of the framework routes mouse, update and activate events
// to its windows through this interface.
class WindowEventDispatcher {
 public:
  virtual ~WindowEventDispatcher() = default;
  // Answers true when a window took the event.
  virtual bool DispatchWindowEvent(const tb::EventRecord& event) = 0;
};

// One row of the table of document kinds: the kind (a command number), the
// file type and name extension of its files, and the document class made
// for it (a TDocument class registered by name).
struct DocumentKind {
  CommandNumber kind = cNoCommand;
  OSType fileType = 0;
  std::string extension;  // without the point; compared without regard to case
  std::string className;
};

// The kind a file cannot be opened as.
inline constexpr CommandNumber kNoDocumentKind = 0;

class TApplication : public TCommandHandler {
  ORB_FW_DECLARE_CLASS(TApplication)
 public:
  TApplication();
  TApplication(const TApplication&) = delete;
  ~TApplication() override;

  // Sets the main file type and creator; the application becomes the global
  // one and the end of every target chain.
  void IApplication(OSType mainFileType, OSType creator);
  OSType GetMainFileType() const { return mainFileType_; }
  OSType GetCreator() const { return creator_; }
  // The resource file that was current when the application was set up
  // (the program's own); -1 before.
  std::int16_t GetAppResFile() const { return appResFile_; }

  // ---- Running --------------------------------------------------------------
  // Runs the loop until the application quits; the failure of one event is
  // reported and the loop goes on. The first run starts with the launch
  // step (a new document unless files were opened or the flag is cleared).
  virtual void Run();
  virtual void RunEventLoop();
  // One turn of the loop: fetch one event (or idle) and handle it, then run
  // the posted commands that are ready. Answers whether an event came.
  bool PollEvent(std::uint32_t sleepTicks);
  // Handles up to `count` waiting events without waiting.
  void ProcessPendingEvent(std::int32_t count);
  // Fetches the next event; the base waits through WaitNextEvent.
  virtual bool FetchNextEvent(tb::EventRecord* event, std::uint32_t sleepTicks);
  // Sets the cursor for the place of the mouse: over the content of one of
  // the program's windows the deepest view under it decides
  // (TView::HandleCursor; a drawing view also lets its tool follow the
  // mouse), elsewhere the arrow. The loop runs it before each wait, and the
  // wait ends as soon as the mouse leaves that point.
  void SetupTheCursor();
  virtual void DispatchEvent(const tb::EventRecord& event);
  // A press in the menu bar: prepares the menus, lets the user choose and
  // hands the chosen command to the target chain like a key equivalent.
  virtual void ChooseFromMenuBar(tb::Point where);
  virtual void RouteKeyToTarget(const tb::EventRecord& event);
  virtual void RouteWindowEvent(const tb::EventRecord& event);
  // Sleep time until the next idle work is due (0 with posted commands).
  std::uint32_t GetSleepTime() const;
  bool IsQuitting() const { return quitting_; }
  void SetWindowEventDispatcher(WindowEventDispatcher* dispatcher) {
    windowDispatcher_ = dispatcher;
  }

  // ---- Idle ---------------------------------------------------------------------
  // Gives idle time to the handlers of the target chain and the cohandlers
  // whose idle frequency has passed.
  void Idle(IdlePhase phase);
  // Handlers outside the target chain that want idle time.
  void InstallCohandler(TEventHandler* handler, bool add);

  // ---- Target chain and menus ------------------------------------------------
  // The current target, or the application when there is none.
  TEventHandler* GetTarget() const;
  virtual bool SetTarget(TEventHandler* handler);
  // Runs the menu preparation round now.
  void SetupTheMenus();
  void InvalidateMenus() { menusStale_ = true; }
  void UpdateMenusIfNeeded();
  // A menu choice: prepares the menus, then hands an enabled command to the
  // target chain. Answers false for a disabled command.
  bool DispatchMenuCommand(CommandNumber command);
  // Sets the Undo item's text for an undo (true) or a redo of the command;
  // cNoCommand gives the plain item.
  virtual void SetUndoItemText(bool undo, CommandNumber command);

  void RunMenuCommand(CommandNumber command) override;
  void PrepareMenus() override;
  void RespondToCommandKey(const tb::EventRecord& event) override;

  // ---- Documents ---------------------------------------------------------------------
  TList& GetDocumentList() { return documents_; }
  void AddDocument(TDocument* document);
  // Called when a document goes away.
  void ForgetDocument(TDocument* document);
  TDocument* GetFrontDocument() const;
  // Closes every document (asking to save); a cancel stops the round.
  virtual void CloseAllDocuments(bool quitting);

  void RegisterDocumentKind(const DocumentKind& kind);
  const std::vector<DocumentKind>& GetDocumentKinds() const { return kinds_; }
  // The kind a file opens as for the command: without a file the command
  // itself; otherwise the kind whose file type or extension the file has.
  // An override may mark the file as stationery (opened as an untitled copy).
  virtual CommandNumber KindForFile(CommandNumber command, TFile* file);
  // A new document of the kind, taking the file (null for a new document).
  virtual TDocument* CreateDocumentForKind(CommandNumber kind, TFile* file);
  virtual std::vector<OSType> OpenableFileTypes(CommandNumber command);
  // A file object for a path, typed by the kinds table or by its extension.
  virtual TFile* CreateFileObject(const std::filesystem::path& path);
  // Asks for the files to open; false when cancelled.
  virtual bool ChooseDocuments(CommandNumber command, std::vector<std::filesystem::path>* files);
  // A new untitled document of the kind, with its windows.
  virtual TDocument* OpenNew(CommandNumber kind);
  // Opens a file as a document; a file already open brings its document; a
  // stationery file opens as a new untitled document with its contents.
  // A failure leaves nothing half-open behind and is passed on.
  virtual TDocument* OpenOld(CommandNumber command, const std::filesystem::path& path);
  TDocument* FindDocumentForFile(const std::filesystem::path& path) const;
  void SetMainDocumentKind(CommandNumber kind) { mainKind_ = kind; }

  // ---- Windows ---------------------------------------------------------------------
  // The windows and floating palettes, front first; the window half keeps
  // them up to date.
  TList& GetWindowList() { return windows_; }
  TList& GetPaletteList() { return palettes_; }
  TEventHandler* GetFrontWindow() const;

  // ---- The command queue ---------------------------------------------------------------
  // Posts a command to run on a later turn of the loop, after those posted
  // before it.
  virtual void QueueEvent(TCommand* command);
  void PostCommand(TCommand* command) { QueueEvent(command); }
  // Posts a command ahead of the others.
  virtual void QueueEventFirst(TCommand* command);
  std::size_t QueuedCommandCount() const { return queue_.size(); }
  // Runs the posted commands in order while the first one is ready.
  void PerformQueuedCommands();
  // Frees the posted commands whose context is going away.
  void DiscardQueuedCommandsFor(TCommandHandler* context);

  // ---- Suspend, resume, interaction, quit ---------------------------------------------------
  virtual void Suspend();
  virtual void Resume();
  bool IsInBackground() const { return inBackground_; }
  void SetNonInteractive(bool nonInteractive) { nonInteractive_ = nonInteractive; }
  bool IsNonInteractive() const { return nonInteractive_; }
  // Whether the user may be asked now.
  virtual bool InteractWithUser();
  virtual void ShowAboutBox() {}
  // A request from outside (a high-level event); the base answers the quit
  // request ('quit') by quitting.
  virtual void HandleScriptingRequest(std::uint32_t eventClass, std::uint32_t eventId);
  // The start without files: a new document when the launch flag says so.
  virtual void HandleLaunchEvent();
  // Files handed over to be opened; each is opened on its own, so that one
  // bad file (reported) does not keep the others closed.
  virtual void HandleOpenEvent(const std::vector<std::filesystem::path>& files);
  bool GetLaunchWithNewDocument() const { return launchWithNewDocument_; }
  void SetLaunchWithNewDocument(bool launch) { launchWithNewDocument_ = launch; }
  // Closes the documents, asking to save; quits when all are closed.
  virtual void Quit();
  // Ends the loop with the documents left as they are: only for an end the
  // user insisted on after a quit was refused.
  void ForceQuit() { quitting_ = true; }

 private:
  // OpenOld's work; its failures are given the file.
  TDocument* OpenOldFile(CommandNumber command, const std::filesystem::path& path);
  TList documents_;
  TList windows_;
  TList palettes_;
  TList cohandlers_;
  std::vector<DocumentKind> kinds_;
  std::deque<TCommand*> queue_;
  // Window events go to the TWindows unless another dispatcher is set.
  WindowEventDispatcher* windowDispatcher_ = nullptr;
  OSType mainFileType_ = 0;
  OSType creator_ = 0;
  std::int16_t appResFile_ = -1;
  CommandNumber mainKind_ = cNew;
  bool quitting_ = false;
  bool menusStale_ = true;
  bool inBackground_ = false;
  bool nonInteractive_ = false;
  bool launchWithNewDocument_ = true;
  bool launched_ = false;
  bool idling_ = false;
  // The point the cursor was last set for (global); the wait for the next
  // event ends when the mouse leaves it.
  tb::RgnHandle cursorRgn_;
};

// The application object, or null before one exists.
TApplication* GetApplication();

}  // namespace fw

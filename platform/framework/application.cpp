/*
 * Runs the program's main loop and owns its open documents, its queue of posted commands and the
 * table of document kinds. Each poll sets the cursor, fetches an event and sends it to the target
 * chain, the window dispatcher or the menus, or does idle work when there is none; queued commands
 * run afterwards. Whatever may change what the menus show sets menusStale_, and the menus are
 * rebuilt later, in a quiet moment or before a choice. Opening a file goes from its type or
 * extension to a document kind, then to a document that takes over the file object.
 */
#include "platform/framework/application.h"

#include <algorithm>

#include "platform/events/events.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/user_interaction.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/regions.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TApplication, TCommandHandler)

namespace {

TApplication* gApplication = nullptr;

// A default sleep for a loop with no idle work due: a second.
constexpr std::uint32_t kLongSleep = 60;

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Gives the extension without its dot and in capitals, so "notes.txt" yields "TXT"; a name with no
// extension yields an empty string. Callers put the registered extension in capitals as well
// before comparing.
std::string ExtensionOf(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  return UpperAscii(ext);
}

}  // namespace

TApplication* GetApplication() { return gApplication; }

// The first application made becomes the global one at once; IApplication later claims that place
// whether or not it is taken.
TApplication::TApplication() : windowDispatcher_(GetWindowEventRouter()) {
  if (!gApplication) gApplication = this;
}

TApplication::~TApplication() {
  // Documents still open at the end are freed without asking.
  while (documents_.GetSize() > 0) {
    auto* document = static_cast<TDocument*>(documents_.Last());
    // Taking the document out of the list first is what shortens the list and ends the loop,
    // whatever Free does.
    ForgetDocument(document);
    document->Free();
  }
  while (!queue_.empty()) {
    queue_.front()->Free();
    queue_.pop_front();
  }
  if (cursorRgn_) tb::DisposeRgn(cursorRgn_);
  if (gApplication == this) gApplication = nullptr;
}

void TApplication::IApplication(OSType mainFileType, OSType creator) {
  mainFileType_ = mainFileType;
  creator_ = creator;
  // The program's own resource file is the one current at start.
  appResFile_ = tb::CurResFile();
  gApplication = this;
  SetNextHandler(nullptr);
}

// ---- Running -----------------------------------------------------------------

void TApplication::Run() {
  // Clearing the flag lets Run be called again after a quit, while launched_ stays set so that the
  // launch step happens once per application object.
  quitting_ = false;
  // The initial state: a new document when the program starts with none.
  if (!launched_) {
    launched_ = true;
    if (documents_.IsEmpty()) RunGuarded([this] { HandleLaunchEvent(); });
  }
  RunEventLoop();
}

void TApplication::RunEventLoop() {
  while (!quitting_) PollEvent(GetSleepTime());
}

// Handles at most one event and returns whether there was one. Without an event it still does idle
// work, and the queued commands run in both cases.
bool TApplication::PollEvent(std::uint32_t sleepTicks) {
  bool got = false;
  RunGuarded([&] {
    SetupTheCursor();
    tb::EventRecord event;
    got = FetchNextEvent(&event, sleepTicks);
    if (got) {
      // An event ends a stretch of idling.
      if (idling_) {
        // The flag is cleared before the handlers are told, so a nested poll from one of them
        // doesn't announce the end a second time.
        idling_ = false;
        Idle(IdlePhase::kIdleEnd);
      }
      DispatchEvent(event);
      // A move of the mouse (the wait ended because it left the cursor's
      // point) changes nothing the menus show.
      const bool mouseMoved =
          event.what == tb::osEvt && (event.message >> 24) == tb::mouseMovedMessage;
      if (!mouseMoved) menusStale_ = true;
    } else {
      // The menus are brought up to date while nothing happens, so that the
      // bar shows the right state before the user reaches for it.
      UpdateMenusIfNeeded();
      Idle(idling_ ? IdlePhase::kIdleContinue : IdlePhase::kIdleBegin);
      idling_ = true;
    }
  });
  // Runs after the guarded part has finished, so commands posted while handling the event run in
  // this same poll.
  PerformQueuedCommands();
  return got;
}

// Stops at the first poll that finds no event, though that poll has already done its idle work. A
// count of zero or less does nothing.
void TApplication::ProcessPendingEvent(std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (!PollEvent(0)) break;
  }
}

bool TApplication::FetchNextEvent(tb::EventRecord* event, std::uint32_t sleepTicks) {
  // Passing the cursor region makes the wait end with a mouse-moved event once the mouse leaves
  // it, which gives SetupTheCursor another turn.
  return tb::WaitNextEvent(tb::everyEvent, event, sleepTicks, cursorRgn_);
}

void TApplication::SetupTheCursor() {
  if (!tb::IsWindowManagerReady()) return;
  const tb::Point mouse = tb::GetGlobalMouse();
  if (!cursorRgn_) cursorRgn_ = tb::NewRgn();
  // The region is the single pixel under the mouse: at h 100, v 50 it spans 100 to 101 and 50 to
  // 51. Any movement therefore leaves it and ends the wait.
  tb::SetRectRgn(cursorRgn_, mouse.h, mouse.v, static_cast<std::int16_t>(mouse.h + 1),
                 static_cast<std::int16_t>(mouse.v + 1));
  tb::WindowPtr w = nullptr;
  if (tb::FindWindow(mouse, &w) == tb::inContent) {
    if (TWindow* window = TWindow::FromWMgrWindow(w)) {
      // VPoint takes v before h. Subtracting the window's location turns the global mouse position
      // into one relative to the window.
      const VPoint local = VPoint{mouse.v, mouse.h} - window->GetLocation();
      if (window->HandleCursor(local)) return;
    }
  }
  // Reached when the mouse is outside window content, over a window with no TWindow, or where no
  // view chose a cursor.
  tb::SetCursor(&tb::GetArrowCursor());
}

void TApplication::DispatchEvent(const tb::EventRecord& event) {
  switch (event.what) {
    case tb::keyDown:
    case tb::autoKey:
      RouteKeyToTarget(event);
      break;
    case tb::keyUp:
      GetTarget()->HandleKeyUp(event);
      break;
    case tb::mouseDown: {
      tb::WindowPtr window = nullptr;
      // A press in the menu bar is taken here and never reaches the window dispatcher.
      if (tb::FindWindow(event.where, &window) == tb::inMenuBar) {
        ChooseFromMenuBar(event.where);
      } else {
        RouteWindowEvent(event);
      }
      break;
    }
    case tb::mouseUp:
    case tb::updateEvt:
    case tb::activateEvt:
      RouteWindowEvent(event);
      break;
    case tb::osEvt:
      // The top byte of the message tells the kinds of osEvt apart. A mouse-moved event falls
      // through with nothing done, since its work is setting the cursor on the next poll.
      if ((event.message >> 24) == tb::suspendResumeMessage) {
        if (event.message & tb::resumeFlag) {
          Resume();
        } else {
          Suspend();
        }
      }
      break;
    case tb::kHighLevelEvent: {
      // A high-level event keeps its id in the where field, v holding the upper 16 bits and h the
      // lower. With v 0x7175 and h 0x6974 the id is 0x71756974. The casts to 16 unsigned bits keep
      // a negative h from filling the upper half with ones.
      const std::uint32_t id =
          (static_cast<std::uint32_t>(static_cast<std::uint16_t>(event.where.v)) << 16) |
          static_cast<std::uint16_t>(event.where.h);
      HandleScriptingRequest(event.message, id);
      break;
    }
    default:
      break;
  }
}

void TApplication::ChooseFromMenuBar(tb::Point where) {
  // The bar shows the state of the moment before the menus open; the titles
  // lose their highlight even when the command fails.
  UpdateMenusIfNeeded();
  MenuCommandState& state = GetMenuCommandState();
  tb::ScopeExit unhilite([&state] { state.EndMenuChoice(); });
  const CommandNumber command = state.ChooseFromMenuBar(where);
  if (command != cNoCommand) DispatchMenuCommand(command);
}

void TApplication::RouteKeyToTarget(const tb::EventRecord& event) {
  TEventHandler* target = GetTarget();
  // The target gets two chances to take the raw key, and a true from either ends the handling
  // before the key is sorted into command key or typing.
  if (target->TypedKeyHook(event)) return;
  if (target->RouteKeyEvent(event)) return;
  const auto ch = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  // Character code 16 takes the command-key path even when the command modifier is up.
  if ((event.modifiers & tb::cmdKey) || ch == 16) {
    target->HandleCommandKey(event);
  } else {
    target->HandleKeyDown(event);
  }
}

void TApplication::RouteWindowEvent(const tb::EventRecord& event) {
  if (windowDispatcher_) windowDispatcher_->DispatchWindowEvent(event);
}

// The wait is the shortest time until a handler in the target chain or a cohandler is due, and at
// most kLongSleep. A handler last idled at tick 1000 with a frequency of 30 gives 20 at tick 1010,
// and 0 from tick 1030 on. Waiting commands make it 0 straight away.
std::uint32_t TApplication::GetSleepTime() const {
  if (!queue_.empty()) return 0;
  std::uint32_t sleep = kLongSleep;
  const std::uint32_t now = tb::TickCount();
  auto consider = [&](const TEventHandler* h) {
    // kMaxIdleTime means no idle calls at all, so such a handler doesn't shorten the sleep; Idle
    // skips it by the same test.
    if (h->GetIdleFreq() == kMaxIdleTime) return;
    const std::uint32_t due = h->GetLastIdle() + static_cast<std::uint32_t>(h->GetIdleFreq());
    const std::uint32_t wait = due > now ? due - now : 0;
    sleep = std::min(sleep, wait);
  };
  for (const TEventHandler* h = GetTarget(); h; h = h->GetNextHandler()) consider(h);
  for (ArrayIndex i = 1; i <= cohandlers_.GetSize(); ++i) {
    consider(static_cast<const TEventHandler*>(cohandlers_.At(i)));
  }
  return sleep;
}

// ---- Idle -----------------------------------------------------------------------

void TApplication::Idle(IdlePhase phase) {
  const std::uint32_t now = tb::TickCount();
  // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32. As only due handlers are called, one may get kIdleContinue without having had
  // kIdleBegin.
  auto due = [&](TEventHandler* h) {
    return h->GetIdleFreq() != kMaxIdleTime &&
           now - h->GetLastIdle() >= static_cast<std::uint32_t>(h->GetIdleFreq());
  };
  // The chain first; a handler that frees itself ends the walk, since the
  // rest of the chain may have changed with it.
  std::vector<TEventHandler*> chain;
  // The chain is copied first, so a handler that relinks itself doesn't change which handlers this
  // walk visits.
  for (TEventHandler* h = GetTarget(); h; h = h->GetNextHandler()) chain.push_back(h);
  for (TEventHandler* h : chain) {
    if (!due(h)) continue;
    // The time is noted before the call because the handler may be gone when HandleIdle returns.
    h->SetLastIdle(now);
    // Ending here also skips the cohandlers for this round; they stay due and get their turn at a
    // later idle.
    if (h->HandleIdle(phase)) return;
  }
  TListIterator it(&cohandlers_);
  while (auto* h = static_cast<TEventHandler*>(it.Next())) {
    if (!due(h)) continue;
    h->SetLastIdle(now);
    h->HandleIdle(phase);
  }
}

void TApplication::InstallCohandler(TEventHandler* handler, bool add) {
  if (!handler) return;
  if (add) {
    // Adding a handler twice keeps one entry, so it gets one idle call a round and a single
    // removal is enough.
    if (!cohandlers_.Contains(handler)) cohandlers_.InsertLast(handler);
  } else {
    cohandlers_.Delete(handler);
  }
}

// ---- Target chain and menus ---------------------------------------------------------

TEventHandler* TApplication::GetTarget() const {
  // The application stands in when no target is set, so callers may use the result without a null
  // test.
  TEventHandler* target = GetCurrentTarget();
  return target ? target : const_cast<TApplication*>(this);
}

bool TApplication::SetTarget(TEventHandler* handler) {
  const bool done = SetCurrentTarget(handler);
  if (done) menusStale_ = true;
  return done;
}

void TApplication::SetupTheMenus() {
  // Preparation has to begin before the chain runs, as the handlers then enable their commands on
  // top of that starting state.
  GetMenuCommandState().BeginPreparation();
  GetTarget()->HandleSetupMenus();
  menusStale_ = false;
}

void TApplication::UpdateMenusIfNeeded() {
  if (menusStale_) SetupTheMenus();
}

bool TApplication::DispatchMenuCommand(CommandNumber command) {
  // The menus are rebuilt here even when not marked stale, so the enabled test reflects this
  // moment. A command key can arrive with no menu opened beforehand.
  SetupTheMenus();
  if (!GetMenuCommandState().IsCommandEnabled(command)) return false;
  GetTarget()->HandleMenuCommand(command);
  // The command may have changed anything the menus show, so the state built just above no longer
  // counts.
  menusStale_ = true;
  return true;
}

// "Undo" or "Redo", followed by the name of the command's menu item; the
// Undo item keeps its own shortcut.
std::string StandardUndoItemText(bool undo, CommandNumber command) {
  // A command whose item is named "Paste" gives "Undo Paste" or "Redo Paste"; cNoCommand or an
  // unnamed item leaves the bare word.
  std::string text = undo ? "Undo" : "Redo";
  if (command != cNoCommand) {
    const std::string name = MenuItemName(GetMenuCommandState().GetCommandText(command));
    if (!name.empty()) text += " " + name;
  }
  // The shortcut is read from the present text of the Undo item, so this must be worked out before
  // that text is replaced. Both callers do so by passing the result straight to SetCommandText.
  return text + MenuItemShortcut(GetMenuCommandState().GetCommandText(cUndo));
}

void TApplication::SetUndoItemText(bool undo, CommandNumber command) {
  GetMenuCommandState().SetCommandText(cUndo, StandardUndoItemText(undo, command));
}

// Works without an application object too, by setting the item's text directly.
void SetUndoItemTextFor(bool undo, CommandNumber command) {
  if (TApplication* app = GetApplication()) {
    app->SetUndoItemText(undo, command);
  } else {
    GetMenuCommandState().SetCommandText(cUndo, StandardUndoItemText(undo, command));
  }
}

void TApplication::RunMenuCommand(CommandNumber command) {
  switch (command) {
    case cAboutApp:
      ShowAboutBox();
      return;
    case cNew:
      OpenNew(mainKind_);
      return;
    case cOpen: {
      std::vector<std::filesystem::path> files;
      // A cancelled or empty choice ends the command quietly.
      if (ChooseDocuments(command, &files)) HandleOpenEvent(files);
      return;
    }
    case cQuit:
      Quit();
      return;
    default:
      TCommandHandler::RunMenuCommand(command);
  }
}

void TApplication::RespondToCommandKey(const tb::EventRecord& event) {
  // A command key that no handler took chooses its menu command.
  const auto ch = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  const CommandNumber command = GetMenuCommandState().CommandForKey(ch);
  if (command != cNoCommand) {
    // The result is ignored: a key that belongs to a disabled command counts as handled and isn't
    // passed on.
    DispatchMenuCommand(command);
    return;
  }
  TCommandHandler::RespondToCommandKey(event);
}

void TApplication::PrepareMenus() {
  // The plain Undo item unless a command context in the chain has a command.
  SetUndoItemText(true, cNoCommand);
  TCommandHandler::PrepareMenus();
  Enable(cAboutApp, true);
  // New needs a registered kind to create, so an empty table leaves it disabled.
  Enable(cNew, !kinds_.empty());
  Enable(cOpen, true);
  Enable(cQuit, true);
}

// ---- Documents -------------------------------------------------------------------------

void TApplication::AddDocument(TDocument* document) {
  if (!document || documents_.Contains(document)) return;
  // New documents go to the front, which is where GetFrontDocument and CloseAllDocuments look; the
  // destructor works from the other end.
  documents_.InsertFirst(document);
  document->SetNextHandler(this);
  document->SetOwningApplication(this);
  menusStale_ = true;
}

// Only breaks the link between the two; freeing the document is left to the caller. The owner is
// cleared only if it is this application, so a document already handed to another keeps its new
// one.
void TApplication::ForgetDocument(TDocument* document) {
  documents_.Delete(document);
  if (document && document->GetOwningApplication() == this) document->SetOwningApplication(nullptr);
  menusStale_ = true;
}

TDocument* TApplication::GetFrontDocument() const {
  return static_cast<TDocument*>(documents_.First());
}

void TApplication::CloseAllDocuments(bool quitting) {
  // A cancel (or a failed save) stops the round with that document open.
  while (documents_.GetSize() > 0) {
    auto* document = static_cast<TDocument*>(documents_.First());
    document->Close(quitting);
    // A document that stayed in the list after closing would loop forever.
    if (documents_.First() == document) documents_.Delete(document);
  }
}

// Registering a kind again replaces its entry in place. Its position is kept, which matters
// because KindForFile takes the first entry that matches.
void TApplication::RegisterDocumentKind(const DocumentKind& kind) {
  for (auto& existing : kinds_) {
    if (existing.kind == kind.kind) {
      existing = kind;
      return;
    }
  }
  kinds_.push_back(kind);
}

// The file type is tried against all kinds before any extension is looked at, so a type match wins
// over an extension match earlier in the table. With no file, the command itself is taken as the
// kind.
CommandNumber TApplication::KindForFile(CommandNumber command, TFile* file) {
  if (!file) return command;
  const std::string ext = ExtensionOf(file->GetPath());
  for (const auto& kind : kinds_) {
    // Type 0 marks a kind without a file type; without this test it would match any file whose
    // type is 0.
    if (kind.fileType != 0 && kind.fileType == file->GetFileType()) return kind.kind;
  }
  for (const auto& kind : kinds_) {
    if (!kind.extension.empty() && UpperAscii(kind.extension) == ext) return kind.kind;
  }
  return kNoDocumentKind;
}

// Takes over the file in every case: it goes to a file-based document, or is freed if the call
// fails or the document has no use for files. Callers must drop their own guard first. A null file
// is allowed and stands for a new document.
TDocument* TApplication::CreateDocumentForKind(CommandNumber kind, TFile* file) {
  tb::OnFailure freeFile([file] { FreeIfObject(file); });
  const DocumentKind* entry = nullptr;
  for (const auto& k : kinds_) {
    if (k.kind == kind) entry = &k;
  }
  if (!entry) tb::Failure(tb::kParamErr, 0, "no document kind " + std::to_string(kind));
  auto* document = static_cast<TDocument*>(NewObjectByClassName(entry->className, "TDocument"));
  tb::OnFailure freeDocument([document] { document->Free(); });
  document->IDocument(entry->fileType, creator_);
  if (auto* fileBased = dynamic_cast<TFileBasedDocument*>(document)) {
    // Disarmed before Configure, since the document is responsible for the file from there on and
    // a second free must not follow.
    freeFile.Disarm();
    fileBased->Configure(file, 0);
  } else {
    FreeIfObject(file);
    freeFile.Disarm();
  }
  freeDocument.Disarm();
  return document;
}

std::vector<OSType> TApplication::OpenableFileTypes(CommandNumber) {
  std::vector<OSType> types;
  for (const auto& kind : kinds_) {
    if (kind.fileType != 0) types.push_back(kind.fileType);
  }
  return types;
}

// The type starts as the one the system derives from the name, and a registered kind with the same
// extension overrides it. If several kinds share the extension, the last one counts.
TFile* TApplication::CreateFileObject(const std::filesystem::path& path) {
  auto* file = new TFile();
  OSType type = tb::FileTypeForName(path.filename().string());
  const std::string ext = ExtensionOf(path);
  for (const auto& kind : kinds_) {
    if (!kind.extension.empty() && UpperAscii(kind.extension) == ext) type = kind.fileType;
  }
  file->IFile(type, creator_, true, ResourceForkUsage::kNotUsed, false);
  file->Specify(path);
  return file;
}

bool TApplication::ChooseDocuments(CommandNumber command,
                                   std::vector<std::filesystem::path>* files) {
  // A non-interactive run returns before any dialog is asked for, and the caller sees the same
  // result as a cancel.
  if (!InteractWithUser()) return false;
  return GetUserInteraction().ChooseFilesToOpen(command, files) && !files->empty();
}

TDocument* TApplication::OpenNew(CommandNumber kind) {
  TDocument* document = CreateDocumentForKind(kind, nullptr);
  tb::OnFailure freeDocument([document] { document->Free(); });
  document->DoInitialState();
  document->MakeUntitledTitle();
  document->BuildWindows(false);
  // The document must be in the list before its windows are shown, because the check at the end
  // tells by its absence that it closed itself. That check compares the pointer without following
  // it, so a freed document does no harm.
  AddDocument(document);
  document->ShowWindowsAfterOpening(false);
  freeDocument.Disarm();
  // A document that closes itself once shown (a modal editor) is gone.
  return documents_.Contains(document) ? document : nullptr;
}

TDocument* TApplication::FindDocumentForFile(const std::filesystem::path& path) const {
  std::error_code ec;
  for (ArrayIndex i = 1; i <= documents_.GetSize(); ++i) {
    auto* document = dynamic_cast<TFileBasedDocument*>(documents_.At(i));
    // Untitled documents have no path to compare and are passed over.
    if (!document || !document->GetFile() || !document->GetFile()->HasSpecification()) continue;
    const auto& own = document->GetFile()->GetPath();
    // The plain comparison comes first; equivalent then catches two spellings of one file on disk.
    // Its errors go to ec instead of being thrown, and count as no match.
    if (own == path || std::filesystem::equivalent(own, path, ec)) return document;
  }
  return nullptr;
}

TDocument* TApplication::OpenOld(CommandNumber command, const std::filesystem::path& path) {
  // Every failure of the open names the file (unless it names another).
  return tb::WithFile(path.string(), tb::FileAction::kOpen,
                      [&] { return OpenOldFile(command, path); });
}

TDocument* TApplication::OpenOldFile(CommandNumber command, const std::filesystem::path& path) {
  // A file that is already open gives back its document, so nothing is read twice.
  if (TDocument* open = FindDocumentForFile(path)) return open;
  TFile* file = CreateFileObject(path);
  tb::OnFailure freeFile([file] { file->Free(); });
  std::int16_t exists = file->CheckExists();
  if (exists != tb::kNoErr) tb::Failure(exists, 0, path.string());
  const CommandNumber kind = KindForFile(command, file);
  if (kind == kNoDocumentKind) {
    tb::Failure(tb::kGenericErr, tb::kUnknownFileKindMessage,
                "this kind of file cannot be opened: " + path.string());
  }
  // CreateDocumentForKind frees the file itself when it fails, so keeping this guard armed would
  // free it twice.
  freeFile.Disarm();
  TDocument* document = CreateDocumentForKind(kind, file);
  // From here the document owns the file: freeing it frees everything made.
  tb::OnFailure freeDocument([document] { document->Free(); });
  auto* fileBased = dynamic_cast<TFileBasedDocument*>(document);
  // This test must stay ahead of any further use of file: for a document that isn't file based,
  // CreateDocumentForKind has already freed it.
  if (!fileBased) tb::Failure(tb::kParamErr, 0, "the document kind has no files");
  fileBased->ReadFromFile(false);
  if (file->IsStationery()) {
    // A template: the document keeps its contents but not the file.
    file->ClearSpecification();
    file->SetStationery(false);
    fileBased->MakeUntitledTitle();
  } else {
    fileBased->SetTitle(file->GetName());
  }
  fileBased->BuildWindows(false);
  AddDocument(fileBased);
  fileBased->ShowWindowsAfterOpening(false);
  freeDocument.Disarm();
  return documents_.Contains(fileBased) ? fileBased : nullptr;
}

TEventHandler* TApplication::GetFrontWindow() const {
  return static_cast<TEventHandler*>(windows_.First());
}

// ---- The command queue ----------------------------------------------------------------------

// A command posted after the loop chose its sleep (from a fetch hook, or
// just before the wait) runs without waiting out that sleep.
void TApplication::QueueEvent(TCommand* command) {
  if (!command) return;
  queue_.push_back(command);
  tb::CutNextWait();
}

// Puts the command ahead of those already waiting; otherwise the same as QueueEvent.
void TApplication::QueueEventFirst(TCommand* command) {
  if (!command) return;
  queue_.push_front(command);
  tb::CutNextWait();
}

void TApplication::PerformQueuedCommands() {
  // Only the commands posted before this turn run now; those they post wait
  // for the next turn.
  std::size_t count = queue_.size();
  // The queue is tested as well as the count, because a running command may discard others and
  // leave fewer than were counted.
  while (count-- > 0 && !queue_.empty()) {
    TCommand* command = queue_.front();
    // A command that isn't ready holds back the ones behind it, which keeps them in posting order.
    if (!command->ReadyToRun()) break;
    // Removed before it runs, so a command that polls for events itself isn't started again from
    // the queue.
    queue_.pop_front();
    RunGuarded([&] {
      TCommandHandler* context = command->GetContext() ? command->GetContext() : this;
      context->PerformCommand(command);
    });
    menusStale_ = true;
  }
}

// Frees the waiting commands of one context. PerformQueuedCommands calls into a command's context,
// so this has to happen before that context is freed.
void TApplication::DiscardQueuedCommandsFor(TCommandHandler* context) {
  for (auto it = queue_.begin(); it != queue_.end();) {
    if ((*it)->GetContext() == context) {
      (*it)->Free();
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- Suspend, resume, quit ---------------------------------------------------------------------

void TApplication::Suspend() {
  inBackground_ = true;
  SuspendResumeWindows(false);
}

void TApplication::Resume() {
  inBackground_ = false;
  menusStale_ = true;
  SuspendResumeWindows(true);
}

bool TApplication::InteractWithUser() { return !nonInteractive_; }

void TApplication::HandleScriptingRequest(std::uint32_t eventClass, std::uint32_t eventId) {
  if (eventClass == tb::kCoreEventClass && eventId == tb::kAEQuitApplication) Quit();
}

void TApplication::HandleLaunchEvent() {
  if (launchWithNewDocument_ && !kinds_.empty()) OpenNew(mainKind_);
}

void TApplication::HandleOpenEvent(const std::vector<std::filesystem::path>& files) {
  // Each file has a guard of its own, so one that can't be opened doesn't stop those after it.
  for (const auto& path : files) RunGuarded([&] { OpenOld(cOpen, path); });
}

void TApplication::Quit() {
  CloseAllDocuments(true);
  // Reached only if every document closed; a cancel leaves CloseAllDocuments early and the loop
  // goes on.
  quitting_ = true;
}

}  // namespace fw

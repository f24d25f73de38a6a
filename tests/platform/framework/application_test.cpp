// A small application built from the framework's classes: one document kind
// whose files hold a magic word and a text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>

#include "platform/framework/application.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/file_stream.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/user_interaction.h"
#include "tests/platform/framework/test_folder.h"

namespace fw {
namespace {

using testing::Entries;
using testing::ReadAll;
using testing::TestFolder;
using testing::WriteAll;

// SetUp registers the document kind under this number and makes it the main kind. The stationery
// test also returns it from KindForFile, for a file extension that the registration does not list.
constexpr CommandNumber kTextKind = 4100;
constexpr CommandNumber cAppendText = 4200;
// DoWrite puts these four bytes before the text and DoRead demands them, so a document with the
// text "hello" is the nine bytes "TDOChello" on disk. Tests compare whole files against this form.
const std::string kMagic = "TDOC";

// The window constructor and destructor keep this count. It lets a test see that closing or
// rejecting a document also destroyed its window, without holding a pointer to a window that may
// be gone.
int gWindowsAlive = 0;

class TTextWindow : public TEventHandler {
 public:
  TTextWindow() { ++gWindowsAlive; }
  ~TTextWindow() override { --gWindowsAlive; }
  std::vector<std::string> keys;
  void RespondToKeyDown(const tb::EventRecord& e) override {
    // The character is the low byte of the event's message; the higher bits are masked off before
    // it is recorded.
    keys.push_back(std::string(1, static_cast<char>(e.message & 0xFF)));
  }
};

// SetUp names this class by the string "TTextDocument" when it registers the kind, so the class
// name, the declare and define macros and that string have to stay in step.
class TTextDocument : public TFileBasedDocument {
  ORB_FW_DECLARE_CLASS(TTextDocument)
 public:
  std::string text;
  // Makes DoWrite fail after the magic word has gone out, so the failure comes when the output is
  // already partly written.
  bool failWriteMidway = false;
  // Handed back by DoNeedDiskSpace. Zero lets ordinary saves pass; the disk-room test sets it to
  // INT64_MAX, more than a disk can offer.
  std::int64_t neededBytes = 0;

  std::int64_t DoNeedDiskSpace(const TFile&) override { return neededBytes; }

  void DoInitialState() override { text.clear(); }
  void ReleaseContents() override { text.clear(); }
  // The window is not deleted here or in the tests: it goes with the document, as the return of
  // gWindowsAlive to 0 after a close shows.
  void BuildWindows(bool) override { AddWindow(new TTextWindow()); }
  // A wrong magic word and a file shorter than four bytes both end in kEofErr, the first through
  // the explicit check and the second through ReadBytes. The text is assigned after the check, so
  // a rejected file does not reach it.
  void DoRead(TFile& file, bool) override {
    TFileStream stream(&file);
    std::string magic(4, '\0');
    stream.ReadBytes(magic.data(), 4);
    if (magic != kMagic) tb::Failure(tb::kEofErr, 0, "not a text document");
    // The length has to be taken after the magic word is read. For "TDOChello" four of nine bytes
    // are consumed, BytesLeft gives 5, and those five become the text; a file of just the magic
    // word gives an empty text.
    text.assign(static_cast<std::size_t>(stream.BytesLeft()), '\0');
    stream.ReadBytes(text.data(), static_cast<std::int32_t>(text.size()));
  }
  void DoWrite(TFile& file, bool) override {
    TFileStream stream(&file);
    stream.WriteBytes(kMagic.data(), 4);
    if (failWriteMidway) tb::Failure(tb::kDskFulErr, 0, "disk full");
    stream.WriteBytes(text.data(), static_cast<std::int32_t>(text.size()));
  }
  void RunMenuCommand(CommandNumber command) override;
  // The inherited commands are set up first, then Append Text is enabled. Since the document does
  // this and not the application, the command stays disabled while no document is open, which
  // DisabledMenuCommandsAreNotRun relies on.
  void PrepareMenus() override {
    TFileBasedDocument::PrepareMenus();
    Enable(cAppendText, true);
  }
};
ORB_FW_DEFINE_CLASS(TTextDocument, TFileBasedDocument)

class TAppendCommand : public TCommand {
 public:
  TAppendCommand(TTextDocument* doc, std::string more) : doc_(doc), more_(std::move(more)) {
    // The command carries the number cAppendText, under which the table holds "Append Text"; that
    // is how the undo item comes to read "Undo Append Text".
    Configure(cAppendText, doc, true, true, nullptr);
  }
  void PerformAction() override { doc_->text += more_; }
  // Undo cuts the appended length off the end, so it is right only while the added text is still
  // the tail: "hello world" has 11 characters, less 6 for " world" leaves "hello".
  void UndoAction() override { doc_->text.resize(doc_->text.size() - more_.size()); }

 private:
  TTextDocument* doc_;
  std::string more_;
};

// Defined after TAppendCommand because creating one needs the complete class. Commands other than
// cAppendText must go on to the base class, or saving, closing and reverting would stop working
// for this document.
void TTextDocument::RunMenuCommand(CommandNumber command) {
  if (command == cAppendText) {
    PerformCommand(new TAppendCommand(this, " world"));
    return;
  }
  TFileBasedDocument::RunMenuCommand(command);
}

// Answers the framework's questions from a script.
class ScriptedInteraction : public UserInteraction {
 public:
  // Answers are taken from the front, one per question. When a queue is empty the user counts as
  // having cancelled, so a question that a test did not plan for leaves the document open instead
  // of discarding it.
  std::deque<SaveChangesAnswer> saveAnswers;
  std::deque<std::filesystem::path> saveFiles;
  std::deque<std::filesystem::path> openFiles;
  // Counts the save questions, including those answered by the default cancel, so a test can prove
  // that a clean document was not asked about.
  int questions = 0;

  SaveChangesAnswer AskSaveChanges(TDocument&, bool) override {
    ++questions;
    if (saveAnswers.empty()) return SaveChangesAnswer::kCancel;
    auto a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
  }
  bool ChooseSaveFile(TDocument&, CommandNumber, const std::string&,
                      std::filesystem::path* chosen) override {
    // Returning false stands for a cancelled dialog, and the chosen path is then left untouched.
    // The Save As test uses this by leaving the queue empty.
    if (saveFiles.empty()) return false;
    *chosen = saveFiles.front();
    saveFiles.pop_front();
    return true;
  }
  bool ChooseFilesToOpen(CommandNumber, std::vector<std::filesystem::path>* chosen) override {
    if (openFiles.empty()) return false;
    // One call hands over the whole list, like a dialog with several files selected. The list is
    // then emptied, so a second Open without new files is a cancel.
    chosen->assign(openFiles.begin(), openFiles.end());
    openFiles.clear();
    return true;
  }
};

// SetUp puts the table and the scripted user in place of the process-wide ones and TearDown puts
// the old ones back. The members' order matters: app is declared last and so destroyed first,
// while the folder, table, interaction and reporter that its open documents may still need exist.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Events and the current target are shared by the whole process, so leftovers of an earlier
    // test are dropped before this one begins.
    tb::ResetEvents();
    SetCurrentTarget(nullptr);
    previousState_ = SetMenuCommandState(&table);
    previousInteraction_ = SetUserInteraction(&interaction);
    table.DeclareCommand(cUndo, "Undo");
    table.DeclareCommand(cAppendText, "Append Text", 'T');
    app.IApplication(tb::FourCC("TDOC"), tb::FourCC("Test"));
    app.RegisterDocumentKind({kTextKind, tb::FourCC("TDOC"), "tdoc", "TTextDocument"});
    app.SetMainDocumentKind(kTextKind);
    gWindowsAlive = 0;
  }
  // This runs before the members are destroyed, so the process-wide pointers are already back on
  // their former objects when table and interaction go away.
  void TearDown() override {
    SetCurrentTarget(nullptr);
    SetUserInteraction(previousInteraction_);
    SetMenuCommandState(previousState_);
  }

  // Writes a file that DoRead accepts. Tests that need a malformed file call WriteAll directly,
  // since the magic word is added here.
  std::filesystem::path MakeFile(const std::string& name, const std::string& text) {
    auto path = folder / name;
    WriteAll(path, kMagic + text);
    return path;
  }
  TTextDocument* Open(const std::filesystem::path& path) {
    // The result is null when no document was opened or when it is of another class, so callers
    // assert it before use.
    return dynamic_cast<TTextDocument*>(app.OpenOld(cOpen, path));
  }

  TestFolder folder;
  CommandStateTable table;
  ScriptedInteraction interaction;
  RecordingFailureReporter reporter;
  // Must come after reporter, whose address it takes. Being destroyed in reverse order, it goes
  // first.
  ScopedFailureReporter scopedReporter{&reporter};
  MenuCommandState* previousState_ = nullptr;
  UserInteraction* previousInteraction_ = nullptr;
  TApplication app;
};

TEST_F(ApplicationTest, OpensEditsSavesAndClosesADocumentOfTheKind) {
  auto path = MakeFile("a.tdoc", "hello");
  TTextDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->text, "hello");
  EXPECT_EQ(doc->GetTitle(), "a.tdoc");
  EXPECT_EQ(app.GetFrontDocument(), doc);
  EXPECT_EQ(gWindowsAlive, 1);
  EXPECT_EQ(Open(path), doc);  // the same file brings the same document

  // With the window as target, the menu command has to travel up the chain from the window to its
  // document to be carried out. The list counts from 1.
  SetCurrentTarget(doc->GetWindowList().AtAs<TEventHandler>(1));
  EXPECT_TRUE(app.DispatchMenuCommand(cAppendText));
  EXPECT_EQ(doc->text, "hello world");
  EXPECT_TRUE(doc->UnsavedChanges());
  app.SetupTheMenus();
  EXPECT_EQ(table.GetCommandText(cUndo), "Undo Append Text");
  EXPECT_TRUE(table.IsCommandEnabled(cSave));

  EXPECT_TRUE(app.DispatchMenuCommand(cSave));
  EXPECT_EQ(ReadAll(path), "TDOChello world");
  EXPECT_FALSE(doc->UnsavedChanges());
  // The save leaves the undo in place: undoing makes the document differ again.
  EXPECT_TRUE(app.DispatchMenuCommand(cUndo));
  // The file still holds "hello world" from the save while the text is back to "hello", so the
  // document differs from its file although its last command is undone.
  EXPECT_EQ(doc->text, "hello");
  EXPECT_TRUE(doc->UnsavedChanges());
  app.SetupTheMenus();
  EXPECT_EQ(table.GetCommandText(cUndo), "Redo Append Text");

  interaction.saveAnswers = {SaveChangesAnswer::kDontSave};
  EXPECT_TRUE(app.DispatchMenuCommand(cClose));
  EXPECT_EQ(interaction.questions, 1);
  EXPECT_EQ(app.GetDocumentList().GetSize(), 0);
  EXPECT_EQ(gWindowsAlive, 0);
  EXPECT_EQ(ReadAll(path), "TDOChello world");
  EXPECT_EQ(GetCurrentTarget(),
            &app);  // the role went up the chain as the window and document died
  app.SetupTheMenus();
  EXPECT_EQ(table.GetCommandText(cUndo), "Undo");
  EXPECT_FALSE(table.IsCommandEnabled(cUndo));
  EXPECT_FALSE(table.IsCommandEnabled(cClose));
}

TEST_F(ApplicationTest, SaveAsWritesANewFileSaveACopyKeepsTheOwnAndRevertRestores) {
  auto a = MakeFile("a.tdoc", "one");
  TTextDocument* doc = Open(a);
  ASSERT_NE(doc, nullptr);
  doc->HandleMenuCommand(cAppendText);

  // The document moves to the new file: b.tdoc gets the edited text, a.tdoc keeps "one", and the
  // title, file and change count follow b.tdoc.
  interaction.saveFiles = {folder / "b.tdoc"};
  doc->HandleMenuCommand(cSaveAs);
  EXPECT_EQ(ReadAll(folder / "b.tdoc"), "TDOCone world");
  EXPECT_EQ(ReadAll(a), "TDOCone");
  EXPECT_EQ(doc->GetTitle(), "b.tdoc");
  EXPECT_EQ(doc->GetFile()->GetPath(), folder / "b.tdoc");
  EXPECT_EQ(doc->GetChangeCount(), 0);

  interaction.saveFiles = {folder / "c.tdoc"};
  doc->HandleMenuCommand(cAppendText);
  doc->HandleMenuCommand(cSaveCopy);
  // The copy holds both appended pieces, but b.tdoc still has one. The document therefore stays
  // changed, and the revert below goes back to "one world" from b.tdoc, not to the copy.
  EXPECT_EQ(ReadAll(folder / "c.tdoc"), "TDOCone world world");
  EXPECT_EQ(doc->GetFile()->GetPath(), folder / "b.tdoc");
  EXPECT_TRUE(doc->UnsavedChanges());

  doc->HandleMenuCommand(cRevert);
  EXPECT_EQ(doc->text, "one world");
  EXPECT_EQ(doc->GetChangeCount(), 0);

  // A cancelled Save As changes nothing and shows no alert.
  doc->HandleMenuCommand(cAppendText);
  // The queue of save files is empty by now, so the dialog is cancelled. A cancel ends the command
  // but is reported neither as an error code nor as an alert.
  EXPECT_EQ(RunGuarded([&] { doc->HandleMenuCommand(cSaveAs); }), tb::kNoErr);
  EXPECT_TRUE(reporter.reports.empty());
  EXPECT_TRUE(doc->UnsavedChanges());
  // Four bytes of magic word and nine of "one world" make 13; had the cancelled save written the
  // last append, there would be 19.
  EXPECT_EQ(std::filesystem::file_size(folder / "b.tdoc"), 13u);
}

TEST_F(ApplicationTest, RejectedFilesLeaveNoDocumentOrWindowBehindAndShowTheAlert) {
  struct Case {
    const char* name;
    std::string file;  // created when not empty
    std::string contents;
    tb::OSErr code;
  };
  // The cases fail at different stages: the magic word does not match, two bytes are there where
  // four are read, no file exists, and the extension belongs to no registered kind although the
  // contents are good.
  const Case cases[] = {
      {"reader rejects", "bad.tdoc", "XXXXhello", tb::kEofErr},
      {"too short", "short.tdoc", "TD", tb::kEofErr},
      {"missing", "", "", tb::kFnfErr},
      {"unknown kind", "notes.xyz", "TDOCx", tb::kGenericErr},
  };
  for (const Case& c : cases) {
    reporter.reports.clear();
    // An empty name stands for a file that is never created; "none.tdoc" has the registered
    // extension, so the missing file is the reason for the failure and not an unknown kind.
    auto path = folder / (c.file.empty() ? "none.tdoc" : c.file);
    if (!c.file.empty()) WriteAll(path, c.contents);
    EXPECT_EQ(RunGuarded([&] { app.OpenOld(cOpen, path); }), c.code) << c.name;
    ASSERT_EQ(reporter.reports.size(), 1u) << c.name;
    EXPECT_EQ(reporter.reports[0].code, c.code) << c.name;
    EXPECT_EQ(app.GetDocumentList().GetSize(), 0) << c.name;
    EXPECT_EQ(gWindowsAlive, 0) << c.name;
  }
}

TEST_F(ApplicationTest, FailedSaveLeavesThePreviousFileIntact) {
  auto path = MakeFile("a.tdoc", "keep me");
  TTextDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  doc->HandleMenuCommand(cAppendText);
  doc->failWriteMidway = true;
  EXPECT_EQ(RunGuarded([&] { doc->HandleMenuCommand(cSave); }), tb::kDskFulErr);
  EXPECT_EQ(ReadAll(path), "TDOCkeep me");
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"a.tdoc"});  // no temporary left
  EXPECT_TRUE(doc->UnsavedChanges());

  // A folder that cannot be written to: the old file stays as it was.
  doc->failWriteMidway = false;
  // Root may write to a folder whatever its permission bits say, so this part would not fail as
  // expected there and is skipped.
  if (geteuid() != 0) {
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_NE(RunGuarded([&] { doc->HandleMenuCommand(cSave); }), tb::kNoErr);
    // The permission comes back at once, because the save below and the removal of the test folder
    // both need a writable folder.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(ReadAll(path), "TDOCkeep me");
  }
  // Neither failure lost the edit or the file, so the same document saves normally once nothing
  // stands in the way.
  doc->HandleMenuCommand(cSave);
  EXPECT_EQ(ReadAll(path), "TDOCkeep me world");
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"a.tdoc"});
}

// The mode is 0640, which a newly created file would not normally have. A save that put a new file
// in place without carrying the mode over would show here.
TEST_F(ApplicationTest, SavedFileKeepsTheAccessModeOfTheOneItReplaces) {
  auto path = MakeFile("a.tdoc", "x");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  TTextDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  doc->HandleMenuCommand(cAppendText);
  doc->HandleMenuCommand(cSave);
  // Masking with perms::all compares the nine read, write and execute bits and leaves out the
  // set-id and sticky bits.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

// A save that replaced the path it was given would turn the link into a plain file and leave
// real.tdoc at "TDOCx". Both checks are needed to rule that out.
TEST_F(ApplicationTest, SavingThroughALinkReplacesTheFileItLeadsTo) {
  auto real = MakeFile("real.tdoc", "x");
  auto link = folder / "link.tdoc";
  std::filesystem::create_symlink(real, link);
  TTextDocument* doc = Open(link);
  ASSERT_NE(doc, nullptr);
  doc->HandleMenuCommand(cAppendText);
  doc->HandleMenuCommand(cSave);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(real), "TDOCx world");
}

TEST_F(ApplicationTest, MenusAreBroughtUpToDateWhileIdle) {
  TTextDocument* doc = Open(MakeFile("m.tdoc", ""));
  ASSERT_NE(doc, nullptr);
  app.SetTarget(doc);
  // No event is waiting, so this turn is idle, and the menus are updated without a call to
  // SetupTheMenus. Revert stays disabled because the new document has no changes.
  app.PollEvent(0);
  EXPECT_TRUE(table.IsCommandEnabled(cAppendText));
  EXPECT_TRUE(table.IsCommandEnabled(cClose));
  EXPECT_FALSE(table.IsCommandEnabled(cRevert));
}

TEST_F(ApplicationTest, SaveRefusesWhenTheDiskHasNoRoom) {
  auto path = MakeFile("a.tdoc", "keep me");
  TTextDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  doc->HandleMenuCommand(cAppendText);
  doc->neededBytes = INT64_MAX;
  EXPECT_EQ(RunGuarded([&] { doc->HandleMenuCommand(cSave); }), tb::kDskFulErr);
  EXPECT_EQ(ReadAll(path), "TDOCkeep me");
  EXPECT_TRUE(doc->UnsavedChanges());
}

TEST_F(ApplicationTest, RevertWithAFileThatWentBadClosesTheDocument) {
  auto path = MakeFile("a.tdoc", "one");
  TTextDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  doc->HandleMenuCommand(cAppendText);

  // A file that cannot be opened any more leaves the document as it was.
  std::filesystem::rename(path, folder / "moved.tdoc");
  // The failure comes from opening the file, before the old contents are released, so the edited
  // text and its undo command are still there.
  EXPECT_EQ(RunGuarded([&] { doc->HandleMenuCommand(cRevert); }), tb::kFnfErr);
  EXPECT_EQ(doc->text, "one world");
  EXPECT_NE(doc->GetLastCommand(), nullptr);

  // A file that its reader rejects: no half-read document stays open.
  WriteAll(path, "garbage");
  // "garbage" begins with "garb", not the magic word, so DoRead rejects it. By then the former
  // contents are gone and there is nothing whole to go back to, hence the document is closed.
  EXPECT_EQ(RunGuarded([&] { doc->HandleMenuCommand(cRevert); }), tb::kEofErr);
  EXPECT_EQ(app.GetDocumentList().GetSize(), 0);
  EXPECT_EQ(gWindowsAlive, 0);
  EXPECT_EQ(ReadAll(path), "garbage");
}

TEST_F(ApplicationTest, DocumentTellsItsDependentsWhenItBecomesChangedOrClean) {
  // Records the change codes it is told of, in order, so the test can check both how many notices
  // came and which.
  struct TWatcher : TObject {
    std::vector<std::int32_t> seen;
    void DoUpdate(std::int32_t change, TObject*, TObject*) override { seen.push_back(change); }
  } watcher;
  TTextDocument* doc = Open(MakeFile("w.tdoc", ""));
  ASSERT_NE(doc, nullptr);
  doc->AddDependent(&watcher);
  doc->HandleMenuCommand(cAppendText);
  doc->HandleMenuCommand(cAppendText);  // still changed: no second notice
  doc->HandleMenuCommand(cSave);
  // Three commands give two notices: the first append makes the document changed, the second
  // alters nothing in that respect, and the save makes it clean.
  EXPECT_EQ(watcher.seen, (std::vector<std::int32_t>{kChangeDocument, kChangeDocument}));
  // The watcher is a local and dies at the end of the test, while the document lives on in app;
  // the document must not keep a pointer to it.
  doc->RemoveDependent(&watcher);
}

TEST_F(ApplicationTest, ClosingAsksBeforeSavingUnsavedChanges) {
  struct Case {
    const char* name;
    SaveChangesAnswer answer;
    bool nonInteractive;
    bool closed;
    std::string fileAfter;
  };
  // In the "no user" case the scripted answer would allow the close, but the application is
  // non-interactive, so the document stays open because nobody can be asked.
  const Case cases[] = {
      {"save", SaveChangesAnswer::kSave, false, true, "TDOCx world"},
      {"don't save", SaveChangesAnswer::kDontSave, false, true, "TDOCx"},
      {"cancel", SaveChangesAnswer::kCancel, false, false, "TDOCx"},
      {"no user", SaveChangesAnswer::kDontSave, true, false, "TDOCx"},
  };
  for (const Case& c : cases) {
    auto path = MakeFile(std::string(c.name) + ".tdoc", "x");
    TTextDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    doc->HandleMenuCommand(cAppendText);
    interaction.saveAnswers = {c.answer};
    app.SetNonInteractive(c.nonInteractive);
    reporter.reports.clear();
    RunGuarded([&] { doc->HandleMenuCommand(cClose); });
    app.SetNonInteractive(false);
    EXPECT_TRUE(reporter.reports.empty()) << c.name;  // a cancel is never an alert
    EXPECT_EQ(app.GetDocumentList().GetSize(), c.closed ? 0 : 1) << c.name;
    EXPECT_EQ(ReadAll(path), c.fileAfter) << c.name;
    // A document left open would be counted in the next case, where the list must hold 0 or 1.
    // Non-interactive mode is already off, so this close can ask and get its answer.
    if (!c.closed) {
      interaction.saveAnswers = {SaveChangesAnswer::kDontSave};
      doc->Close();
    }
  }
}

TEST_F(ApplicationTest, QuitRunsTheAskToSaveRoundAndACancelStopsIt) {
  TTextDocument* clean = Open(MakeFile("clean.tdoc", "c"));
  TTextDocument* dirty = Open(MakeFile("dirty.tdoc", "d"));
  ASSERT_TRUE(clean && dirty);
  dirty->HandleMenuCommand(cAppendText);

  interaction.saveAnswers = {SaveChangesAnswer::kCancel};
  RunGuarded([&] { app.HandleMenuCommand(cQuit); });
  EXPECT_FALSE(app.IsQuitting());
  // The clean document is still open too: the cancel for the changed one stops the round before
  // either is closed.
  EXPECT_EQ(app.GetDocumentList().GetSize(), 2);

  interaction.saveAnswers = {SaveChangesAnswer::kDontSave};
  app.HandleMenuCommand(cQuit);
  EXPECT_TRUE(app.IsQuitting());
  EXPECT_EQ(app.GetDocumentList().GetSize(), 0);
  // One question per attempt, both for the changed document; the clean one is not asked about.
  EXPECT_EQ(interaction.questions, 2);
}

TEST_F(ApplicationTest, NewDocumentsGetRunningUntitledTitles) {
  app.HandleMenuCommand(cNew);
  app.HandleMenuCommand(cNew);
  ASSERT_EQ(app.GetDocumentList().GetSize(), 2);
  // New documents go to the front of the list, so the second one made is at position 1. The
  // numbers are compared with each other and not with fixed values, as the running count need not
  // start at 1 here.
  auto* second = static_cast<TDocument*>(app.GetDocumentList().At(1));
  auto* first = static_cast<TDocument*>(app.GetDocumentList().At(2));
  EXPECT_EQ(second->GetUntitledNumber(), first->GetUntitledNumber() + 1);
  EXPECT_EQ(first->GetTitle(), "Untitled-" + std::to_string(first->GetUntitledNumber()));
  EXPECT_EQ(gWindowsAlive, 2);
  // Saving an untitled document asks for its file.
  interaction.saveFiles = {folder / "new.tdoc"};
  first->HandleMenuCommand(cSave);
  // The text is empty, so the file holds just the magic word.
  EXPECT_EQ(ReadAll(folder / "new.tdoc"), "TDOC");
  EXPECT_EQ(first->GetTitle(), "new.tdoc");
}

TEST_F(ApplicationTest, OpenCommandOpensTheChosenFiles) {
  interaction.openFiles = {MakeFile("x.tdoc", "1"), MakeFile("y.tdoc", "2")};
  EXPECT_TRUE(app.DispatchMenuCommand(cOpen));
  EXPECT_EQ(app.GetDocumentList().GetSize(), 2);
  EXPECT_EQ(app.OpenableFileTypes(cOpen), std::vector<OSType>{tb::FourCC("TDOC")});
}

class TLogCommand : public TCommand {
 public:
  // A null ready pointer means the command can run at once; fail makes it raise kParamErr instead
  // of writing its tag. The log and the flag belong to the test and must outlive the command.
  TLogCommand(std::vector<int>* log, int tag, bool* ready = nullptr, bool fail = false)
      : log_(log), tag_(tag), ready_(ready), fail_(fail) {
    Configure(0, nullptr, false, false, nullptr);
  }
  void PerformAction() override {
    if (fail_) tb::Failure(tb::kParamErr);
    log_->push_back(tag_);
  }
  // The flag is read through the pointer at each call, so a test can make a command ready after it
  // has been posted.
  bool ReadyToRun() override { return !ready_ || *ready_; }

 private:
  std::vector<int>* log_;
  int tag_;
  bool* ready_;
  bool fail_;
};

TEST_F(ApplicationTest, PostedCommandsRunOnALaterTurnInOrder) {
  std::vector<int> log;
  bool ready = false;
  app.PostCommand(new TLogCommand(&log, 1));
  app.PostCommand(new TLogCommand(&log, 2, nullptr, true));  // fails: reported, the rest goes on
  app.PostCommand(new TLogCommand(&log, 3, &ready));
  app.PostCommand(new TLogCommand(&log, 4));
  // Goes in front of the four commands posted before it, so the queue stands at 0, 1, 2, 3, 4.
  app.QueueEventFirst(new TLogCommand(&log, 0));
  EXPECT_TRUE(log.empty());
  // Waiting commands bring the sleep time to zero, so the loop does not wait for an event before
  // running them.
  EXPECT_EQ(app.GetSleepTime(), 0u);

  app.PollEvent(0);
  EXPECT_EQ(log, (std::vector<int>{0, 1}));  // 3 is not ready and holds 4 back
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].code, tb::kParamErr);
  // Commands 3 and 4 are left: the failed one was taken off the queue and reported, and does not
  // come back.
  EXPECT_EQ(app.QueuedCommandCount(), 2u);

  ready = true;
  app.PollEvent(0);
  EXPECT_EQ(log, (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(app.QueuedCommandCount(), 0u);
}

TEST_F(ApplicationTest, PostedCommandsOfAClosedDocumentNeverRun) {
  std::vector<int> log;
  TTextDocument* doc = Open(MakeFile("q.tdoc", ""));
  ASSERT_NE(doc, nullptr);
  auto* command = new TLogCommand(&log, 1);
  command->SetContext(doc);
  app.PostCommand(command);
  app.PostCommand(new TLogCommand(&log, 2));
  doc->Close();
  app.PollEvent(0);
  // Closing the document drops the command whose context it was, while command 2, which has no
  // such context, still runs. Otherwise a posted command could act on a deleted document.
  EXPECT_EQ(log, std::vector<int>{2});
}

class TIdleCounter : public TEventHandler {
 public:
  explicit TIdleCounter(std::int32_t freq) { SetIdleFreq(freq); }
  bool DoIdle(IdlePhase phase) override {
    ++idles;
    // The phases are kept as numbers: 0 when idling begins, 1 while it continues and 2 when it
    // ends.
    phases.push_back(static_cast<int>(phase));
    return false;
  }
  int idles = 0;
  std::vector<int> phases;
};

TEST_F(ApplicationTest, IdleTimeGoesToDueHandlersOfTheChainAndToCohandlers) {
  TIdleCounter view(0);  // every turn
  TIdleCounter never(kMaxIdleTime);
  TIdleCounter slow(1 << 30);  // far in the future
  TIdleCounter palette(0);
  // The chain runs from view through never to the application. The two cohandlers stand outside it
  // and get idle time whatever the target is.
  view.SetNextHandler(&never);
  never.SetNextHandler(&app);
  // Its idle period is counted from now, so it is 2^30 ticks away from being due and must not be
  // called during the test.
  slow.SetLastIdle(tb::TickCount());
  app.InstallCohandler(&palette, true);
  app.InstallCohandler(&slow, true);
  app.SetTarget(&view);
  EXPECT_EQ(app.GetSleepTime(), 0u);
  app.PollEvent(0);
  app.PollEvent(0);
  EXPECT_EQ(view.idles, 2);
  EXPECT_EQ(never.idles, 0);
  EXPECT_EQ(slow.idles, 0);
  EXPECT_EQ(palette.idles, 2);
  // Idling begins, continues, and ends with the next event.
  tb::EventRecord key;
  key.what = tb::keyDown;
  key.message = 'x';
  tb::PostEventRecord(key);
  app.PollEvent(0);
  // The two turns without events give phases 0 and 1; the key then ends the idling with phase 2,
  // which is why the counts stand at 3.
  EXPECT_EQ(view.phases, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(palette.idles, 3);
  app.InstallCohandler(&palette, false);
  {
    TIdleCounter shortLived(0);  // a cohandler that dies leaves the list
    app.InstallCohandler(&shortLived, true);
  }
  app.SetTarget(nullptr);
  app.PollEvent(0);
  // Both counts stay at 3: the palette has been taken off the cohandlers, and the view is no
  // longer reached since the target is null.
  EXPECT_EQ(palette.idles, 3);
  EXPECT_EQ(view.idles, 3);
}

TEST_F(ApplicationTest, EventLoopRoutesKeysToTheTargetAndFollowsSuspendAndQuit) {
  TTextDocument* doc = Open(MakeFile("k.tdoc", ""));
  ASSERT_NE(doc, nullptr);
  auto* window = static_cast<TTextWindow*>(doc->GetWindowList().At(1));
  EXPECT_TRUE(app.SetTarget(window));

  tb::EventRecord key;
  key.what = tb::keyDown;
  key.message = 'k';
  tb::PostEventRecord(key);
  EXPECT_TRUE(app.PollEvent(0));
  EXPECT_EQ(window->keys, std::vector<std::string>{"k"});

  // A command key that nobody takes runs its menu command, when enabled.
  key.message = 't';
  key.modifiers = tb::cmdKey;
  tb::PostEventRecord(key);
  app.PollEvent(0);
  EXPECT_EQ(doc->text, " world");
  EXPECT_EQ(window->keys.size(), 1u);

  tb::EventRecord suspend;
  suspend.what = tb::osEvt;
  // The top byte of the message says that this is a suspend or resume event. With resumeFlag clear
  // it suspends; the same message with the flag set, below, resumes.
  suspend.message = tb::suspendResumeMessage << 24;
  tb::PostEventRecord(suspend);
  app.PollEvent(0);
  EXPECT_TRUE(app.IsInBackground());
  suspend.message |= tb::resumeFlag;
  tb::PostEventRecord(suspend);
  app.PollEvent(0);
  EXPECT_FALSE(app.IsInBackground());

  // A quit request from outside runs the quit round (the changed document
  // asks); the loop then ends.
  interaction.saveAnswers = {SaveChangesAnswer::kDontSave};
  tb::EventRecord quit;
  quit.what = tb::kHighLevelEvent;
  quit.message = tb::kCoreEventClass;
  // The event class travels in the message and the 32-bit event ID in the point, its upper half in
  // v and its lower half in h. Swapping the halves would give another ID.
  quit.where.v = static_cast<std::int16_t>(tb::kAEQuitApplication >> 16);
  quit.where.h = static_cast<std::int16_t>(tb::kAEQuitApplication & 0xFFFF);
  tb::PostEventRecord(quit);
  // The quit event is posted beforehand because Run does not return until the application is
  // quitting. The document was changed by the command key above, so the quit round takes the
  // scripted answer.
  app.Run();
  EXPECT_TRUE(app.IsQuitting());
  EXPECT_EQ(app.GetDocumentList().GetSize(), 0);
}

TEST_F(ApplicationTest, StationeryOpensAsAnUntitledCopy) {
  class TStationeryApp : public TApplication {
   public:
    CommandNumber KindForFile(CommandNumber command, TFile* file) override {
      if (file && file->GetPath().extension() == ".tdot") {
        // The extension "tdot" is not registered, so the kind is given here, and the file is
        // marked as stationery before the document is made from it.
        file->SetStationery(true);
        return kTextKind;
      }
      return TApplication::KindForFile(command, file);
    }
  };
  TStationeryApp stationeryApp;
  stationeryApp.RegisterDocumentKind({kTextKind, tb::FourCC("TDOC"), "tdoc", "TTextDocument"});
  auto path = folder / "form.tdot";
  WriteAll(path, "TDOCform");
  auto* doc = dynamic_cast<TTextDocument*>(stationeryApp.OpenOld(cOpen, path));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->text, "form");
  EXPECT_EQ(doc->GetTitle().rfind("Untitled-", 0), 0u);
  // The text came from the template but the document has no file of its own, so Save behaves like
  // Save As and cannot overwrite the template.
  EXPECT_FALSE(doc->GetFile()->HasSpecification());
  // Saving asks for a new file; the template stays as it was.
  interaction.saveFiles = {folder / "filled.tdoc"};
  doc->HandleMenuCommand(cAppendText);
  doc->HandleMenuCommand(cSave);
  EXPECT_EQ(ReadAll(path), "TDOCform");
  EXPECT_EQ(ReadAll(folder / "filled.tdoc"), "TDOCform world");
}

TEST_F(ApplicationTest, OpeningSeveralFilesReportsABadOneAndOpensTheRest) {
  // The missing file stands between two good ones, which shows that a failure neither undoes the
  // file opened before it nor stops the one after it.
  interaction.openFiles = {MakeFile("x.tdoc", "1"), folder / "missing.tdoc",
                           MakeFile("y.tdoc", "2")};
  EXPECT_TRUE(app.DispatchMenuCommand(cOpen));
  EXPECT_EQ(app.GetDocumentList().GetSize(), 2);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].code, tb::kFnfErr);
}

// Notes how many documents are open, then quits.
class TCountAndQuitCommand : public TCommand {
 public:
  TCountAndQuitCommand(TApplication* app, int* count) : app_(app), count_(count) {
    Configure(cQuit, app, false, false, nullptr);
  }
  void PerformAction() override {
    *count_ = app_->GetDocumentList().GetSize();
    app_->Quit();
  }

 private:
  TApplication* app_;
  int* count_;
};

TEST_F(ApplicationTest, FirstRunOpensANewDocumentUnlessTheLaunchFlagIsCleared) {
  for (bool launch : {true, false}) {
    TApplication other;
    other.RegisterDocumentKind({kTextKind, tb::FourCC("TDOC"), "tdoc", "TTextDocument"});
    other.SetMainDocumentKind(kTextKind);
    other.SetLaunchWithNewDocument(launch);
    // Starts at -1 so that a command that never ran is told apart from one that found no
    // documents.
    int count = -1;
    // Posted before Run, the command waits for the loop, by which time the launch document is open
    // or was skipped: it counts 1 or 0 and then ends the loop.
    other.PostCommand(new TCountAndQuitCommand(&other, &count));
    other.Run();
    EXPECT_TRUE(other.IsQuitting());
    EXPECT_EQ(count, launch ? 1 : 0);
  }
}

TEST_F(ApplicationTest, DisabledMenuCommandsAreNotRun) {
  EXPECT_FALSE(app.DispatchMenuCommand(cAppendText));  // no document enables it
  EXPECT_FALSE(app.DispatchMenuCommand(cSave));
  // New works without a document because the application itself enables it, unlike the two
  // commands above.
  EXPECT_TRUE(app.DispatchMenuCommand(cNew));
  EXPECT_EQ(app.GetDocumentList().GetSize(), 1);
}

}  // namespace
}  // namespace fw

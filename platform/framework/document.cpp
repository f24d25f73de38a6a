#include "platform/framework/document.h"

#include "platform/framework/application.h"
#include "platform/framework/file_stream.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/user_interaction.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TDocument, TCommandHandler)
ORB_FW_DEFINE_CLASS(TFileBasedDocument, TDocument)
ORB_FW_DEFINE_CLASS(TFileHandler, TObject)
ORB_FW_DEFINE_CLASS(TSaveFileDocCommand, TCommand)

namespace {
std::int32_t gUntitledCount = 0;
}  // namespace

// ---- TDocument ------------------------------------------------------------------

TDocument::TDocument() {
  static std::uint64_t lastSerial = 0;
  serial_ = ++lastSerial;
  if (TApplication* app = GetApplication()) SetNextHandler(app);
}

TDocument::~TDocument() {
  // Windows go before the document they show.
  CloseAllWindows();
  if (owner_) owner_->ForgetDocument(this);
}

void TDocument::IDocument(OSType fileType, OSType creator) {
  fileType_ = fileType;
  creator_ = creator;
}

void TDocument::SetTitle(const std::string& title) { title_ = title; }

void TDocument::MakeUntitledTitle() { SetTitle(NewUntitledTitle()); }

std::string TDocument::NewUntitledTitle() {
  return "Untitled-" + std::to_string(TakeUntitledNumber());
}

std::int32_t TDocument::TakeUntitledNumber() {
  untitledNumber_ = ++gUntitledCount;
  return untitledNumber_;
}

void TDocument::SetChangeCount(std::int32_t count) {
  const bool wasChanged = changeCount_ != 0;
  changeCount_ = count;
  if (wasChanged != (count != 0)) Changed(kChangeDocument, this);
}

void TDocument::CommandChangedContext(TCommand*, CommandPhase phase) {
  SetChangeCount(changeCount_ + (phase == CommandPhase::kUndone ? -1 : 1));
}

void TDocument::BuildWindows(bool) {}
void TDocument::ShowWindowsAfterOpening(bool) {}
void TDocument::RefreshWindows() {}

void TDocument::AddWindow(TEventHandler* window) {
  if (!window || windows_.Contains(window)) return;
  windows_.InsertLast(window);
  window->SetNextHandler(this);
}

void TDocument::RemoveWindow(TEventHandler* window) { windows_.Delete(window); }

void TDocument::CloseWindow(TEventHandler* window) {
  RemoveWindow(window);
  window->Free();
}

void TDocument::CloseAllWindows() {
  while (windows_.GetSize() > 0) {
    auto* window = static_cast<TEventHandler*>(windows_.Last());
    CloseWindow(window);
    // A window that refuses to leave the list must not loop forever.
    if (windows_.Last() == window) windows_.Delete(window);
  }
}

void TDocument::SaveForClose() {
  tb::Failure(tb::kWrPermErr, 0, "document without a file cannot be saved");
}

std::int16_t TDocument::AskToSaveChanges(bool quitting) {
  return static_cast<std::int16_t>(GetUserInteraction().AskSaveChanges(*this, quitting));
}

void TDocument::Close(bool quitting) {
  if (UnsavedChanges()) {
    TApplication* app = GetApplication();
    if (app && !app->InteractWithUser()) FailCancelled();
    switch (AskToSaveChanges(quitting)) {
      case 1:
        SaveForClose();
        break;
      case 3:
        break;
      default:
        FailCancelled();
    }
  }
  // The last command can no longer be undone once the document is gone.
  CommitLastCommand();
  CloseAllWindows();
  ReleaseContents();
  Free();
}

void TDocument::RunMenuCommand(CommandNumber command) {
  if (command == cClose) {
    Close();
    return;
  }
  TCommandHandler::RunMenuCommand(command);
}

void TDocument::PrepareMenus() {
  TCommandHandler::PrepareMenus();
  Enable(cClose, true);
}

// ---- TFileBasedDocument -------------------------------------------------------------

TFileBasedDocument::~TFileBasedDocument() {
  CloseAllWindows();
  FreeIfObject(handler_);
  FreeIfObject(file_);
}

void TFileBasedDocument::Configure(TFile* file, OSType scrapType) {
  scrapType_ = scrapType;
  SetFile(file ? file : CreateFileObject());
}

void TFileBasedDocument::SetFile(TFile* file) {
  if (file == file_) return;
  FreeIfObject(file_);
  file_ = file;
}

TFile* TFileBasedDocument::CreateFileObject() {
  auto* file = new TFile();
  file->IFile(GetFileType(), GetCreator(), true, ResourceForkUsage::kNotUsed, false);
  return file;
}

TFileHandler* TFileBasedDocument::CreateFileHandler() {
  auto* handler = new TFileHandler();
  handler->IFileHandler(this);
  return handler;
}

TFileHandler* TFileBasedDocument::GetFileHandler() {
  if (!handler_) handler_ = CreateFileHandler();
  return handler_;
}

void TFileBasedDocument::DoRead(TFile&, bool) {}
void TFileBasedDocument::DoWrite(TFile&, bool) {}
std::int64_t TFileBasedDocument::DoNeedDiskSpace(const TFile&) { return 0; }

void TFileBasedDocument::ReadFromFile(bool forPrinting) { GetFileHandler()->Read(forPrinting); }

void TFileBasedDocument::SaveDocument(CommandNumber command) { GetFileHandler()->Save(command); }

void TFileBasedDocument::RevertFromFile() {
  TFileHandler* handler = GetFileHandler();
  // A file that cannot be opened fails before anything is thrown away.
  handler->CheckCanRevert();
  try {
    handler->Revert();
  } catch (...) {
    // The file was rejected after the contents were released: a half-read
    // document must not stay open (saving it would write the half over the
    // file), so it closes without asking and the failure is passed on.
    CloseAllWindows();
    ReleaseContents();
    Free();
    throw;
  }
}

void TFileBasedDocument::SaveForClose() {
  auto* command = new TSaveFileDocCommand();
  command->Init(cSave, this, nullptr);
  PerformCommand(command);
}

void TFileBasedDocument::RunMenuCommand(CommandNumber command) {
  switch (command) {
    case cSave:
    case cSaveAs:
    case cSaveCopy: {
      auto* save = new TSaveFileDocCommand();
      save->Init(command, this, nullptr);
      PerformCommand(save);
      return;
    }
    case cRevert:
      RevertFromFile();
      return;
    default:
      TDocument::RunMenuCommand(command);
  }
}

void TFileBasedDocument::PrepareMenus() {
  TDocument::PrepareMenus();
  const bool named = file_ && file_->HasSpecification();
  Enable(cSave, UnsavedChanges() || !named);
  Enable(cSaveAs, true);
  Enable(cSaveCopy, true);
  Enable(cRevert, UnsavedChanges() && named);
}

// ---- TFileHandler ----------------------------------------------------------------------

void TFileHandler::RunSaveAsDialog(CommandNumber command, TFile& file) {
  TApplication* app = GetApplication();
  if (app && !app->InteractWithUser()) FailCancelled();
  std::string defaultName = file.HasSpecification() ? file.GetName() : document_->GetTitle();
  std::filesystem::path chosen;
  if (!GetUserInteraction().ChooseSaveFile(*document_, command, defaultName, &chosen) ||
      chosen.empty()) {
    FailCancelled();
  }
  file.Specify(chosen);
}

void TFileHandler::CheckDiskSpace(const TFile& target) {
  const std::int64_t needed = document_->DoNeedDiskSpace(target);
  if (needed <= 0) return;
  const std::int64_t available = FreeSpaceForFolder(target.GetPath().parent_path());
  if (available >= 0 && needed > available) {
    tb::Failure(tb::kDskFulErr, 0, "not enough room for " + target.GetPath().string());
  }
}

void TFileHandler::Read(bool forPrinting) {
  TFile* file = document_->GetFile();
  if (!file || !file->HasSpecification()) tb::Failure(tb::kFnfErr, 0, "document without a file");
  tb::WithFile(file->GetPath().string(), tb::FileAction::kOpen, [&] {
    file->OpenFile(FilePermission::kRead);
    tb::ScopeExit close([file] {
      try {
        file->CloseFile();
      } catch (const tb::FailureError&) {
        // Closing a file that was only read loses nothing.
      }
    });
    document_->DoRead(*file, forPrinting);
  });
}

void TFileHandler::WriteTo(const TFile& target, bool makingCopy) {
  const std::string path = target.GetPath().string();
  tb::WithFile(path, tb::FileAction::kSave, [&] {
    ReplacementFile replacement(target.GetPath());
    TFile& temp = replacement.File();
    try {
      temp.IFile(target.GetFileType(), target.GetCreator(), target.UsesDataFork(),
                 target.GetResourceForkUsage(), false);
      document_->DoWrite(temp, makingCopy);
      replacement.Commit();
    } catch (tb::FailureError& f) {
      // The temporary file stands for the target: the user knows only that.
      if (f.file() == temp.GetPath().string()) f.SetFile(path);
      throw;
    }
  });
}

void TFileHandler::Save(CommandNumber command) {
  TFile* own = document_->GetFile();
  if (!own) {
    document_->SetFile(document_->CreateFileObject());
    own = document_->GetFile();
  }
  TFile target(*own);
  const bool makingCopy = command == cSaveCopy;
  if (command == cSaveAs || makingCopy || !own->HasSpecification()) {
    RunSaveAsDialog(command, target);
  }
  tb::WithFile(target.GetPath().string(), tb::FileAction::kSave, [&] { CheckDiskSpace(target); });
  WriteTo(target, makingCopy);
  if (makingCopy) return;
  const bool renamed = !own->HasSpecification() || own->GetPath() != target.GetPath();
  own->Specify(target.GetPath());
  if (renamed) document_->SetTitle(own->GetName());
  document_->SetChangeCount(0);
}

void TFileHandler::CheckCanRevert() {
  TFile* file = document_->GetFile();
  if (!file || !file->HasSpecification()) return;
  file->OpenFile(FilePermission::kRead);
  file->CloseFile();
}

void TFileHandler::Revert() {
  TFile* file = document_->GetFile();
  const bool fromFile = file && file->HasSpecification();
  // The changes are dropped: the last command refers to contents that go.
  document_->CommitLastCommand();
  document_->ReleaseContents();
  if (fromFile) {
    Read(false);
  } else {
    document_->DoInitialState();
  }
  document_->SetChangeCount(0);
  document_->RefreshWindows();
}

// ---- TSaveFileDocCommand -----------------------------------------------------------------

TSaveFileDocCommand::~TSaveFileDocCommand() { FreeIfObject(target_); }

void TSaveFileDocCommand::Init(CommandNumber command, TFileBasedDocument* document, TFile* target) {
  Configure(command, document, false, false, nullptr);
  document_ = document;
  FreeIfObject(target_);
  target_ = target;
}

void TSaveFileDocCommand::PerformAction() {
  if (!document_) return;
  if (!target_ || !target_->HasSpecification()) {
    document_->SaveDocument(GetCommandNumber());
    return;
  }
  // A file chosen in advance: no dialog.
  TFileHandler* handler = document_->GetFileHandler();
  tb::WithFile(target_->GetPath().string(), tb::FileAction::kSave,
               [&] { handler->CheckDiskSpace(*target_); });
  handler->WriteTo(*target_, GetCommandNumber() == cSaveCopy);
  if (GetCommandNumber() != cSaveCopy) {
    document_->GetFile()->Specify(target_->GetPath());
    document_->SetTitle(document_->GetFile()->GetName());
    document_->SetChangeCount(0);
  }
}

}  // namespace fw

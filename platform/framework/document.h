// Documents. A TDocument is a command context with a title, a change count
// and the windows that show it; closing it asks to save unsaved changes and
// closes its windows. A TFileBasedDocument also has a file object and a file
// handler that reads it (DoRead) and saves it (DoWrite) through streams.
#pragma once

#include <cstdint>
#include <string>

#include "platform/framework/command.h"
#include "platform/framework/file.h"
#include "platform/framework/list.h"

namespace fw {

class TApplication;
class TFileHandler;

class TDocument : public TCommandHandler {
  ORB_FW_DECLARE_CLASS(TDocument)
 public:
  TDocument();
  TDocument(const TDocument&) = delete;
  ~TDocument() override;

  void IDocument(OSType fileType, OSType creator);
  OSType GetFileType() const { return fileType_; }
  OSType GetCreator() const { return creator_; }
  // A number unique to this document within the run (never reused, unlike
  // the document's address), from 1.
  std::uint64_t GetSerial() const { return serial_; }

  // ---- Contents -----------------------------------------------------------
  // The contents of a new, untitled document.
  virtual void DoInitialState() {}
  // Frees the contents (before reverting or closing).
  virtual void ReleaseContents() {}

  // ---- Title ------------------------------------------------------------------
  const std::string& GetTitle() const { return title_; }
  virtual void SetTitle(const std::string& title);
  // Gives the document the title NewUntitledTitle answers.
  virtual void MakeUntitledTitle();
  // The title of a new document: "Untitled-" and the next running number of
  // the run (shared by every kind of document, from 1).
  virtual std::string NewUntitledTitle();
  std::int32_t GetUntitledNumber() const { return untitledNumber_; }

  // ---- Changes ------------------------------------------------------------------
  std::int32_t GetChangeCount() const { return changeCount_; }
  void SetChangeCount(std::int32_t count);
  // True while the document has changes that are not saved.
  virtual bool UnsavedChanges() const { return changeCount_ != 0; }

  // ---- Windows ------------------------------------------------------------------
  // Makes the document's windows (the view half of the framework does it).
  virtual void BuildWindows(bool forPrinting);
  virtual void ShowWindowsAfterOpening(bool forPrinting);
  // Redraws every window of the document.
  virtual void RefreshWindows();
  // A window of the document: its next handler becomes the document.
  void AddWindow(TEventHandler* window);
  void RemoveWindow(TEventHandler* window);
  TList& GetWindowList() { return windows_; }
  std::int32_t GetWindowCount() const { return windows_.GetSize(); }
  // Closes one window (the base removes and frees it).
  virtual void CloseWindow(TEventHandler* window);
  // Closes every window of the document, the last opened first.
  virtual void CloseAllWindows();

  // ---- Closing --------------------------------------------------------------------
  // Asks to save unsaved changes (unless told not to), then closes the
  // windows, takes the document out of the application and frees it.
  // Cancelling raises the cancel failure and leaves the document open.
  virtual void Close(bool quitting = false);
  // The save step of closing; the base has nothing to save to and refuses.
  virtual void SaveForClose();
  // Asks whether to save the changes before closing: 1 save, 2 cancel, 3
  // don't save. The base asks the installed user interaction.
  virtual std::int16_t AskToSaveChanges(bool quitting);

  void RunMenuCommand(CommandNumber command) override;
  void PrepareMenus() override;

  // The application whose document list holds the document (null before it
  // is added).
  TApplication* GetOwningApplication() const { return owner_; }
  void SetOwningApplication(TApplication* app) { owner_ = app; }

 protected:
  void CommandChangedContext(TCommand* command, CommandPhase phase) override;
  // Takes the next running number for untitled documents.
  std::int32_t TakeUntitledNumber();

 private:
  TApplication* owner_ = nullptr;
  TList windows_;
  std::string title_;
  std::int32_t changeCount_ = 0;
  std::int32_t untitledNumber_ = 0;
  std::uint64_t serial_ = 0;
  OSType fileType_ = 0;
  OSType creator_ = 0;
};

class TFileBasedDocument : public TDocument {
  ORB_FW_DECLARE_CLASS(TFileBasedDocument)
 public:
  TFileBasedDocument() = default;
  ~TFileBasedDocument() override;

  // Takes the file object (null: a new unnamed one is made) and the scrap
  // type the document offers on the clipboard.
  void Configure(TFile* file, OSType scrapType);

  TFile* GetFile() const { return file_; }
  // Replaces the file object (the old one is freed).
  void SetFile(TFile* file);
  OSType GetScrapType() const { return scrapType_; }
  TFileHandler* GetFileHandler();

  // A new file object with the document's type and creator.
  virtual TFile* CreateFileObject();
  virtual TFileHandler* CreateFileHandler();

  // The document's reader and writer: the file is open, its data fork is
  // read or written through a TFileStream.
  virtual void DoRead(TFile& file, bool forPrinting);
  virtual void DoWrite(TFile& file, bool makingCopy);
  // Bytes the document needs on the disk to be written.
  virtual std::int64_t DoNeedDiskSpace(const TFile& file);

  // Reads the document from its file (used when opening).
  void ReadFromFile(bool forPrinting);
  // Saves with cSave, cSaveAs or cSaveCopy.
  void SaveDocument(CommandNumber command);
  // Throws the changes away and reads the file again. A file that cannot be
  // opened leaves the document as it is; one whose reader rejects it after
  // the contents were released closes the document (it is freed) and the
  // failure is passed on.
  virtual void RevertFromFile();

  void SaveForClose() override;
  void RunMenuCommand(CommandNumber command) override;
  void PrepareMenus() override;

 private:
  TFile* file_ = nullptr;
  TFileHandler* handler_ = nullptr;
  OSType scrapType_ = 0;
};

// Runs the steps of reading, saving and reverting a file-based document.
class TFileHandler : public TObject {
  ORB_FW_DECLARE_CLASS(TFileHandler)
 public:
  TFileHandler() = default;
  TFileHandler(const TFileHandler&) = delete;

  void IFileHandler(TFileBasedDocument* document) { document_ = document; }
  TFileBasedDocument* GetDocument() const { return document_; }

  // Asks for the file to save to and gives `file` its path;
  // cancelling raises the cancel failure.
  virtual void RunSaveAsDialog(CommandNumber command, TFile& file);
  // Raises -34 when the target's disk has less room than the document needs.
  virtual void CheckDiskSpace(const TFile& target);
  void Read(bool forPrinting);
  // Writes into a temporary file beside the target and renames it over the
  // target only when everything was written: a failure leaves the previous
  // file untouched.
  void WriteTo(const TFile& target, bool makingCopy);
  void Save(CommandNumber command);
  // Raises the file's error when it cannot be opened for reading.
  void CheckCanRevert();
  // Drops the changes and the last command and reads the file again (an
  // untitled document gets its initial state).
  void Revert();

 private:
  TFileBasedDocument* document_ = nullptr;
};

// The save commands (cSave, cSaveAs, cSaveCopy): run at once, not undoable,
// leave the document's undo alone.
class TSaveFileDocCommand : public TCommand {
  ORB_FW_DECLARE_CLASS(TSaveFileDocCommand)
 public:
  TSaveFileDocCommand() = default;
  TSaveFileDocCommand(const TSaveFileDocCommand&) = delete;
  ~TSaveFileDocCommand() override;

  // `target` (may be null) is adopted: a file chosen in advance.
  void Init(CommandNumber command, TFileBasedDocument* document, TFile* target);
  TFileBasedDocument* GetDocument() const { return document_; }
  void PerformAction() override;

 private:
  TFileBasedDocument* document_ = nullptr;
  TFile* target_ = nullptr;
};

}  // namespace fw

// Saving a drawing: the drawing's file handler with the kinds its save
// dialog offers, the save command with its save-as-template form, the
// document's save operation and the parameters of the save dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/command.h"
#include "platform/framework/document.h"
#include "platform/framework/file.h"
#include "platform/memory/memory.h"

class TMainDocument;
struct ExchangeSettings;

inline constexpr fw::CommandNumber kSaveCommand = 30;
inline constexpr fw::CommandNumber kSaveAsCommand = 32;
inline constexpr fw::CommandNumber kSaveAsTemplateCommand = 33;
inline constexpr fw::CommandNumber kExportPictureCommand = 1233;
inline constexpr fw::CommandNumber kExportRenderingCommand = 4321;
inline constexpr fw::OSType kDrawingFileType = 0x51424461;   // 'QBDa'
inline constexpr fw::OSType kTemplateFileType = 0x51424474;  // 'QBDt'
inline constexpr std::int16_t kMakingPreviewMessage = 135;
inline constexpr std::int16_t kSavingMessage = 136;
// A name chosen in a save dialog that is the file of another open drawing.
inline constexpr std::int16_t kFileOfAnotherDrawingMessage = 263;

// The kinds offered by the save dialog for a command.
std::vector<fw::OSType> FileTypesForCommand(fw::CommandNumber command, const fw::TFile* file,
                                            std::int16_t documentMode);

// What the document asks of the save dialog.
struct SaveDialogParameters {
  std::string prompt;
  std::string defaultName;
  std::int16_t dialogId = 2862;
  // The hook's code handler and its data (the exchange settings for the
  // scope); null for a hook that does nothing.
  std::int32_t (*hook)(std::int32_t code, void* pointer, void* data) = nullptr;
  void* hookData = nullptr;
};

// The program's save dialog, installed by the shell: answers true when the
// user confirmed, with the chosen kind and path.
struct SaveDialogAnswer {
  fw::OSType type = 0;
  std::filesystem::path path;
};
using SaveDialogRunner = bool (*)(const SaveDialogParameters& parameters,
                                  const std::vector<fw::OSType>& types, SaveDialogAnswer* answer);
SaveDialogRunner SetSaveDialogRunner(SaveDialogRunner runner);
SaveDialogRunner CurrentSaveDialogRunner();

// Makes the preview picture of a save (written as block 'PICT' 0): of the
// 3D view in mode 3, otherwise of the drawing view. The views install it;
// answering none, or none installed, writes no preview.
using PreviewMaker = tb::Handle (*)(TMainDocument& document);
PreviewMaker SetPreviewMaker(PreviewMaker maker);

// Keeps the scope the dialog reports when it is confirmed (code -1001).
std::int32_t KeepSaveScopeHook(std::int32_t code, void* scope, void* settings);

class TMDocFileHandler : public fw::TFileHandler {
  ORB_FW_DECLARE_CLASS(TMDocFileHandler)
 public:
  TMDocFileHandler() = default;
  void RunSaveAsDialog(fw::CommandNumber command, fw::TFile& file) override;
};

class TSaveMainDocCommand : public fw::TSaveFileDocCommand {
  ORB_FW_DECLARE_CLASS(TSaveMainDocCommand)
 public:
  TSaveMainDocCommand() = default;
  void InitSave(fw::CommandNumber command, TMainDocument* document, fw::TFile* file);
  void PerformAction() override;

 private:
  TMainDocument* mainDocument_ = nullptr;
  fw::TFile* templateTarget_ = nullptr;  // not owned: the base command owns it
};

// Makes, initialises and performs a save command at once.
void RunSaveCommand(TMainDocument& document, fw::CommandNumber command, fw::TFile* file);
void SaveDialogParametersFor(TMainDocument& document, fw::CommandNumber command,
                             SaveDialogParameters* parameters);

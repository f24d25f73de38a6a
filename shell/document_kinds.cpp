// The application's document kinds: which document a command makes, which
// kind a file opens as, the kinds and the dialog the open dialog offers, and
// the program's save dialog that the drawing's file handler runs.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/material_document.h"
#include "attributes/material_library_dialogs.h"
#include "core/app_globals.h"
#include "core/file_kinds.h"
#include "core/preferences.h"
#include "core/reading_flags.h"
#include "document/exchange_dispatch.h"
#include "document/file_handler.h"
#include "document/for_classify_document.h"
#include "document/main_document.h"
#include "document/native_file.h"
#include "document/symbol_entries.h"
#include "document/symbol_library.h"
#include "document/xref_edits.h"
#include "exchange/dwg/dwg_import.h"
#include "exchange/exchange_text_document.h"
#include "platform/dialogs/standard_file.h"
#include "platform/failures/failures.h"
#include "platform/files/file_spec.h"
#include "platform/files/file_types.h"
#include "platform/framework/file.h"
#include "platform/resources/resource_strings.h"
#include "shell/app_menus.h"
#include "shell/application.h"
#include "shell/file_dialogs.h"
#include "shell/open_dialog.h"
#include "shell/open_files.h"
#include "shell/window_utilities.h"
#include "views/windows/report_window.h"

namespace {

constexpr fw::CommandNumber kDrawingKind = 41;
constexpr fw::CommandNumber kMaterialKind = 729;
constexpr std::int16_t kOpenPromptList = 171;

fw::OSType Type(const char (&s)[5]) { return tb::FourCC(s); }

// The program's save dialog for the drawing's file handler.
bool RunProgramSaveDialog(const SaveDialogParameters& p, const std::vector<fw::OSType>& types,
                          SaveDialogAnswer* answer) {
  FileDialogReply reply;
  const tb::Str255 prompt(p.prompt.substr(0, 255));
  const tb::Str255 name(p.defaultName.substr(0, 255));
  RunSaveFileDialog(prompt, name, &reply, p.dialogId, p.hook, p.hookData, types.data(),
                    std::int16_t(types.size()), nullptr);
  if (!reply.chosen) return false;
  std::filesystem::path path;
  if (tb::FSpGetFullPath(reply.spec, &path) != tb::kNoErr) return false;
  answer->type = reply.fileType;
  answer->path = path;
  return true;
}

// The library command's file: the application's open dialog for it.
bool ChooseProgramLibraryFile(TMainDocument&, std::filesystem::path* path) {
  auto* app = dynamic_cast<TVRelApp*>(fw::GetApplication());
  std::vector<std::filesystem::path> files;
  if (!app || !app->ChooseDocuments(kLibraryCommand, &files) || files.empty()) return false;
  *path = files.front();
  return true;
}

// A symbol library that moved: the open dialog of drawings, looking for the
// old name.
bool LocateProgramLibraryFile(TMainDocument&, std::string_view oldName,
                              std::filesystem::path* path) {
  auto* app = dynamic_cast<TVRelApp*>(fw::GetApplication());
  std::vector<std::filesystem::path> files;
  SetSearchedLibraryName(std::string(oldName));
  if (!app || !app->ChooseDocuments(777, &files) || files.empty()) return false;
  *path = files.front();
  return true;
}

// The new source of external references: the open dialog of command 15200.
bool ChooseProgramXRefSource(std::filesystem::path* path) {
  auto* app = dynamic_cast<TVRelApp*>(fw::GetApplication());
  std::vector<std::filesystem::path> files;
  if (!app || !app->ChooseDocuments(15200, &files) || files.empty()) return false;
  *path = files.front();
  return true;
}

// The factor of an item of the architectural (menu 800) or engineering
// (menu 801) scale list, as the menus' tables hold them.
double ScaleMenuFactor(bool engineering, std::int16_t item) {
  const auto& table = engineering ? gUnitFactorAltTable : gUnitFactorTable;
  if (item < 1 || static_cast<std::size_t>(item) > table.size()) return 1.0;
  return table[static_cast<std::size_t>(item - 1)];
}

struct InstallSaveDialog {
  InstallSaveDialog() {
    SetSaveDialogRunner(RunProgramSaveDialog);
    SetLibraryFileChooser(ChooseProgramLibraryFile);
    SetLibraryFileLocator(LocateProgramLibraryFile);
    SetXRefSourceChooser(ChooseProgramXRefSource);
    SetScaleListFactor(ScaleMenuFactor);
  }
} gInstallSaveDialog;

}  // namespace

fw::CommandNumber TVRelApp::KindForFile(fw::CommandNumber command, fw::TFile* file) {
  if (!file) return TApplication::KindForFile(command, file);
  if (command == 778) return kMaterialKind;
  fw::OSType type = file->GetFileType();
  if (type == 0 || type == kMainFileType) type = tb::FileTypeForName(file->GetName());
  if (type == Type("QBDa")) return kDrawingKind;
  if (type == Type("QBDt")) {
    // A template opens as a new untitled copy.
    file->SetStationery(true);
    return kDrawingKind;
  }
  if (type == Type("VLML")) return kMaterialKind;
  // A library file without an extension is known by its first bytes.
  if (type == 0 && IsMaterialLibraryFile(file->GetPath())) return kMaterialKind;
  if (CheckDocumentHeader(file, false)) {
    ClearReadingFlags();
    file->SetFileType(Type("QBDa"));
    return kDrawingKind;
  }
  return fw::kNoDocumentKind;
}

fw::TDocument* TVRelApp::CreateDocumentForKind(fw::CommandNumber kind, fw::TFile* file) {
  tb::OnFailure freeFile([file] { fw::FreeIfObject(file); });
  switch (kind) {
    case 210:
      fw::FreeIfObject(file);
      freeFile.Disarm();
      return nullptr;
    case kMaterialKind:
      freeFile.Disarm();
      return NewMaterialDocument(file);
    case kParamTextExportKind:
    case kParamTextImportKind:
      freeFile.Disarm();
      return NewExportParamTextDoc(file);
    case kTextReportKind: {
      // The text export of a report: written as text, offered as text.
      auto* report = new TExportTextReportDoc();
      tb::OnFailure freeReport([report] { report->Free(); });
      report->IDocument(tb::FourCC("TEXT"), tb::FourCC("ttxt"));
      freeFile.Disarm();
      report->Configure(file, tb::FourCC("TEXT"));
      freeReport.Disarm();
      return report;
    }
    case 724: {
      // The classification document: a plain framework document that
      // reads no file.
      auto* classify = new TForClassifyDocument();
      tb::OnFailure freeClassify([classify] { classify->Free(); });
      classify->IForClassifyDocument();
      fw::FreeIfObject(file);
      freeFile.Disarm();
      freeClassify.Disarm();
      return classify;
    }
    default:
      break;
  }
  auto* document = new TMainDocument();
  tb::OnFailure freeDocument([document] { document->Free(); });
  document->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  if (file) {
    freeFile.Disarm();
    document->SetFile(file);
  }
  // The empty publisher designator is the edition subsystem's to post.
  freeDocument.Disarm();
  freeFile.Disarm();
  return document;
}

std::vector<fw::OSType> TVRelApp::OpenableFileTypes(fw::CommandNumber command) {
  auto list = [](std::initializer_list<const char*> names) {
    std::vector<fw::OSType> types;
    for (const char* n : names) {
      types.push_back((fw::OSType(std::uint8_t(n[0])) << 24) |
                      (fw::OSType(std::uint8_t(n[1])) << 16) |
                      (fw::OSType(std::uint8_t(n[2])) << 8) | fw::OSType(std::uint8_t(n[3])));
    }
    return types;
  };
  switch (command) {
    case 209: {
      auto* front = dynamic_cast<TMainDocument*>(FrontDocument());
      if (front && front->displayState.documentMode != 1) {
        return list({"3DMF", "DWG ", "DXF ", "TEXT"});
      }
      return list({"AI  ", "BMP ", "CGM ", "DWG ", "DXF ", "EPSF", "HPGL", "IGES", "JPEG", "PICT",
                   "TEXT", "TIFF", "WMF "});
    }
    case 729:
    case 776:
    case 778:
      return list({"VLML"});
    case 779:
      return list({"AI  ", "BMP ", "CGM ", "EPSF", "GIF ", "HPGL", "IGES", "JPEG", "PICT", "PNG ",
                   "TIFF", "WMF "});
    case 8600:
      return list({"TEXT"});
    case 15200:
      return list({"QBDa", "DXF ", "DWG "});
    case 15201:
      return list({"QBDa"});
    case 777:
      // Symbol libraries are drawings.
      return list({"QBDa"});
    case 15202:
    case 15203:
      return list({"DWG ", "DXF "});
    case 20:
    case kOpenDialogCommand:
      // The File menu's Open: a DWG or DXF file chosen here opens as a new
      // drawing (`OpenOld`).
      return list({"QBDa", "QBDt", "DWG ", "DXF "});
    default:
      return list({"QBDa", "QBDt"});
  }
}

bool TVRelApp::ChooseDocuments(fw::CommandNumber command,
                               std::vector<std::filesystem::path>* files) {
  files->clear();
  const std::vector<fw::OSType> types = OpenableFileTypes(command);
  const OpenDialogParameters p = OpenDialogParametersFor(std::int16_t(command));
  tb::Str255 prompt;
  tb::GetIndString(prompt, kOpenPromptList, p.promptItem);
  if (command == 777) {
    prompt = tb::Str255(prompt.Str() + " \"" + SearchedLibraryName() + "\"");
  }
  // The import dialogs start on the front drawing's import format (the one
  // of its last import) and list that format's files; the format of the
  // file chosen becomes the choice.
  const bool importing = command == 209 || command == 779;
  ImportFormatChoice& choice = CurrentImportFormatChoice();
  tb::OSType startType = 0;
  bool nativeDxf = false;
  if (importing) {
    const TMainDocument* front = FrontDrawingDocument();
    nativeDxf = front && front->IsDrafting2D();
    choice.format = front ? front->exchangeSettings.importFormat : ExchangeSettings().importFormat;
    choice.showAll = false;
    startType = ImportFormatType(choice.format, types, nativeDxf);
  }
  FileDialogReply reply;
  const char* lastPath = gPreferences.lastOpenPath[0] ? gPreferences.lastOpenPath : nullptr;
  if (p.windowsDialog) {
    RunOpenFileDialog(prompt, types.data(), std::int16_t(types.size()), &reply, p.templateId,
                      p.hook, p.hookData, lastPath, startType);
    CurrentDrawingPreview().Forget();
  } else {
    tb::StandardFileReply standard;
    const OpenFileFilter filter = p.filter;
    void* filterData = p.filterData;
    tb::CustomGetFile([filter, filterData](const tb::CInfoPBRec* pb,
                                           void*) { return filter && filter(pb, filterData); },
                      std::int16_t(types.size()), types.empty() ? nullptr : types.data(), &standard,
                      p.templateId, tb::Point{-1, -1},
                      [](std::int16_t item, tb::DialogPtr, void*) { return item; }, nullptr,
                      prompt);
    reply.chosen = standard.sfGood ? 1 : 0;
    reply.fileType = standard.sfType;
    reply.spec = standard.sfFile;
  }
  if (!reply.chosen) return false;
  std::filesystem::path path;
  if (tb::FSpGetFullPath(reply.spec, &path) != tb::kNoErr) return false;
  const std::string full = path.string();
  chosenFileType_ = reply.fileType;
  if (reply.fileType == Type("TEXT")) {
    chosenFileType_ =
        OfferedTypeForTextFile(path.filename().string(), types.data(), std::int16_t(types.size()));
  }
  if (importing) {
    if (const std::int16_t format = ImportKindForType(chosenFileType_, nativeDxf); format > 0)
      choice.format = format;
  }
  std::memset(gPreferences.lastOpenPath, 0, sizeof gPreferences.lastOpenPath);
  std::memcpy(gPreferences.lastOpenPath, full.data(),
              std::min(full.size(), sizeof gPreferences.lastOpenPath - 1));
  files->push_back(path);
  return true;
}

fw::TDocument* TVRelApp::OpenNew(fw::CommandNumber kind) {
  if (!startupWindowsBuilt_) return nullptr;
  return TApplication::OpenNew(kind);
}

fw::TDocument* TVRelApp::OpenOld(fw::CommandNumber command, const std::filesystem::path& path) {
  if (command != 778 && !startupWindowsBuilt_) startupOpenRequested_ = true;
  // A DWG or DXF file is imported into a new drawing: that drawing is the
  // one opened. When the import fails (the import has told the user why) or
  // its dialog is cancelled, the new drawing is closed again and nothing
  // was opened; the drawing in front is another one.
  if (IsDwgOrDxfFile(path)) {
    auto* dwg = new TODWGDocCommand();
    dwg->IODWGDocCommand(fw::cOpenFromList, {path}, true, false);
    tb::ScopeExit release([dwg] { dwg->Free(); });
    dwg->PerformAction();
    return dwg->ImportedDocument();
  }
  const bool alreadyOpen = FindDocumentForFile(path) != nullptr;
  fw::TDocument* document = TApplication::OpenOld(command, path);
  // A drawing of the older variant is converted as it opens.
  if (auto* drawing = dynamic_cast<TMainDocument*>(document); drawing && !alreadyOpen) {
    drawing->ConvertOlderVariant();
  }
  return document;
}

void TVRelApp::HandleOpenEvent(const std::vector<std::filesystem::path>& files) {
  std::vector<std::filesystem::path> rest;
  for (const auto& path : files) {
    fw::TFile probe;
    probe.Specify(path);
    probe.SetFileType(tb::FileTypeForName(path.filename().string()));
    if (KindForFile(42, &probe) != kMaterialKind) rest.push_back(path);
  }
  TApplication::HandleOpenEvent(rest);
}

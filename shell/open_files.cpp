#include "shell/open_files.h"

#include <filesystem>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "document/exchange_dispatch.h"
#include "document/main_document.h"
#include "exchange/dwg/dwg_import.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/failures/failures.h"
#include "platform/files/file_spec.h"
#include "platform/files/file_types.h"
#include "platform/framework/application.h"
#include "platform/framework/failure_handling.h"
#include "platform/text/mac_roman.h"
#include "platform/windows/window_manager.h"
#include "platform/windows/window_record.h"
#include "shell/application.h"

ORB_FW_DEFINE_CLASS(TODocCommandFromWind, TODocCommand)
ORB_FW_DEFINE_CLASS(TPDocCommandFromWind, TPDocCommand)
ORB_FW_DEFINE_CLASS(TODWGDocCommand, TODocCommand)
ORB_FW_DEFINE_CLASS(TQuitAfterPrintingCommand, TCommand)

namespace {

constexpr std::size_t kLongPathLimit = 256;
// The application's open-new command that makes the drawing of a file.
constexpr fw::CommandNumber kOpenNewCommand = 725;
constexpr std::int32_t kHandlingFailed = -23;
// "\"^1\" could not be found." and "\"^1\" is not an Orbidraft drawing."
constexpr std::int16_t kFileNotFoundMessage = 166;
constexpr std::int16_t kNotADrawingMessage = 167;

// Tells the user what became of a handed-over path that opens nothing.
void ReportPath(const std::string& path, std::int16_t message) {
  SetAlertParams(tb::Str255(tb::Utf8ToMacRoman(path)), tb::Str255(), tb::Str255());
  AlertErrorFromList(message);
}

// True while a modal dialog is in front or a modal operation has hidden the
// floating windows: commands of handed-over files wait then.
bool ModalStateUp() {
  if (tb::ModalSuppressionDepth() > 0) return true;
  // The floating bars and palettes are never a modal state.
  tb::WindowPtr front = tb::FrontNonFloatingWindow();
  return front && tb::GetWindowKind(front) == tb::dialogKind;
}

// A line in the Windows form: a drive letter and ':', or a network path.
bool IsWindowsFormLine(const std::string& line) {
  if (line.size() >= 2 && line[1] == ':' &&
      ((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z')))
    return true;
  return line.rfind("\\\\", 0) == 0;
}

void SplitWindowsLine(std::string line, std::vector<std::string>* out) {
  // A blank right before "\\" starts a network path.
  for (std::size_t i = 0; i + 2 < line.size(); ++i) {
    if (line[i] == ' ' && line[i + 1] == '\\' && line[i + 2] == '\\') line[i] = '\n';
  }
  // At the second and every further ':', the nearest blank before it starts
  // a drive path.
  int colons = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ':' || ++colons < 2) continue;
    for (std::size_t j = i; j-- > 0;) {
      if (line[j] == '\n') break;
      if (line[j] == ' ') {
        line[j] = '\n';
        break;
      }
    }
  }
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t end = line.find('\n', start);
    std::string piece =
        line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!piece.empty()) out->push_back(std::move(piece));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

std::vector<std::string> SplitHandedOverPaths(const std::string& text) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsWindowsFormLine(line)) {
      SplitWindowsLine(line, &paths);
    } else if (!line.empty()) {
      paths.push_back(line);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return paths;
}

std::int32_t OpenHandedOverFiles(const std::string& text, std::int32_t code) {
  if (!AppReadyFlag) return 0;
  fw::TApplication* app = fw::GetApplication();
  std::int32_t result = 0;
  for (const std::string& piece : SplitHandedOverPaths(text)) {
    // The full long form of a path that exists; others are skipped.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::canonical(piece, ec);
    if (ec) {
      ReportPath(piece, kFileNotFoundMessage);
      continue;
    }
    const std::string longForm = full.string();
    if (longForm.size() >= kLongPathLimit) continue;
    tb::FSSpec spec;
    result = tb::PathToFSSpec(full, &spec);
    const tb::OSType type = tb::FileTypeForName(full.filename().string());
    const tb::OSErr err = tb::CatchFailure([&] {
      const bool open = code == kHandOverOpenCode;
      if (type == tb::FourCC("QBDa") || type == tb::FourCC("QBDt") || type == tb::FourCC("VLML")) {
        if (open) {
          auto* command = new TODocCommandFromWind();
          command->IODocCommand(fw::cOpenFromList, {full});
          command->fromSystem = true;
          if (app) app->PostCommand(command);
        } else if (code == kHandOverPrintCode) {
          auto* command = new TPDocCommandFromWind();
          command->IPDocCommand(fw::cPrintFromList, {full});
          if (app) app->PostCommand(command);
        }
      } else if (type == tb::FourCC("DWG ") || type == tb::FourCC("DXF ") || IsDwgOrDxfFile(full)) {
        if (open || code == kHandOverPrintCode) {
          auto* command = new TODWGDocCommand();
          command->IODWGDocCommand(fw::cOpenFromList, {full}, true, !open);
          if (app) app->PostCommand(command);
        }
      } else {
        ReportPath(longForm, kNotADrawingMessage);
      }
    });
    if (err != tb::kNoErr) result = kHandlingFailed;
  }
  return result;
}

bool TODocCommandFromWind::ReadyToRun() { return !ModalStateUp() && TODocCommand::ReadyToRun(); }

bool TPDocCommandFromWind::ReadyToRun() { return !ModalStateUp() && TPDocCommand::ReadyToRun(); }

bool TQuitAfterPrintingCommand::ReadyToRun() {
  return !ModalStateUp() && fw::TCommand::ReadyToRun();
}

void TQuitAfterPrintingCommand::PerformAction() {
  if (fw::TApplication* app = fw::GetApplication()) app->DispatchMenuCommand(fw::cQuit);
}

void TODWGDocCommand::IODWGDocCommand(fw::CommandNumber number,
                                      std::vector<std::filesystem::path> files, bool fromWindows,
                                      bool print) {
  IODocCommand(number, std::move(files));
  fromWindows_ = fromWindows;
  print_ = print;
}

bool TODWGDocCommand::ReadyToRun() { return !ModalStateUp() && TODocCommand::ReadyToRun(); }

namespace {

// The new drawing of a file that was not imported goes without asking to
// save it: the import-scale dialog set its scale, but it holds nothing the
// user made.
void CloseUnimported(TMainDocument& document) {
  document.SetChangeCount(0);
  document.Close();
}

}  // namespace

// Imports each file into a new document (or the front one), after the
// import-scale dialog; a print request follows a successful import. A
// document opened for a file whose import failed is closed again, so no
// empty window is left behind.
void TODWGDocCommand::PerformAction() {
  fw::TApplication* app = fw::GetApplication();
  if (!app) return;
  imported_ = nullptr;
  for (const std::filesystem::path& file : GetFiles()) {
    fw::TDocument* target = fromWindows_ ? app->OpenNew(kOpenNewCommand) : FrontDocument();
    auto* document = dynamic_cast<TMainDocument*>(target);
    if (!document) continue;
    app->SetTarget(document);
    app->SetupTheMenus();
    if (!RunImportScaleDialog(document->exchangeSettings, 0, *document)) {
      if (fromWindows_) CloseUnimported(*document);
      continue;
    }
    auto* transfer = new TExpImpAD(&document->exchangeSettings, file, document);
    std::int16_t result = 0;
    {
      tb::OnFailure release([transfer] { transfer->Free(); });
      result = ImportDwgDrawing(*transfer);
    }
    transfer->Free();
    if (result != 0) {
      if (fromWindows_) CloseUnimported(*document);
      continue;
    }
    imported_ = document;
    // A print request prints the imported drawing through the print
    // dialog, as printing a drawing file does; the drawing stays open.
    if (print_) {
      ++printRequests_;
      app->DispatchMenuCommand(fw::cPrintOne);
    }
  }
}

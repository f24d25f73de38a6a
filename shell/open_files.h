// Files handed over by the system: on the command line of the first start or
// by a second start. The text is split into paths; each file of a kind the
// program opens becomes an open or print command posted to the application,
// which runs it from the event loop once no modal dialog is up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/document.h"
#include "platform/framework/document_commands.h"
#include "shell/single_instance.h"

// The paths of a handed-over text, in order. Separate arguments come on
// lines of their own. A line in the Windows form (a drive letter and ':', or
// "\\") may hold several paths: a blank before "\\" and the nearest blank
// before a second ':' separate them. Any other line is one path, blanks
// included.
std::vector<std::string> SplitHandedOverPaths(const std::string& text);

// Carries out a hand-over: 0 when the application is not ready (nothing
// done), -23 when handling the last path failed, else the result of naming
// the last path's file. A path that cannot be found, or a file of a kind the
// program does not open, is reported to the user in words.
std::int32_t OpenHandedOverFiles(const std::string& text, std::int32_t code);

// The open and print commands of handed-over files: they wait while a modal
// dialog is in front or a modal operation has hidden the floating windows.
class TODocCommandFromWind : public fw::TODocCommand {
  ORB_FW_DECLARE_CLASS(TODocCommandFromWind)
 public:
  TODocCommandFromWind() = default;
  TODocCommandFromWind(const TODocCommandFromWind&) = default;
  bool ReadyToRun() override;
};

class TPDocCommandFromWind : public fw::TPDocCommand {
  ORB_FW_DECLARE_CLASS(TPDocCommandFromWind)
 public:
  TPDocCommandFromWind() = default;
  TPDocCommandFromWind(const TPDocCommandFromWind&) = default;
  bool ReadyToRun() override;
};

// Quits the program once the print commands posted before it have run: the
// end of a start that was asked to print ("/p" on the command line). It
// waits, as they do, while a modal dialog is up.
class TQuitAfterPrintingCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TQuitAfterPrintingCommand)
 public:
  TQuitAfterPrintingCommand() { Configure(fw::cQuit, nullptr, false, false, nullptr); }
  TQuitAfterPrintingCommand(const TQuitAfterPrintingCommand&) = default;
  bool ReadyToRun() override;
  void PerformAction() override;
};

// Opens (or prints) a DWG or DXF file handed over.
class TODWGDocCommand : public fw::TODocCommand {
  ORB_FW_DECLARE_CLASS(TODWGDocCommand)
 public:
  TODWGDocCommand() = default;
  TODWGDocCommand(const TODWGDocCommand&) = default;
  void IODWGDocCommand(fw::CommandNumber number, std::vector<std::filesystem::path> files,
                       bool fromWindows, bool print);
  bool ReadyToRun() override;
  void PerformAction() override;
  bool IsPrint() const { return print_; }
  // Print requests that followed a successful import.
  std::int32_t PrintRequests() const { return printRequests_; }
  // The drawing the last successful import went into; none when no file
  // was imported (the import failed or its dialog was cancelled).
  fw::TDocument* ImportedDocument() const { return imported_; }

 private:
  fw::TDocument* imported_ = nullptr;
  bool fromWindows_ = false;
  bool print_ = false;
  std::int32_t printRequests_ = 0;
};

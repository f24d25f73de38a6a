// The commands that open or print a list of files through the application's
// document operations, posted to the command queue so that they run from the
// event loop (files handed over by the system, dropped files).
#pragma once

#include <filesystem>
#include <vector>

#include "platform/framework/command.h"

namespace fw {

inline constexpr CommandNumber cOpenFromList = 43;
inline constexpr CommandNumber cPrintFromList = 42;

// Opens each file of its list (a file already open comes to the front).
class TODocCommand : public TCommand {
  ORB_FW_DECLARE_CLASS(TODocCommand)
 public:
  TODocCommand() = default;
  TODocCommand(const TODocCommand&) = default;
  // Command number and the files; the command cannot be undone and changes
  // no document.
  void IODocCommand(CommandNumber number, std::vector<std::filesystem::path> files);
  const std::vector<std::filesystem::path>& GetFiles() const { return files_; }
  void PerformAction() override;

  // Set by commands of files handed over by the system.
  bool fromSystem = false;

 private:
  std::vector<std::filesystem::path> files_;
};

// Opens each file of its list and prints it through its front window's print
// handler, closing what it opened.
class TPDocCommand : public TCommand {
  ORB_FW_DECLARE_CLASS(TPDocCommand)
 public:
  TPDocCommand() = default;
  TPDocCommand(const TPDocCommand&) = default;
  void IPDocCommand(CommandNumber number, std::vector<std::filesystem::path> files);
  const std::vector<std::filesystem::path>& GetFiles() const { return files_; }
  void PerformAction() override;

 private:
  std::vector<std::filesystem::path> files_;
};

}  // namespace fw

#include "platform/framework/document_commands.h"

#include "platform/framework/application.h"
#include "platform/framework/document.h"
#include "platform/framework/failure_handling.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TODocCommand, TCommand)
ORB_FW_DEFINE_CLASS(TPDocCommand, TCommand)

void TODocCommand::IODocCommand(CommandNumber number, std::vector<std::filesystem::path> files) {
  Configure(number, nullptr, false, false, nullptr);
  files_ = std::move(files);
}

void TODocCommand::PerformAction() {
  TApplication* app = GetApplication();
  if (!app) return;
  // One file that cannot be opened is reported and the others still open.
  for (const auto& path : files_) RunGuarded([&] { app->OpenOld(GetCommandNumber(), path); });
}

void TPDocCommand::IPDocCommand(CommandNumber number, std::vector<std::filesystem::path> files) {
  Configure(number, nullptr, false, false, nullptr);
  files_ = std::move(files);
}

void TPDocCommand::PerformAction() {
  TApplication* app = GetApplication();
  if (!app) return;
  for (const auto& path : files_) {
    const bool wasOpen = app->FindDocumentForFile(path) != nullptr;
    TDocument* document = nullptr;
    RunGuarded([&] { document = app->OpenOld(GetCommandNumber(), path); });
    if (!document) continue;
    RunGuarded([&] { app->DispatchMenuCommand(cPrintOne); });
    // Closed again unless the user had it open already.
    if (!wasOpen) RunGuarded([&] { document->Close(); });
  }
}

}  // namespace fw

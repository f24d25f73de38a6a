#include "document/auxiliar_command.h"

#include "document/document_commands.h"
#include "document/drawing_keys.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "platform/framework/application.h"

ORB_FW_DEFINE_CLASS(TAuxiliarCommand, TCommand)

void TAuxiliarCommand::Configure(std::int16_t command, TMainDocument* target) {
  fw::TCommand::Configure(command, target, false, false, nullptr);
}

void TAuxiliarCommand::PerformAction() {
  auto* target = dynamic_cast<TMainDocument*>(GetContext());
  if (!target) return;
  if (GetCommandNumber() == kFinishToolCommand) {
    if (target->toolHandler) CurrentDrawingKeyHooks().FinishTool(*target->toolHandler);
    return;
  }
  target->RunMenuCommand(GetCommandNumber());
}

void PostAuxiliarCommand(TMainDocument& target, std::int16_t command) {
  auto* auxiliary = new TAuxiliarCommand();
  auxiliary->Configure(command, &target);
  // Without an application (a document used on its own) there is no later
  // turn of the event loop: the command runs at once.
  if (fw::TApplication* app = fw::GetApplication()) {
    app->PostCommand(auxiliary);
  } else {
    target.PerformCommand(auxiliary);
  }
}

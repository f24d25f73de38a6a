#include "document/import_command.h"

#include "document/exchange_dispatch.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/undo_file.h"

ORB_FW_DEFINE_CLASS(TImportCommand, TCommand)

void TImportCommand::InitForDocument(fw::CommandNumber number, TMainDocument& d) {
  Configure(number, &d, true, true, nullptr);
  document = &d;
  space = d.currentSpace;
}

void TImportCommand::PerformAction() {
  if (!document) return;
  TUnDo* undo = space ? space->undo : nullptr;
  // The undo file holds this import only.
  if (undo) undo->Begin(space);
  ImportFileInto(*document, std::int16_t(GetCommandNumber()));
  SetCanUndo(undo && undo->hasRecords && document->currentSpace == space);
}

void TImportCommand::UndoAction() {
  if (space) space->Undo();
  SetCanUndo(false);
}

void PerformImportCommand(TMainDocument& document, fw::CommandNumber number) {
  auto* command = new TImportCommand();
  command->InitForDocument(number, document);
  document.PerformCommand(command);
}

#include "document/cut_copy_clear_command.h"

#include "document/document_parts.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"

ORB_FW_DEFINE_CLASS(TCutCopyClearCommand, TCommand)

namespace {

// The transform kind that deletes the elements it is applied to.
constexpr std::int16_t kDeleteTransform = 5;

}  // namespace

void TCutCopyClearCommand::ICutCopyClearCommand(fw::CommandNumber number, TMainDocument& d) {
  Configure(number, &d, true, true, &d);
  SetCausesChange(number != fw::cCopy);
  SetChangesClipboard(number != fw::cClear);
  document = &d;
}

void TCutCopyClearCommand::PerformAction() {
  const fw::CommandNumber number = GetCommandNumber();
  if (number != fw::cClear && !CopySelection()) {
    // Nothing was taken: there is nothing to undo and the drawing stays.
    SetCanUndo(false);
    return;
  }
  if (number != fw::cCopy) DeleteSelection();
}

void TCutCopyClearCommand::RedoAction() {
  if (GetCommandNumber() != fw::cCopy) DeleteSelection();
}

void TCutCopyClearCommand::UndoAction() {
  if (GetCommandNumber() == fw::cCopy || !document || !document->currentSpace) return;
  document->currentSpace->Undo();
}

void TCutCopyClearCommand::DeleteSelection() {
  TLayerHandler* space = document ? document->currentSpace : nullptr;
  if (!space) return;
  TransformRecord record;
  TransformRecordInit(record);
  record.code = kDeleteTransform;
  space->ForEachSelectedWithUndo(record, true);
  DocumentRefreshMarks().propertiesWindow = true;
}

bool TCutCopyClearCommand::CopySelection() {
  // Stand-in until the clipboard view exists: the selection cannot be
  // handed to a clipboard, so a cut or copy takes nothing and changes
  // nothing (its menu items stay disabled meanwhile).
  newClipboardView = nullptr;
  return false;
}

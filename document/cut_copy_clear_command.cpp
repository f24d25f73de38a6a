/*
 * Carries out cut, copy and clear with two shared helpers: one fills a new view and claims the
 * clipboard, the other deletes through the current space's undo. The command number, read again at
 * each step, decides which of them run. The two view references carry the clipboard's state from
 * perform to undo and redo.
 */
#include "document/cut_copy_clear_command.h"

#include "document/clipboard_document.h"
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
  // Null for a clear, so the clipboard is left alone. The displaced view is noted afresh because
  // undo dropped the earlier reference.
  if (newClipboardView)
    previousClipboardView_ = fw::ClipboardManager().ClaimClipboard(newClipboardView);
  if (GetCommandNumber() != fw::cCopy) DeleteSelection();
}

void TCutCopyClearCommand::UndoAction() {
  if (newClipboardView) {
    fw::ClipboardManager().ClaimClipboard(previousClipboardView_);
    previousClipboardView_.reset();
  }
  // Tested only after the clipboard went back, so undoing a copy still restores it.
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
  newClipboardView.reset();
  if (!document) return false;
  auto* view = new TMyClipBoardView();
  fw::ClipViewRef held = fw::AdoptClipboardView(view);
  // The clipboard is claimed only once this succeeds, so a failed copy leaves its present view in
  // place.
  if (!view->CopySelection(static_cast<std::int16_t>(GetCommandNumber()), *document)) return false;
  newClipboardView = held;
  previousClipboardView_ = fw::ClipboardManager().ClaimClipboard(held);
  return true;
}

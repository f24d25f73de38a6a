/*
 * Pastes the clipboard's view into a document and supports undo and redo. IPasteCommand must set
 * the document first; PerformAction keeps the view it pasted from, so that RedoAction uses that
 * one again.
 */
#include "document/paste_command.h"

#include "document/clipboard_document.h"
#include "document/layer_handler.h"
#include "document/main_document.h"

ORB_FW_DEFINE_CLASS(TPasteCommand, TCommand)

void TPasteCommand::IPasteCommand(fw::CommandNumber number, TMainDocument& d) {
  Configure(number, &d, true, true, &d);
  document = &d;
}

void TPasteCommand::PasteFrom(const fw::ClipViewRef& view) {
  auto* clip = dynamic_cast<TMyClipBoardView*>(view.get());
  if (!clip || !document) {
    // Nothing to paste: nothing changed and nothing can be undone.
    SetCanUndo(false);
    return;
  }
  clip->PasteIntoDocument(*document, targetPoint, static_cast<std::int16_t>(GetCommandNumber()));
}

void TPasteCommand::PerformAction() {
  pastedFrom_ = fw::ClipboardManager().GetClipView();
  PasteFrom(pastedFrom_);
}

void TPasteCommand::RedoAction() { PasteFrom(pastedFrom_); }

void TPasteCommand::UndoAction() {
  // Undo goes to the space that is current now, not to one remembered from the paste.
  if (document && document->currentSpace) document->currentSpace->Undo();
}

// TCutCopyClearCommand: the undoable command of Edit > Cut (fw::cCut, 103),
// Copy (fw::cCopy, 104) and Clear (fw::cClear, 106), and of Delete and
// Backspace in a drawing (which run Clear). The document's command switch makes one for the command
// and posts it. Clear deletes the current space's selection as one step of the space's undo file:
// Undo puts the elements back, Redo deletes them again, and the clipboard is never touched. Cut and
// copy first hand the selection to a new clipboard view, which becomes the clipboard; undo gives
// the clipboard back to the view it replaced and redo takes it again. A copy that cannot be taken
// leaves the command not undoable and changes nothing.
#pragma once

#include "platform/framework/clipboard_manager.h"
#include "platform/framework/command.h"

class TMainDocument;

class TCutCopyClearCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TCutCopyClearCommand)
 public:
  TCutCopyClearCommand() = default;
  TCutCopyClearCommand(const TCutCopyClearCommand&) = delete;
  TCutCopyClearCommand& operator=(const TCutCopyClearCommand&) = delete;

  // Sets the framework command up (the number, the document as context and
  // as the object told, undoable, changing) and then: a copy does not
  // change the document, a clear does not change the clipboard.
  void ICutCopyClearCommand(fw::CommandNumber number, TMainDocument& document);

  void PerformAction() override;
  // Deletes the selection again (nothing for a copy).
  void RedoAction() override;
  // Replays the current space's undo file (nothing for a copy).
  void UndoAction() override;

  TMainDocument* document = nullptr;
  // The clipboard view a cut or copy made; none for a clear.
  fw::ClipViewRef newClipboardView;

 private:
  // Deletes the selected elements of the current space with undo.
  void DeleteSelection();
  // Hands the selection to a new clipboard view; false when it cannot.
  bool CopySelection();
  // The clipboard view the new one replaced, given back by undo.
  fw::ClipViewRef previousClipboardView_;
};

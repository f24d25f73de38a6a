// TPasteCommand: the undoable command of Edit > Paste (105), Paste in Place
// (206) and of the paste-special tool (207, with the clicked point). It
// asks the clipboard view current when it is performed to paste into the
// drawing's current space and keeps that view, so that a redo pastes the
// same content even when the clipboard changed meanwhile. Undo replays the
// space's undo file, which throws the pasted elements away.
#pragma once

#include "platform/framework/clipboard_manager.h"
#include "platform/framework/command.h"

class TMainDocument;

class TPasteCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TPasteCommand)
 public:
  TPasteCommand() = default;
  TPasteCommand(const TPasteCommand&) = delete;
  TPasteCommand& operator=(const TPasteCommand&) = delete;

  // Undoable, changing the document (not the clipboard), the document as
  // context and as the object told.
  void IPasteCommand(fw::CommandNumber number, TMainDocument& document);

  void PerformAction() override;
  // Pastes again from the view the perform pasted from.
  void RedoAction() override;
  void UndoAction() override;

  TMainDocument* document = nullptr;
  // The world point (first, second) a paste special places the copy at.
  double targetPoint[2] = {0, 0};

 private:
  void PasteFrom(const fw::ClipViewRef& view);
  fw::ClipViewRef pastedFrom_;
};

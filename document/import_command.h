// TImportCommand: File > Import (209) as an undoable step. Performing it
// runs the import (the file dialog, the format's options and its reader,
// ImportFileInto) with the current space's undo file recording from the
// start, so that what the reader added to the drawing comes away again
// with one Edit > Undo. An import that changed nothing in the current space
// (cancelled, refused, or read into a new drawing) cannot be undone. The
// undo file keeps one level: an undone import cannot be redone.
#pragma once

#include "platform/framework/command.h"

class TMainDocument;
class TLayerHandler;

class TImportCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TImportCommand)
 public:
  TImportCommand() = default;
  TImportCommand(const TImportCommand&) = delete;
  TImportCommand& operator=(const TImportCommand&) = delete;

  // Number, context (the document, undoable, changing it) and the space.
  void InitForDocument(fw::CommandNumber number, TMainDocument& document);
  void PerformAction() override;
  void UndoAction() override;
  void RedoAction() override {}

  TMainDocument* document = nullptr;
  TLayerHandler* space = nullptr;
};

// Performs File > Import on the document as its last command.
void PerformImportCommand(TMainDocument& document, fw::CommandNumber number);

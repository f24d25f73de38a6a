// What the document's command switch asks of the tool framework and of the
// drawing views. Both sit above the document, so they install their part
// at start-up (the drawing views install it for both); without hooks a
// command that needs them does nothing, as it does without a view.
#pragma once

#include <cstdint>

class TMainDocument;
class TToolHandler;
class TVrelCommand;

class DocumentCommandHooks {
 public:
  virtual ~DocumentCommandHooks() = default;

  // ---- The tool framework ---------------------------------------------------
  // Selects the tool that carries the command; false when none does.
  virtual bool SelectToolById(TToolHandler& tools, std::int16_t command, std::int16_t mode) = 0;
  virtual void FinishTool(TToolHandler& tools) = 0;
  virtual void CancelTool(TToolHandler& tools, bool flag) = 0;

  // ---- The drawing views ----------------------------------------------------
  // The layout's current view is a work view of the document.
  virtual bool HasCurrentWorkView(TMainDocument& document) = 0;
  // The document's last built drawing window has a 3D view.
  virtual bool Has3DView(TMainDocument& document) = 0;
  // The 3D view sits in a window and is shown.
  virtual bool Is3DViewShown(TMainDocument& document) = 0;
  // The work view (workView) or the 3D view reacts to a command.
  virtual void ViewCommand(TMainDocument& document, bool workView, std::int16_t command) = 0;
  // The work view or the 3D view becomes the current view.
  virtual void MakeCurrentView(TMainDocument& document, bool workView) = 0;
  // The work view's in-place text editor ('ULET' asked first, then 'TFTV')
  // is shown.
  virtual bool TextEditorActive(TMainDocument& document) = 0;
  // The current work view ends in-place text editing (commits the editor).
  virtual void CommitTextEditing(TMainDocument& document) = 0;
  // Style change of the active editor's selected text: mode 1 font, 2 face,
  // 4 size, 8 colour (value: RGB as 0xRRGGBB), 34 face toggling.
  virtual void RestyleTextEditor(TMainDocument& document, std::int16_t mode,
                                 std::int32_t value) = 0;
  virtual void SetTextEditorJustification(TMainDocument& document, std::int16_t justification) = 0;
  virtual void RedrawWorkView(TMainDocument& document) = 0;

  // ---- The attribute tables -------------------------------------------------
  // A new apply-attributes command for the document's selection (set up
  // for its target, not yet for the number); null when the document has no
  // attribute tables.
  virtual TVrelCommand* NewAttributesCommand(TMainDocument& document, std::int16_t command) = 0;
  // Entry n of the document's colour table as 0xRRGGBB.
  virtual std::int32_t ColourEntryRGB(TMainDocument& document, std::int16_t n) = 0;
  // Posts the tool action of the tool with the command: the tool builds
  // its element from the two points (first, second of each corner) as if
  // it had been used.
  virtual void PostToolAction(TMainDocument& document, std::int16_t toolCommand,
                              const double points[4]) = 0;
};

// Installs the hooks (null: none); answers the previous ones.
DocumentCommandHooks* SetDocumentCommandHooks(DocumentCommandHooks* hooks);
DocumentCommandHooks* GetDocumentCommandHooks();

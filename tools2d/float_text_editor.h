// The text editors of the text block kind, over the framework's text view.
//
// TFloatTEView is the floating editor of a drawing view (its subview
// 'TFTV'): BeginEditing takes a text block's text record for the time of the
// edit, scaled from points to the view's zoom (the ratio r of the drawing
// scale to the view scale), shows it over the block and takes the keyboard;
// EndEditing scales the record back, gives it to the element, fits a single
// click's width to the widest line, moves the block to an anchor when one
// was asked for, and removes a block whose text ended empty. One editor per
// drawing view edits one block at a time; while it does, the element is in
// edit (not drawn) and the tool handler's text-edit flag is 2.
//
// TMyTEView is a text view that can stand for a text block (no code sets
// its element; templates may name it). TBDialogVie is declared with the
// unit's start-up.
#pragma once

#include <cstdint>

#include "platform/framework/text_view.h"
#include "platform/memory/memory.h"

class TTool;
class TLayOut;

class TFloatTEView : public fw::TTEView {
  ORB_FW_DECLARE_CLASS(TFloatTEView)

 public:
  TFloatTEView() = default;
  ~TFloatTEView() override;

  // Opens the element (a text block) at the screen point, or without one.
  // A new element (no text record yet) that the editor refuses is disposed
  // and *element becomes none.
  void BeginEditing(tb::Handle* element, const tb::Point* click);
  void EndEditing();
  bool IsEditing() const { return editing_; }

  // Before leaving the target role the last command of the edit is
  // committed; then the base answer.
  std::int16_t ValidateBeforeLeaving() override;
  // Undo ends the edit first and then goes on to the drawing, as in the
  // one-line editor.
  void RunMenuCommand(fw::CommandNumber command) override;
  // The base menus, then the text style palette shows the style at the
  // selection start (the style of new text while the editor is empty).
  void PrepareMenus() override;

  tb::Handle element;           // the block being edited (kept after the edit)
  TTool* tool = nullptr;        // its tool
  double anchor[2] = {0, 0};    // world point (x, y)
  std::int16_t anchorMode = 0;  // 0 none; 1 smallest-y edge's middle; else largest

 private:
  TLayOut* Layout() const;
  double ratio_ = 1.0;
  bool editing_ = false;
  bool whitened_ = false;
};

// With a point: the editor moves the finished block so that the anchor
// mode's edge middle lands on it; null clears the anchor mode.
void SetTextFrameRect(TFloatTEView& editor, const double* anchor, std::int16_t mode);
// The floating editor of the layout's drawing view, or null.
TFloatTEView* FindFloatingEditor(TLayOut* layout);

class TMyTEView : public fw::TTEView {
  ORB_FW_DECLARE_CLASS(TMyTEView)

 public:
  // Activated with an element that has a text record, the view takes the
  // record and the element's frame size at the drawing scale; deactivated,
  // it gives the record back to the element (CommitToElement).
  void Activate(bool entering) override;
  void CommitToElement();

  tb::Handle element;  // none unless a caller sets it
  TLayOut* layout = nullptr;
};

// TUneLineTEView: the in-place editor of one-line texts. One lives in each
// drawing view (identifier 'ULET'); it is idle (hidden, no element) until
// a text is placed, double-clicked or clicked with the text tool, then opens
// over the element at the element's size on screen (its point size times
// the layout's scale ratio), takes the keyboard, and writes the text and
// style back when editing ends: by Enter, by a mouse-down in the drawing
// view, or when the document runs a menu command. Return inserts nothing;
// more than 255 characters are refused as they are typed, so what is shown
// is what is stored. An edit that ends with no text takes the element out of
// the drawing (its state before the edit is in the undo record).
#pragma once

#include <cstdint>

#include "platform/framework/text_view.h"
#include "platform/memory/memory.h"
#include "platform/text/pstring.h"

class TOneLineTextTool;

class TUneLineTEView : public fw::TTEView {
  ORB_FW_DECLARE_CLASS(TUneLineTEView)
 public:
  TUneLineTEView();
  TUneLineTEView(const TUneLineTEView&) = delete;

  // Return is ignored, Enter ends the edit, every other key edits.
  void RespondToKeyDown(const tb::EventRecord& event) override;
  // The edit commands, then the text style palette shows the style at the
  // selection start.
  void PrepareMenus() override;
  // Commits the editor's last command before it leaves the target role.
  std::int16_t ValidateBeforeLeaving() override;
  // Undo ends the edit first and then goes on to the drawing: the text has
  // no typing undo of its own, and the drawing's Undo takes back the text
  // (or its edit) as it stands, not an element the editor still holds.
  void RunMenuCommand(fw::CommandNumber command) override;
  // A style change applies to the whole text; an open element takes it at
  // once.
  void RedrawText(std::int32_t start, std::int32_t end, std::int16_t mode,
                  const tb::TextStyle& style, bool redraw) override;
  void Draw(const fw::VRect& area) override;
  // One line that grows with its text, whatever the template gave.
  void DoPostCreate() override;

  // Opens the editor on *element at the screen point (null: none). When the
  // editor refuses a new element, the element is disposed and *element
  // becomes null.
  void BeginEditing(tb::Handle* element, const tb::Point* where);
  // Writes the text and style back and closes the editor.
  void EndEditing();
  // The editor's text, cut to 255 characters.
  void GetTextString(tb::Str255& out) const;
  // Checks the size on screen, sets the editor's text and style from the
  // element and places it over the element; false when refused.
  bool PlaceOverElement(tb::Handle* element, const tb::Point* where);

  tb::Handle GetElement() const { return element_; }
  TOneLineTextTool* GetTool() const { return tool_; }
  bool IsEditing() const { return static_cast<bool>(element_); }

 private:
  // The layout's scale ratio: screen units per point now.
  double ScaleRatio() const;
  // Copies the editor's size (in points), face, font, colour, justification
  // and text into the open element.
  void WriteBack();

  tb::Handle element_;
  TOneLineTextTool* tool_ = nullptr;
  bool whitened_ = false;  // the drawing's black background shows white while editing
  bool placing_ = false;   // PlaceOverElement is setting the editor up
};

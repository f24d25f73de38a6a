// TTEView: a view that shows and edits styled text through a styled TextEdit
// record (tb::TEHandle). The view owns the record; the record is made in the
// window's port the first time it is needed (a view not yet in a window
// keeps its text, style and alignment until then). The record's rectangles
// follow the view's extent in the drawing layer's coordinates of the last
// focus, so the text stays where the view is whatever the drawing offset.
//
// Text is the one-byte character set of the drawing layer (Mac Roman), at
// most GetMaxLength() characters (32767 unless set lower): keys and inserts
// past it are refused with a beep, so the record never holds more than the
// caller asked for. The view has its own text style (font, face, size,
// colour), the style of a record made later and of the whole text when it
// is set with SetTextStyle; style runs come from RedrawText over a range.
//
// Size rules per direction come from the view's size determiners:
// kSizeVariable fits the view to the laid-out text (the widest line and the
// lines' height) after every change, any other determiner keeps the size.
// With word wrap on, lines break at the view's width (a variable width then
// has no width to break at and keeps the present one); with it off, lines
// break at Return only.
//
// As the target it takes keys (Return breaks a line; Enter, Escape and
// command keys go on along the chain), mouse presses and the caret blink,
// and it enables and runs Cut, Copy, Clear and Select All over its
// selection. Template fields: i16 justification (0 left, 1 centre, -1 right),
// u8 word wrap, u8 editable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/framework/view.h"
#include "platform/textedit/te_types.h"

namespace fw {

class TTEView : public TView {
  ORB_FW_DECLARE_CLASS(TTEView)
 public:
  TTEView();
  TTEView(const TTEView&) = delete;
  ~TTEView() override;

  // Places the view; `hRule`/`vRule` are kSizeVariable (fit to text) or a
  // fixed rule.
  void ITEView(TView* superView, const VPoint& location, const VPoint& size,
               SizeDeterminer hRule = SizeDeterminer::kSizeFixed,
               SizeDeterminer vRule = SizeDeterminer::kSizeFixed);

  // The record, made in the window's port when there is none yet; null while
  // the view is in no window.
  tb::TEHandle GetHTE();
  bool HasTE() const { return static_cast<bool>(te_); }
  // Hands the record over to the caller, who owns it from then on; the view
  // makes a fresh one when it needs one again.
  tb::TEHandle ReleaseTE();
  // Takes a record as the view's own (the present one is freed): its text
  // and styles stay; it is attached to the view's port and follows the
  // view's word wrap and alignment.
  void AdoptTE(tb::TEHandle te);

  // ---- Text -------------------------------------------------------------------------
  std::string GetText() const;
  std::int32_t GetTextLength() const;
  // Replaces the text (cut to the maximum length); the whole text takes the
  // view's style and the caret goes to the end.
  void SetText(std::string_view text, bool redraw);
  std::int32_t GetMaxLength() const { return maxLength_; }
  // 1..32767; a longer text is cut.
  void SetMaxLength(std::int32_t length);
  bool IsEditable() const { return editable_; }
  void SetEditable(bool editable) { editable_ = editable; }

  // ---- Selection ----------------------------------------------------------------------
  std::int32_t GetSelStart() const;
  std::int32_t GetSelEnd() const;
  // Pinned to the text.
  void SetSelection(std::int32_t start, std::int32_t end, bool redraw);
  void SelectAll(bool redraw) { SetSelection(0, tb::kTEMaxLength, redraw); }
  // The character offset at `where` (view coordinates).
  std::int32_t OffsetAt(const VPoint& where);

  // ---- Style and alignment --------------------------------------------------------------
  // The view's own style.
  const tb::TextStyle& GetTextStyle() const { return style_; }
  // The view's style, also given to the whole text in one run.
  void SetTextStyle(const tb::TextStyle& style, bool redraw);
  // The style of the character at `offset` (the view's style while no
  // record exists).
  tb::TextStyle GetStyleAt(std::int32_t offset);
  // Applies the parts of `style` named by `mode` (tb::doFont ... doAll,
  // addSize, doToggle) to the characters start..end, lays the text out
  // again and fits the view. A range over the whole text (or an empty text)
  // also changes the view's own style. Redraws when `redraw`.
  virtual void RedrawText(std::int32_t start, std::int32_t end, std::int16_t mode,
                          const tb::TextStyle& style, bool redraw);
  std::int16_t GetJustification() const { return just_; }
  // 0 left, 1 centre, -1 right.
  void SetJustification(std::int16_t just, bool redraw);
  bool GetWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap, bool redraw);

  // ---- Layout ----------------------------------------------------------------------------
  // The size the laid-out text takes: the widest line plus room for the
  // caret, and the lines' height (one line of the view's style when empty).
  VPoint TextExtent();
  // The frame that fits the text by the size rules (the location stays).
  VRect CalcMinFrame() const override;
  // Fits the view by the size rules now.
  void AdjustFrame(bool invalidate);

  // ---- Editing ----------------------------------------------------------------------------
  // The text changed by a key or a command; the base fits the view.
  virtual void TextChanged();
  // Cut and Copy also put the text on the system clipboard; Paste takes the
  // system clipboard's text at the selection, as much as the maximum length
  // leaves room for.
  void DoCut();
  void DoCopy();
  void DoPaste();
  void DoClear();

  // ---- The target role, keys, mouse, menus ------------------------------------------------
  bool WantsToBeTarget() const override { return true; }
  void RespondToKeyDown(const tb::EventRecord& event) override;
  bool DoMouseCommand(const VPoint& where, const tb::EventRecord& event) override;
  bool DoSetCursor(const VPoint& where) override;
  bool DoIdle(IdlePhase phase) override;
  void BecameTarget() override;
  void ResignedTarget() override;
  // After the chain: Copy with a selection, Select All with text, Cut and
  // Clear with a selection in an editable view.
  void PrepareMenus() override;
  void RunMenuCommand(CommandNumber command) override;
  // The text is always acceptable: 0.
  std::int16_t ValidateBeforeLeaving() override;

  void Draw(const VRect& area) override;
  void ReadFields(TemplateReader& reader) override;

 protected:
  void FrameChanged() override;
  // Focuses the view and puts the record's rectangles on its extent; false
  // when there is no record or the view cannot be focused.
  bool PrepareTE();

 private:
  void ApplyAlignment();
  void SetPortStyle(const tb::TextStyle& style) const;
  tb::Rect DestRect() const;

  tb::TEHandle te_;
  std::string pending_;  // the text until the record exists
  tb::TextStyle style_;
  std::int16_t just_ = 0;
  bool wordWrap_ = true;
  bool editable_ = true;
  std::int32_t maxLength_ = tb::kTEMaxLength;
};

}  // namespace fw

// The program's lists and grids with the 3D look.
//
// T3DTextListView is the text list most lists derive from: arrows, Home,
// End and the page keys move the selection (Shift extends it in a list
// that allows several rows), a dotted outline (drawn in XOR, so drawing it
// twice removes it) surrounds the selection while the list has the keyboard
// focus, and invalid items are drawn grey. The outline region holds the
// cells it was drawn around; any change of the selection erases it first.
// T3DTextGridView draws each cell sunken; TInputGridView edits the selected
// cell in place through an edit field (view template 30777) laid over it,
// and hands the edited text to SetCellText when another cell is clicked or
// the window is deactivated. TUpView draws a raised one-pixel frame.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/framework/grid.h"
#include "platform/quickdraw/qd_types.h"

class T3DTextListView : public fw::TTextListView {
  ORB_FW_DECLARE_CLASS(T3DTextListView)
 public:
  T3DTextListView();
  T3DTextListView(const T3DTextListView& other);
  ~T3DTextListView() override;

  virtual std::int16_t CountSelectedItems() const;
  // Deletes the selected rows, then selects the row at the first deleted
  // position (or the new last row).
  virtual void DeleteSelectedItems();
  virtual void RedrawEnclosingScroller();
  virtual void DrawSelectionOutline(bool force);
  virtual void EraseSelectionOutline();

  // Key codes the list answers (besides the arrows 28 to 31).
  static constexpr std::uint8_t kHomeKey = 1;
  static constexpr std::uint8_t kEndKey = 4;
  static constexpr std::uint8_t kPageUpKey = 11;
  static constexpr std::uint8_t kPageDownKey = 12;

  bool HasOutline() const;
  bool WasClicked() const { return clicked_; }

  bool WantsToBeTarget() const override { return true; }
  void BecameTarget() override;
  void ResignedTarget() override;
  void Draw(const fw::VRect& area) override;
  void ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  void PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) override;
  void RespondToKeyDown(const tb::EventRecord& event) override;

 private:
  // Frames the cells of `cells` with the XOR grey pen.
  void FrameCells(const std::set<fw::GridCell>& cells);
  tb::RgnHandle outline_{};
  std::set<fw::GridCell> outlineCells_;
  bool clicked_ = false;
};

// A text grid whose cells are drawn sunken.
class T3DTextGridView : public fw::TTextGridView {
  ORB_FW_DECLARE_CLASS(T3DTextGridView)
 public:
  void PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) override;
};

class TInputGridView : public T3DTextGridView {
  ORB_FW_DECLARE_CLASS(TInputGridView)
 public:
  // The edited text of a cell; the base keeps nothing.
  virtual void SetCellText(const fw::GridCell& cell, const std::string& text);
  // Stores the edited text of the selected cell and hides the field.
  virtual void CommitEdit();
  // A cell was clicked (or the program clicks one; {0,0}: none). With
  // `select`, the edited text goes to the previous cell and the field moves
  // over the new one.
  virtual void CellClicked(const fw::GridCell& cell, bool select);
  fw::TView* GetEditField() const { return field_; }

  // Selected cells are not highlighted: the edit field marks the cell.
  void HighlightCells(const std::set<fw::GridCell>& cells) override { (void)cells; }
  void PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) override;
  void ChangeActivation(bool entering) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;

 private:
  fw::TView* field_ = nullptr;
};

// The view template of the in-place edit field.
inline constexpr std::int16_t kInputGridFieldViewId = 30777;

class TUpView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TUpView)
 public:
  void Draw(const fw::VRect& area) override;
};

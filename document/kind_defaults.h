// Answers the document unit gives other classes by default.
#pragma once

#include "ui/menus/menu_object.h"

class TMainDocument;

// The line-head tear-off menu: one cell per line head of the current
// document, each showing a short horizontal line ending in its head.
class TDimmHeadsClusterObj : public TMenuCObj {
  ORB_FW_DECLARE_CLASS(TDimmHeadsClusterObj)
 public:
  // The line heads of the current document's table; the object's own count
  // when no document is open.
  std::int16_t CellCount() const override;
  // Cell `index` (below 0: the current cell) shows head `index` (0: none)
  // at both ends of a horizontal line at the cell's middle, 20 pixels in
  // from either edge, at the drawing scale (whatever the zoom), of line type and weight 1;
  // inverted when pressed (selected); a raised one-pixel frame inside the
  // rectangle when highlighted (dimmed is taken as highlighted, the way the
  // menu tracking marks the cell under the mouse).
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;

  // The document the menu shows; null: the front drawing.
  TMainDocument* document = nullptr;

 private:
  TMainDocument* CurrentDocument() const;
};

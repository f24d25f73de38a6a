// Tools that build no element but act on the drawing:
// - TDistParalela (kind 33) places a construction line parallel to a
//   reference line (handed over by the parallel snap key) at a typed
//   distance, on the side of the one click;
// - TSelectPointByArea (kind 77) drags a rectangle that selects the
//   vertices inside it, in every element;
// - TSetTextureDirection (kind 85) sets the texture origin and direction
//   from two clicks and applies the texture to the selection.
#pragma once

#include "core/layout.h"
#include "document/element_kind.h"

class TDistParalela : public TTool {
  ORB_FW_DECLARE_CLASS(TDistParalela)

 public:
  void InitDefaults() override;
  void ClearCoordinateDisplay() override { TTool::ClearCoordinateDisplay(); }
  // The line through the pointer, parallel to the reference line.
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // Any layer will do: the tool makes no element.
  bool CanStart(tb::Point) override { return true; }
  // Asks for the distance and gives the moved line to the layout as its
  // construction line; answers none.
  tb::Handle BuildResult() override;
  void SetReferenceLine(const RealPair& a, const RealPair& b) override {
    lineA = a;
    lineB = b;
  }

  ToolPoint current;  // the pointer while it moves, then the click
  RealPair lineA;
  RealPair lineB;
};

// The distance dialog (view 2026): 'Dist' shows `distance` in the layout's
// units; on OK the typed length is put back and the answer is true.
bool RunDistanceDialog(double& distance, const TLayOut* layout);

class TSelectPointByArea : public TTool {
  ORB_FW_DECLARE_CLASS(TSelectPointByArea)

 public:
  void InitDefaults() override;
  // The tool's activation, then vertex editing for the document unless the
  // handler is editing vertices already.
  void ActivateTool(bool resume, std::int16_t command) override;
  // Without Shift the selection is cleared first and the vertex edit mode
  // switched on, so only the new rectangle's vertices end up selected.
  bool CanStart(tb::Point viewPoint) override;
  // The rectangle of the two points, framed grey in XOR.
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // Marks the vertices inside the rectangle (toggled with Shift).
  tb::Handle BuildResult() override;
  bool IsSelectionTool() const override { return true; }
  bool AcceptsRepeatedPoint(std::int16_t) const override { return true; }
};

class TSetTextureDirection : public TTool {
  ORB_FW_DECLARE_CLASS(TSetTextureDirection)

 public:
  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  bool CanStart(tb::Point) override { return true; }
  void DrawFeedbackSegment(tb::Point, tb::Point, std::int16_t, std::uint8_t&, std::uint8_t&,
                           std::int16_t) override {}
  tb::Handle BuildResult() override;

  std::int16_t textureModeWord = 1;  // the handler's, taken at activation
};

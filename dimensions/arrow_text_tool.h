// The arrow with text (command 1525, kind 55): the user clicks a leader
// from its arrow tip; finishing adds a polyline with an arrow head at its
// first point, extended by a short vertical tail, and a block text at the
// tail's end. The kind has no elements of its own. Its six options live
// in memory only: every document starts with the defaults.
#pragma once

#include <cstdint>

#include "document/element_kind.h"

namespace fw {
class TView;
}

class TArrow_and_TextTool : public TTool {
  ORB_FW_DECLARE_CLASS(TArrow_and_TextTool)

 public:
  TArrow_and_TextTool();
  void InitDefaults() override;
  // Adds the leader and its label and answers no element.
  tb::Handle BuildResult() override;
  // One of the dimensioning kinds, though it keeps no settings block.
  bool IsDimension() const override { return true; }
  // The options dialog: tail length, head and text style. The options are
  // not stored with the drawing.
  void SetUpOptions(bool fromCommand) override;
  fw::TView* CreateOptionsPanel();

  float textSize = 0.003175f;  // metres on paper
  std::int16_t font = 1;
  std::uint8_t face = 0;
  std::int16_t justification = 0;
  double tailLength = 0.002;  // metres on paper
  std::int16_t arrowHead = 1;
};

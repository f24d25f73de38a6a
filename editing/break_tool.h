// The break tool: a click on a selected element cuts the gap between the
// nearest crossings with the other selected elements on either side of the
// click. A simple element (a line, an arc, a one-span spline) keeps its two
// outer parts as elements of their own, a closed circle or oval the arc
// away from the click, and a compound figure (a polyline, a rectangle, a
// polygon) the pieces outside the gap as one group. Each click breaks at
// once; Backspace takes the last break back, and the breaks of one use are
// one undo step.
#pragma once

#include <cstdint>
#include <vector>

#include "document/element_kind.h"

// A crossing on the piece under the pick: the point and its parameter (an
// angle in degrees on a closed curve).
struct BreakPoint {
  double x = 0, y = 0;
  double parameter = 0;
};

inline constexpr std::int16_t kMaxBreaks = 1024;
inline constexpr std::int32_t kMaxBreakPoints = 1020;
inline constexpr std::int16_t kBreakAlertTicks = 60;

// Keeps the break point whose parameter is nearest t and, of those on the
// other side of t, the nearest one (first in list order on ties).
void KeepBracketingBreakPoints(std::vector<BreakPoint>& points, double t);

class TBreakTool : public TTool {
  ORB_FW_DECLARE_CLASS(TBreakTool)
 public:
  void InitDefaults() override;
  // Performs the break of this click; false drops it.
  bool CanStart(tb::Point viewPoint) override;
  void RemoveLastPoint() override;
  void ClearCoordinateDisplay() override;
  void Finish() override;
  void DrawFeedbackSegment(tb::Point, tb::Point, std::int16_t, std::uint8_t&, std::uint8_t&,
                           std::int16_t) override {}
  tb::Handle BuildResult() override { return tb::kNoHandle; }

  // The crossings of the selected elements with the piece under the pick,
  // by the piece's break class (at most kMaxBreakPoints).
  std::vector<BreakPoint> CollectBreakPoints(tb::Handle element, const PickRecord& pick,
                                             std::int16_t breakClass) const;
  bool BreakSimpleElement(tb::Point click, tb::Handle element, PickRecord& pick,
                          std::int16_t breakClass);
  bool BreakCompoundElement(tb::Point click, tb::Handle element, PickRecord& pick);

  // ---- Fields ----
  std::int16_t breakCount = 0;
  tb::Handle brokenElement[kMaxBreaks];
  std::int32_t formerPosition[kMaxBreaks] = {};
  std::int32_t formerCount[kMaxBreaks] = {};

 private:
  tb::Handle breaking_;  // the compound figure being broken
  // Takes the broken element out of the list and holds it for Backspace,
  // recorded for undo first.
  void HoldBroken(tb::Handle element, std::int32_t countBefore);
  // Queues the command that makes the use's breaks one undo step, when
  // the use ends.
  void PostUndoStep();
};

void RegisterBreakTool();

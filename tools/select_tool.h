// The arrow tool (kind 1): one press-drag-release selects an element,
// toggles it, selects by rectangle, moves the selection, moves a selected
// vertex or scales an element by a corner of its bounds.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"
#include "document/element_kind.h"
#include "document/pick_record.h"
#include "platform/framework/object.h"

// What the press hit.
enum : std::int16_t {
  kPressHitNothing = 0,
  kPressHitCorner = 1,  // a bounds corner of a selected element
  kPressHitVertex = 2,  // a vertex handle of a selected element
  kPressHitBody = 3,
};

class TSelectTool : public TTool {
  ORB_FW_DECLARE_CLASS(TSelectTool)
 public:
  TSelectTool();

  void InitDefaults() override;
  bool IsSelectionTool() const override { return true; }
  // The release may come back to the press point (a click).
  bool AcceptsRepeatedPoint(std::int16_t index) const override { return index <= 1; }
  // Each gesture ends at its release, moved or not: a plain click selects
  // (or deselects) at once instead of waiting for the next press.
  bool KeepsFeedback143(std::int16_t pointCount) const override { return pointCount == 1; }
  void ActivateTool(bool resume, std::int16_t command) override;
  void ClearCoordinateDisplay() override;
  // The press (no point yet) and the release (one point).
  bool CanStart(tb::Point viewPoint) override;
  std::int16_t AddClickPoint(tb::Point& viewPoint) override;
  void ConstrainPoint(ToolPoint& point, std::int16_t index) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // Classifies the gesture and posts the selection command.
  void Finish() override;
  // Carries out the select mode; run by the command. Builds no element.
  tb::Handle BuildResult() override;
  bool WantsSnapMenu() const override;

  // The select mode of a gesture; 0 when it posts nothing.
  static std::int16_t SelectModeOf(bool shift, bool moved, std::int16_t pressHit);

  // ---- Fields ----
  PickRecord pressPick;
  std::int16_t pressHit = kPressHitNothing;
  tb::Handle currentElement;
  std::uint8_t moved = 0;
  std::uint8_t multiple = 0;
  RealRect elementBounds;
  RealRect outlineBounds;
  double pressPoint[2] = {0, 0};
  std::int16_t selectMode = 0;
  std::uint8_t shift = 0;

 private:
  // The handle pass, then the body pass at the world point; answers the
  // press hit and leaves the pick in `record`.
  std::int16_t HitAt(const double point[2], PickRecord& record);
};

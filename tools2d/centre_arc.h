// Circular arcs by centre (kind 19, TPCArcTool): the first click is the
// centre, the second the start point on the circle (it fixes the radius),
// the third the direction in which the arc ends. The record is the
// three-point arc's (ArcElementRecord); the direction byte says which way
// the arc runs: 0 from the start point's angle to the end direction's
// through increasing angles, 1 the other way round. The rubber band follows
// the sense in which the mouse last crossed the start point's direction.
//
// The angular dimension derives from this class and reads the first three
// vertices, the angles, the direction byte and the circle square at the
// record's offsets through the inherited operations.
#pragma once

#include <cstdint>

#include "tools2d/three_point_arc.h"

class TPCArcTool : public T3PtsArcTool {
  ORB_FW_DECLARE_CLASS(TPCArcTool)

 public:
  tb::Rect feedbackRect{};         // view square of the band's circle
  std::int16_t previousSweep = 0;  // whole degrees the band drew last; 0 none

  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void ComputeElementBounds(tb::Handle element) override;
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  void GetReferencePoint(ToolPoint& out, std::int16_t which) const override;
  bool GetOpenEnds(tb::Handle element, ToolPoint& end1, ToolPoint& direction1, ToolPoint& end2,
                   ToolPoint& direction2) const override;
  bool IsThroughThreePoints() const override { return false; }
  tb::Handle BuildResult() override;
  bool MoveEndToPoint(tb::Handle* element, std::int16_t endIndex, const double pick[2],
                      const double newPoint[2], bool reverse) override;
  bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                     double out[2]) const override;
  // The start point and the end point on the circle.
  void GetEndPoints(tb::Handle element, double first[2], double last[2]) const override;
  // The centre never moves.
  void ReplaceMatchingVertex(tb::Handle element, const double oldPoint[2],
                             const double newPoint[2]) override;
  // Toggles the direction byte.
  void ReverseSense(tb::Handle element) override;
  // Reverses the sense after an orientation-reversing map of the points.
  void OnMirrored(tb::Handle element) override;

 protected:
  // Where the ray from the centre through the third point meets the circle;
  // the start point when the third point lies on the centre.
  static void EndOnCircle(const ArcElementRecord& arc, double out[2]);
};

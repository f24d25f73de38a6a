// The construction tools the snap keys call up while another tool draws:
// the tangent tool (a tangent from the cursor to a circle, arc or ellipse,
// or a tangent that also touches, stands perpendicular to or runs parallel
// to a second element), the perpendicular tool (the perpendicular from the
// click to an element) and the tool that draws a circle tangent to two
// circles. None of them makes an element of its own: the first two hand a
// constraint line and reference points to the layout for the suspended
// drawing tool's next point; the third builds an ordinary circle.
#pragma once

#include <cstdint>

#include "core/layout.h"
#include "document/element_kind.h"
#include "geometry/real_point.h"

// The circle through the point (third radius 0) or touching a third circle,
// tangent to the first two: the kernel's three-circle solver. The radius
// is 0 when there is none.
void CircleTangentToTwoCircles(const RealPoint& c1, double r1, const RealPoint& c2, double r2,
                               const RealPoint& c3, double r3, RealPoint& centre, double& radius);

class TTangentRestTool : public TTool {
  ORB_FW_DECLARE_CLASS(TTangentRestTool)
 public:
  static constexpr int kMaxSteps = 100;

  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  bool CanStart(tb::Point) override { return true; }
  bool IsTangentConstraint() const override { return true; }
  tb::Handle BuildResult() override;

  bool TangentSetup(tb::Handle element, const PickRecord& pick) override;
  void TangentToSecondElement(tb::Handle element, const PickRecord& pick,
                              std::int16_t caseNumber) override;
  bool ReferenceIsCircle() const override;
  double ReferenceMeanRadius() const;
  // The tangent point T from P; `side` chooses between the two tangents
  // (0 the one nearer the reference point, -1 the first, +1 the second, 2
  // the farther) and tells which was taken. False from inside the curve.
  bool TangentPoint(const RealPair& p, RealPair& t, std::int16_t& side) const;
  // The tangent to the circle that stands perpendicular to the line
  // L1 L2, posted from the line to the circle.
  void TangentPerpendicularToLine(const RealPair& l1, const RealPair& l2);

  // ---- Fields: the reference geometry ----
  RealPair axisA;
  RealPair axisB;
  RealPair centre;
  RealPair referencePoint;

 private:
  // Posts the constraint A to B and makes the points reference points.
  void Post(const RealPair& a, const RealPair& b, std::initializer_list<RealPair> marks);
  void ReturnToSuspendedTool();
};

class TPerpendicularRestTool : public TTool {
  ORB_FW_DECLARE_CLASS(TPerpendicularRestTool)
 public:
  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  void DrawFeedbackSegment(tb::Point, tb::Point, std::int16_t, std::uint8_t&, std::uint8_t&,
                           std::int16_t) override {}
  // Near the normal line at either end of an open reference path the point
  // snaps onto it.
  void ConstrainPoint(ToolPoint& point, std::int16_t index) override;
  void GetReferencePoint(ToolPoint& out, std::int16_t which) const override;
  bool IsPerpendicularConstraint() const override { return true; }
  bool HasClickedPoints() const override { return true; }
  tb::Handle ConstraintElement() const override { return reference; }
  tb::Handle BuildResult() override;
  void PerpendicularSetup(tb::Handle element, const PickRecord& pick, TTool* previous) override;

  tb::Handle reference;
};

class TCirclTang_to_2CirclRestTool : public TTool {
  ORB_FW_DECLARE_CLASS(TCirclTang_to_2CirclRestTool)
 public:
  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void ConstrainPoint(ToolPoint& point, std::int16_t index) override;
  tb::Handle BuildResult() override;
  void CircleTangentSetup(tb::Handle first, tb::Handle second) override;
  void SetThirdCircle(tb::Handle element) override;

  // The circle through the point (or, with a third circle, touching it);
  // radius 0 when there is none.
  void Solve(const RealPair& point, RealPoint& centre, double& radius) const;

  tb::Handle firstCircle;
  tb::Handle secondCircle;
  tb::Handle thirdCircle;
  RealPair firstCentre;
  RealPair secondCentre;
  RealPair thirdCentre;
  double firstRadius = 0;
  double secondRadius = 0;
  double thirdRadius = 0;
};

// Registers the classes.
void RegisterConstructionTools();

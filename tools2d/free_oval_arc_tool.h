// Elliptical arcs (kind 57): five clicks give the ellipse as for
// TFreeOvalTool (centre, first axis end, third point) and then a start
// point S and an end point E; the arc's ends are the ellipse's points in
// the directions of S and E from the centre (in the ellipse's circle
// frame). Which of the two arcs between them is meant follows the mouse
// while E is chosen and is stored as a direction byte. The record (210
// bytes) holds the five points, the start and end parameters in degrees as
// 4-byte reals (derived by every bounds computation: start in [-90, 270),
// start < end <= start + 360, equal angles as 0 and 360) and the direction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools2d/free_oval_tool.h"

#pragma pack(push, 2)
struct EllipticalArcElement {
  ElementRecord header;
  Point2DRecord centre;
  Point2DRecord axisEnd;
  Point2DRecord third;
  Point2DRecord start;  // S as clicked
  Point2DRecord end;    // E as clicked
  float startAngle;
  float endAngle;
  std::uint8_t direction;  // 1: S to E with growing parameter; 0: falling
  std::uint8_t unused;
};
#pragma pack(pop)
static_assert(sizeof(EllipticalArcElement) == 210);
static_assert(offsetof(EllipticalArcElement, centre) == 110);
static_assert(offsetof(EllipticalArcElement, axisEnd) == 128);
static_assert(offsetof(EllipticalArcElement, third) == 146);
static_assert(offsetof(EllipticalArcElement, start) == 164);
static_assert(offsetof(EllipticalArcElement, end) == 182);
static_assert(offsetof(EllipticalArcElement, startAngle) == 200);
static_assert(offsetof(EllipticalArcElement, endAngle) == 204);
static_assert(offsetof(EllipticalArcElement, direction) == 208);
static_assert(offsetof(EllipticalArcElement, unused) == 209);

inline constexpr std::int32_t kEllipticalArcRecordSize = 210;

class TFreeOvalArcTool : public TFreeOvalTool {
  ORB_FW_DECLARE_CLASS(TFreeOvalArcTool)

 public:
  using TTool::HitTest;

  // +1 growing parameter, -1 falling, 0 before the preview decides it.
  std::int16_t direction = 0;
  // The sweep of the last preview in whole degrees (0 before the first),
  // to see the mouse cross the start point.
  std::int16_t lastSweep = 0;

  TFreeOvalArcTool();

  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // With more than two points clicked, the centre, for either point asked.
  void GetReferencePoint(ToolPoint& out, std::int16_t which) const override;
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override {
    return kEllipticalArcRecordSize;
  }
  tb::Handle BuildResult() override;
  void ComputeElementBounds(tb::Handle element) override;
  void DrawElement(tb::Handle element) override;
  void ConvertToPolyline(tb::Handle* element) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  bool IsOpenPath(tb::Handle element) const override;
  bool IsEllipticalArc() const override { return true; }
  // Trims the arc: the end on the far side of P from the pick point Q moves
  // to P (the other end with the reverse flag).
  bool MoveEndToPoint(tb::Handle* element, std::int16_t endIndex, const double pick[2],
                      const double newPoint[2], bool reverse) override;
  std::int16_t IntersectionClass(tb::Handle) const override { return kIntersectEllipticArc; }
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;
  // The ellipse's points at the start and end angles.
  void GetEndPoints(tb::Handle element, double first[2], double last[2]) const override;
  void EndDirectionAt(tb::Handle element, const double point[2], double out[2]) const override;
  void ReplaceMatchingVertex(tb::Handle element, const double oldPoint[2],
                             const double newPoint[2]) override;
  void ReverseSense(tb::Handle element) override;
  // The header and the five points as every point kind, and the two
  // angles reversed as 4-byte reals.
  void SwapElementByteOrder(tb::Handle element) override;

  // The stored angles (degrees) of a 210-byte record; 0 and 360 otherwise.
  static void StoredAngles(tb::Handle element, double& start, double& end);

 private:
  // Keeps the results that lie on the arc, in their order.
  void KeepOnArc(tb::Handle element, IntersectionResult* results, std::int16_t found,
                 std::int16_t& count, std::int16_t capacity) const;
};

// Rectangles (kinds 9 and 10): axis-parallel boxes from two clicks, as
// opposite corners (TRectangle1Tool) or as centre and corner
// (TRectangle2Tool). The record is the 110-byte header and two vertices
// (146 bytes); the element keeps its two defining points and every other
// operation works from the bounds, which ComputeElementBounds keeps equal
// to the drawn rectangle. TRectangle1Tool is the root of the box-shaped
// family (rounded rectangles, circles).
#pragma once

#include <cstdint>
#include <optional>

#include "tools2d/kind_operations.h"

inline constexpr std::int32_t kRectangleRecordSize = 146;

class TRectangle1Tool : public TTool {
  ORB_FW_DECLARE_CLASS(TRectangle1Tool)

 public:
  using TTool::HitTest;

  // 1: a transform that turns the rectangle out of the axes first replaces
  // it by an element of a kind that can take it.
  std::uint8_t convertBeforeRotating = 1;

  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  bool TransformVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsRectangle() const override { return true; }
  void ConvertToPolyline(tb::Handle* element) override;

  // The four sides and the centre, through the given tool's division
  // points.
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  bool GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const override;
  // A closed outline has no heads: table 5 answers false; the rest is the
  // base remapping.
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  // The nearest of the four corners.
  bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                     double out[2]) const override;
  // Snapping to a rectangle takes any of its four corners (not only the two
  // clicked) and the middles of its sides. The rounded rectangles and the
  // circles derived from this class find points of their curved outlines
  // in their own overrides.
  bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const override;
  std::int16_t LastPointIndex(tb::Handle) const override { return 4; }
  std::int16_t IntersectionClass(tb::Handle) const override { return kIntersectStraightEdged; }
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;

  // Replaces the element by one that a general linear map can be applied
  // to: for rectangles, its closed polyline.
  virtual void ConvertForTransform(tb::Handle* element);

 protected:
  // The closed side sequence Q0..Q4 of the bounds: (min, min), (min v,
  // max h), (max, max), (max v, min h), (min, min).
  static void SideCorners(tb::Handle element, ToolPoint q[5]);
  // The start every box tool's rubber band shares: before the first click
  // the base feedback; after it true (drawn is set and the caller draws the
  // span from `from` to `to`); otherwise nothing to draw.
  bool SpanFeedbackDue(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                       std::uint8_t& drawn, std::int16_t mode);
  // The rubber band of a box drawn from its centre `from`: a small cross at
  // the centre, and the corners of the box, `to` and its mirror image
  // through the centre, both snapped to the grid.
  void CentredSpan(tb::Point from, tb::Point to, tb::Point& corner, tb::Point& mirror) const;
  // Draws the box `screen` in the element's draw colours: its fill when it
  // has one, then its outline with the element's pen; the corners rounded
  // to `corner` pixels when one is given.
  void DrawBox(tb::Handle element, const RealRect& screen, std::optional<double> corner) const;
  // Bounds of a box given by its centre (vertex 1) and a corner (vertex 2):
  // the box of the corner and its mirror image through the centre.
  static void ComputeCentredBounds(tb::Handle element);
};

class TRectangle2Tool : public TRectangle1Tool {
  ORB_FW_DECLARE_CLASS(TRectangle2Tool)

 public:
  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void ComputeElementBounds(tb::Handle element) override;
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
};

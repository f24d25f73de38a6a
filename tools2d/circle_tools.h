// Circles and axis-parallel ovals (kinds 13 to 16). Every element of these
// kinds is the ellipse inscribed in its bounds: centre C, half extent a in
// the first coordinate (x) and b in the second (y). The clicked points only
// rebuild the bounds: two opposite corners (TCircle1Tool, kind 13), centre
// and corner (TCircle2Tool, kind 14), centre and a point on the circle
// (TCircle3Tool, kind 15), three points on the circle (TCircle4Tool, kind
// 16, its own 164-byte record). A transform the shape cannot follow turns it
// into an ellipse (kind 56); cutting it open gives an arc (kind 18) or an
// elliptical arc (kind 57). The three-point arc derives from TCircle4Tool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools2d/rectangle_tools.h"

// Kinds 13 to 15: the header and two 18-byte points.
inline constexpr std::int32_t kCircleRecordSize = 146;
// Kind 16: the header and three 18-byte points, whatever the point count.
inline constexpr std::int32_t kThreePointCircleRecordSize = 164;

// The value of the last three-point construction in a rubber band: the
// determinant of the two perpendicular bisectors it intersected (0 when
// they were parallel). The three-point arc's builder reads its sign.
inline double gArcOrientation = 0;

// The circle through three points, as kind 16 and the three-point arc build
// it: the centre of the two perpendicular bisectors; when p2 equals p3 or the
// points are collinear, the midpoint of p1 and p2 and `collapsed` is set (the
// caller then copies p2 over p3). radius = |centre − p1|.
void CircleThroughThreePoints(const double p1[2], const double p2[2], const double p3[2],
                              double centre[2], double& radius, bool& collapsed);
// The crossing of the pixel bisectors of q–anchor and anchor–current that
// the three-point bands (circle and arc) draw from; its determinant becomes
// gArcOrientation, the value's one writer. 0: parallel, centre untouched.
double ThreePointBandCrossing(const double q[2], const double anchor[2], const double current[2],
                              double centre[2]);

class TCircle1Tool : public TRectangle1Tool {
  ORB_FW_DECLARE_CLASS(TCircle1Tool)

 public:
  using TTool::HitTest;

  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // An oval is never taken apart into lines.
  void ExplodeToLines(tb::Handle*) override {}
  void DrawElement(tb::Handle element) override;
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  // π·a·b and π·(a + b) whatever is asked (exact for a circle, an
  // approximation of an oval's perimeter that reports rely on).
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  bool TransformVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsCircleOrArc() const override { return true; }
  // a = (radius along x, radius along y), b = C.
  void GetTwoPoints(tb::Handle element, double radii[2], double centre[2]) const override;
  // Cuts the closed curve open between two new points. `count` (the end
  // index of other kinds) is the number of new points, which must be 2;
  // `newPoints` holds N1 then N2. The element becomes an arc (a circle) or
  // an elliptical arc (an oval); answers false.
  bool MoveEndToPoint(tb::Handle* element, std::int16_t count, const double pick[2],
                      const double newPoints[2], bool reverse) override;
  // The eight points at 45° steps from the point of largest y.
  bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                     double out[2]) const override;
  bool IsRectangle() const override { return false; }
  // The nearest point of the curve, or the centre C when nearer.
  bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const override;
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  std::int16_t IntersectionClass(tb::Handle) const override { return kIntersectClosedEllipse; }
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;
  // A closed polyline of the curve resolution's points and the first again.
  void ConvertToPolyline(tb::Handle* element) override;
  std::int16_t LastPointIndex(tb::Handle) const override { return 1; }
  // Replaces the element by an ellipse (kind 56): C, C + (0, b), C + (a, 0).
  void ConvertForTransform(tb::Handle* element) override;

 protected:
  // C, a and b of the element's bounds.
  static void EllipseOfBounds(tb::Handle element, double centre[2], double& a, double& b);
  // Frames the oval inscribed in the pixel rectangle from a to b, its right
  // and bottom edges one pixel further out.
  static void FrameOvalSpan(std::int32_t top, std::int32_t left, std::int32_t bottom,
                            std::int32_t right);
};

class TCircle2Tool : public TCircle1Tool {
  ORB_FW_DECLARE_CLASS(TCircle2Tool)

 public:
  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  // C and the four axis ends; the division count is not used.
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
};

class TCircle3Tool : public TCircle1Tool {
  ORB_FW_DECLARE_CLASS(TCircle3Tool)

 public:
  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void ComputeElementBounds(tb::Handle element) override;
  bool TransformVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData) override;
};

class TCircle4Tool : public TCircle1Tool {
  ORB_FW_DECLARE_CLASS(TCircle4Tool)

 public:
  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // The circle through the three points; collinear points (or a repeated
  // second point) give the circle on the first two as diameter, and point 3
  // becomes a copy of point 2.
  void ComputeElementBounds(tb::Handle element) override;
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override {
    return kThreePointCircleRecordSize;
  }
  bool TransformVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData) override;
  bool IsThroughThreePoints() const override { return true; }
  // Exactly three points in 164 bytes: a record with another count could be
  // saved but not read back.
  bool IsValidElement(tb::Handle element) const override;
  // A stored record holds exactly three points: any other count leaves
  // points unswapped or unread, so such a record is refused.
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  tb::Handle BuildResult() override;
  // Moves the selected points; all three selected: the bounds shift by the
  // displacement, otherwise the circle is rebuilt through the new points.
  bool MoveSelectedVertices(tb::Handle element, TransformRecord& record, BeforeChangeProc before,
                            void* userData) override;
};

// The kind-16 record as stored: the header and three points (x, y, the
// vertex-selected byte and a reserved byte each).
#pragma pack(push, 2)
struct ThreePointCircleElement {
  std::uint8_t header[110];
  Point2DRecord p1;
  Point2DRecord p2;
  Point2DRecord p3;
};
#pragma pack(pop)
static_assert(sizeof(ThreePointCircleElement) == kThreePointCircleRecordSize);
static_assert(offsetof(ThreePointCircleElement, p1) == 110);
static_assert(offsetof(ThreePointCircleElement, p2) == 128);
static_assert(offsetof(ThreePointCircleElement, p3) == 146);

// Ellipses of any orientation (kind 56): three clicks give the centre P1,
// the end P2 of the first semi-axis and a third point P3 that the tool
// keeps on the line through P2 perpendicular to the first axis, so that it
// is a corner of the ellipse's circumscribed rectangle. The record is the
// 110-byte header and the three points (164 bytes); no axis or angle is
// stored: every operation derives the axes A = P2 - P1 and B (the part of
// P3 - P1 perpendicular to A) with ComputeEllipseAxes. The curve is
// C + cos t A + sin t B.
//
// A record read from a file may carry a zero axis (P2 = P1, or P3 on the
// first axis line). It stays valid so that the file opens: its bounds are
// the box of its points, and drawing, picking and intersecting do nothing.
// The elliptical arc (TFreeOvalArcTool) derives from this tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/element_record.h"
#include "tools2d/kind_operations.h"

#pragma pack(push, 2)
struct EllipseElement {
  ElementRecord header;
  Point2DRecord centre;   // P1
  Point2DRecord axisEnd;  // P2: A = P2 - P1
  Point2DRecord third;    // P3: B from its distance to the first axis
};
#pragma pack(pop)
static_assert(sizeof(EllipseElement) == 164);
static_assert(offsetof(EllipseElement, centre) == 110);
static_assert(offsetof(EllipseElement, axisEnd) == 128);
static_assert(offsetof(EllipseElement, third) == 146);

inline constexpr std::int32_t kEllipseRecordSize = 164;

// An ellipse's centre and axis vectors in one coordinate system.
struct EllipseFrame {
  double centre[2] = {0, 0};
  double a[2] = {0, 0};
  double b[2] = {0, 0};
  double lengthA = 0;
  double lengthB = 0;
  // Both axes have a length: the curve is a true ellipse.
  bool Proper() const { return lengthA > 0 && lengthB > 0; }
  // The point at parameter t (radians).
  void PointAt(double t, double out[2]) const;
  // The parameter of a point in degrees, SegmentAngle in the circle frame
  // minus 90 (so P2 is 0 and C + B is 90).
  double ParameterOf(const double point[2]) const;
};

class TFreeOvalTool : public TTool {
  ORB_FW_DECLARE_CLASS(TFreeOvalTool)

 public:
  using TTool::HitTest;

  // A = P2 - P1 and B, the part of P3 - P1 perpendicular to A. A first axis
  // of length 0 gives two zero vectors.
  virtual void ComputeEllipseAxes(const double p1[2], const double p2[2], const double p3[2],
                                  double a[2], double b[2]) const;

  void InitDefaults() override;
  void ConstrainPoint(ToolPoint& point, std::int16_t index) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void ExplodeToLines(tb::Handle*) override {}
  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  double ElementArea(tb::Handle element) const override;
  bool TransformVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const override;
  // a = (b, a): the second and the first semi-axis length; b = the centre.
  void GetTwoPoints(tb::Handle element, double a[2], double b[2]) const override;
  // Cuts the ellipse into the elliptical arc between the two cut points
  // held in newPoint[0..3] that contains the pick point; the end index and
  // the reverse flag are not read.
  bool MoveEndToPoint(tb::Handle* element, std::int16_t endIndex, const double pick[2],
                      const double newPoint[2], bool reverse) override;
  bool IsEllipseKind() const override { return true; }
  std::int16_t IntersectionClass(tb::Handle) const override { return kIntersectClosedEllipse; }
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;
  void ConvertToPolyline(tb::Handle* element) override;
  std::int16_t LastPointIndex(tb::Handle) const override { return 1; }

  // The element's centre and axes from its first three points (world).
  EllipseFrame FrameOf(tb::Handle element) const;
  // The same for three points of any coordinate system.
  EllipseFrame FrameOf(const double p1[2], const double p2[2], const double p3[2]) const;

 protected:
  // The ellipse's exact box, grown to hold P2 and P3; the box of the points
  // alone when an axis is zero.
  void EllipseBounds(tb::Handle element, double box[4]) const;
  static void StoreBounds(tb::Handle element, const double box[4]);
  // The ellipse's hit test on the pick record (hit flag 2, geometry 13);
  // the record's start and end angles are left as they were.
  bool HitEllipse(tb::Handle element, PickRecord& record) const;
  // Draws the three points' ellipse in view coordinates (no fill), for the
  // rubber bands.
  void FrameViewEllipse(const double p1[2], const double p2[2], const double p3[2]) const;
  // Frames the view points as one open polygon in the current pen.
  static void FrameBand(const std::vector<tb::Point>& points);
};

// Hit geometry of an elliptic arc in the pick record.
inline constexpr std::int16_t kHitEllipticArc = 13;

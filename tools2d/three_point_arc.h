// Circular arcs through three points (kind 18, T3PtsArcTool). The first two
// clicks are the arc's ends, the third a point on the arc between them. The
// record keeps the three points; the start and end angles and the bounding
// square of the full circle are derived from them by ComputeElementBounds,
// which every edit runs, so only the points carry the arc.
//
// Angles are degrees about the centre C as SegmentAngle gives them: 0 toward
// smaller x, 90 toward larger y; the point at angle t is
// (C.x - r cos t, C.y + r sin t). An arc runs from its start angle to its
// end angle through increasing angles; the end is at least the start and may
// pass 360. The arc by centre (kind 19) derives from this class and keeps its
// record layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/element_record.h"
#include "tools2d/circle_tools.h"
#include "tools2d/unit_helpers.h"

#pragma pack(push, 2)

// The arc record, 224 bytes whatever its point count (always 3).
struct ArcElementRecord {
  ElementRecord header;
  Point2DRecord first;   // an end (kind 19: the centre)
  Point2DRecord second;  // the other end (kind 19: the start point)
  Point2DRecord third;   // a point between them (kind 19: the end direction)
  Point2DRecord fourth;  // kind 19: a copy of the centre; otherwise as found
  float startAngle;
  float endAngle;
  std::uint8_t direction;  // kind 19 only: 1 = the two angles exchanged
  std::uint8_t padding191;
  double circleMinX;  // the square of the full circle
  double circleMinY;
  double circleMaxX;
  double circleMaxY;
};

#pragma pack(pop)

static_assert(sizeof(ArcElementRecord) == kArcRecordSize);
static_assert(offsetof(ArcElementRecord, first) == 110);
static_assert(offsetof(ArcElementRecord, second) == 128);
static_assert(offsetof(ArcElementRecord, third) == 146);
static_assert(offsetof(ArcElementRecord, fourth) == 164);
static_assert(offsetof(ArcElementRecord, startAngle) == 182);
static_assert(offsetof(ArcElementRecord, endAngle) == 186);
static_assert(offsetof(ArcElementRecord, direction) == 190);
static_assert(offsetof(ArcElementRecord, padding191) == 191);
static_assert(offsetof(ArcElementRecord, circleMinX) == 192);
static_assert(offsetof(ArcElementRecord, circleMinY) == 200);
static_assert(offsetof(ArcElementRecord, circleMaxX) == 208);
static_assert(offsetof(ArcElementRecord, circleMaxY) == 216);

// The record of an arc handle (the caller checks the size).
inline ArcElementRecord* CircularArcRecord(tb::Handle element) {
  return reinterpret_cast<ArcElementRecord*>(tb::Deref(element));
}

// The point of the circle midway between a and b about c on the side of the
// chord a→b that `side` names (SideOfChord's answer). When a and b are
// opposite through c the midpoint direction is the normal of the chord.
void ArcMidPoint(const double c[2], const double a[2], const double b[2], int side, double out[2]);

// Which end of the arc with ends a and b about c moves to the cut point x
// so that the piece the pick point s marks goes away: 0 the end a, 1 the
// end b.
int ChooseSplitPiece(const double c[2], const double a[2], const double b[2], const double x[2],
                     const double s[2]);

class T3PtsArcTool : public TCircle4Tool {
  ORB_FW_DECLARE_CLASS(T3PtsArcTool)

 public:
  using TTool::HitTest;

  std::int16_t feedbackStartAngle = 0;  // whole degrees the band drew last
  std::int16_t feedbackEndAngle = 0;
  std::int16_t directionSetting = 1;  // the arc by centre's turning sense

  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  // Length and area of the sector; both always filled.
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  std::int32_t ElementHandleSize(std::int32_t points, std::int32_t second = 0,
                                 std::int32_t third = 0) const override;
  bool TransformVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsValidElement(tb::Handle element) const override;
  // The reader refuses what the list would refuse: another size or count.
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  bool IsCircularArc() const override { return true; }
  bool IsCircleOrArc() const override { return true; }
  bool IsRectangle() const override { return false; }
  // An arc offers its three points, not the whole circle it lies on.
  bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const override {
    return TTool::ProjectPointOnElement(element, point, tolerance, best);
  }
  bool IsThroughThreePoints() const override { return true; }
  std::int16_t LastPointIndex(tb::Handle) const override { return 1; }
  // An arc is never exploded into lines.
  void ExplodeToLines(tb::Handle*) override {}
  bool GetOpenEnds(tb::Handle element, ToolPoint& end1, ToolPoint& direction1, ToolPoint& end2,
                   ToolPoint& direction2) const override;
  bool GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const override;
  tb::Handle BuildResult() override;
  // Radii (half width, half height of the circle square) and centre.
  void GetTwoPoints(tb::Handle element, double radii[2], double centre[2]) const override;
  bool MoveEndToPoint(tb::Handle* element, std::int16_t endIndex, const double pick[2],
                      const double newPoint[2], bool reverse) override;
  bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                     double out[2]) const override;
  bool IsOpenPath(tb::Handle element) const override;
  void GetDerivedElements(tb::Handle element, tb::Handle* first, tb::Handle* second) const override;
  void SwapElementByteOrder(tb::Handle element) override;
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  std::int16_t IntersectionClass(tb::Handle) const override { return kIntersectEllipticArc; }
  void GetEndPoints(tb::Handle element, double first[2], double last[2]) const override;
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;
  void EndDirectionAt(tb::Handle element, const double point[2], double out[2]) const override;
  void ConvertToPolyline(tb::Handle* element) override;
  void ReplaceMatchingVertex(tb::Handle element, const double oldPoint[2],
                             const double newPoint[2]) override;
  bool MoveSelectedVertices(tb::Handle element, TransformRecord& record, BeforeChangeProc before,
                            void* userData) override;

  // The box (min x, min y, max x, max y) of the arc of the circle about c
  // from angle a to angle b, started at c when includeCentre is set.
  void ArcBoundingBox(bool includeCentre, const double c[2], double r, double a, double b,
                      double out[4]) const;
  // Replaces the arc by the elliptic arc of the same points (kind 57).
  void ConvertToEllipticArc(tb::Handle* element);

 protected:
  // Grows the bounds to take each vertex and the line heads.
  void FinishArcBounds(tb::Handle element, double box[4]);
};

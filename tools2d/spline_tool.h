// Quadratic B-splines (kind 30, TQuadraticB_splines). The element stores
// only its control points P1..Pn: the point element's 110-byte header and n
// vertices of 18 bytes, 110 + 18n bytes, valid for n >= 2. Drawing, picking,
// intersecting and every conversion evaluate the curve from them.
//
// Spans: a spline whose first and last control points are equal and that
// has more than three points is closed; span c (1..n-1) runs from the
// midpoint of P(c-1)Pc (P0 meaning P(n-1)) with control Pc to the midpoint
// of PcP(c+1). An open spline of three or more points has one span per
// inner point c = 2..n-1, starting at P1 (c = 2) or the midpoint of
// P(c-1)Pc, ending at Pn (c = n-1) or the midpoint of PcP(c+1). Two points
// are the straight segment between them. A span with start S, control C and
// end E is B(t) = S + t(2C - 2S) + t²(S - 2C + E), t in 0..1.
//
// The conversion to a polyline is the central operation (measures, snap
// reference points, the 3D conversion): each span is cut into (step
// setting - 1) steps, the points counted before any block is taken, and at
// most 32000 points accepted.
#pragma once

#include <cstdint>

#include "document/element_kind.h"

// A spline's span: start, control and end point (x, y each).
struct SplineSpan {
  double s[2];
  double c[2];
  double e[2];
};

// The steps per span the preferences ask for: the spline step setting less
// one. A setting below 2 is read as 2 (one step per span): 1 would give an
// infinite step and less a step that never reaches the end of the span.
double SplineStepsPerSpan();

class TQuadraticB_splines : public TTool {
  ORB_FW_DECLARE_CLASS(TQuadraticB_splines)

 public:
  using TTool::HitTest;

  // The last point the evaluation emitted (repeats are dropped).
  double lastEmitted[2] = {0, 0};

  void InitDefaults() override;
  void ExplodeToLines(tb::Handle* element) override;
  void DrawElement(tb::Handle element) override;
  // The control points' bounds grown by the line heads' reach: the curve
  // lies within its control polygon.
  void ComputeElementBounds(tb::Handle element) override;
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  // The measures of the converted polyline; 0 and 0 for a spline the
  // conversion drops.
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool GetOpenEnds(tb::Handle element, ToolPoint& end1, ToolPoint& direction1, ToolPoint& end2,
                   ToolPoint& direction2) const override;
  bool MoveEndToPoint(tb::Handle* element, std::int16_t endIndex, const double pick[2],
                      const double newPoint[2], bool reverse) override;
  bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                     double out[2]) const override;
  bool IsSpline() const override { return true; }
  bool IsOpenPath(tb::Handle element) const override;
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  std::int16_t IntersectionClass(tb::Handle element) const override;
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;
  // Replaces the spline by a polyline of kind 2 through the evaluated
  // points, or drops it (the handle becomes none) when it would need more
  // than 32000 points.
  void ConvertToPolyline(tb::Handle* element) override;

  // Evaluates the curve with `steps` steps per span; stores the points
  // (x, y pairs) in `out` when asked. Answers the number of points.
  std::int32_t SplineCurvePoints(tb::Handle element, double steps, bool store, double* out);
};

// The spans of the spline's control points, in order (none for fewer than
// three points).
std::int32_t SplineSpanCount(const Point2DRecord* points, std::int32_t n);
SplineSpan SplineSpanAt(const Point2DRecord* points, std::int32_t n, std::int32_t index);
// Whether the control points close the spline (first = last, n > 3).
bool SplineIsClosed(const Point2DRecord* points, std::int32_t n);

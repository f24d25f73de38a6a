// The snap-point element kind (kind 31, TSnapTool) and two geometric helpers
// of the tools unit.
//
// A snap-point element is a plain point element: the 110-byte header and n
// vertices of 18 bytes (110 + 18n bytes, n >= 1). Its vertices are fixed
// snap points: the element draws a small marker at each of them (nothing
// for a single point), is picked when a vertex lies in the pick rectangle
// and hands its vertices to the snapping chain (NearestSnapPoint). One is
// made from the layout's reference points by CreateSnapPointsElement, which
// the document's snap-points command runs after its confirmation dialog.
#pragma once

#include <cstdint>

#include "document/element_kind.h"

class TSnapTool : public TTool {
  ORB_FW_DECLARE_CLASS(TSnapTool)

 public:
  using TTool::HitTest;

  void InitDefaults() override;
  // A marker at every vertex in the clip rectangle: a 5 by 5 grey square
  // with a 3-pixel black cross; nothing for a single point.
  void DrawElement(tb::Handle element) override;
  // True when a vertex lies in the pick rectangle; the record is not filled
  // further.
  bool HitTest(tb::Handle element, PickRecord& record) override;
  // The vertex nearer to the point than *tolerance, which becomes its
  // distance; true when any vertex qualified.
  bool NearestSnapPoint(tb::Handle element, const double point[2], double* tolerance,
                        double best[2]) const override;
  // One point is a whole snap-point element.
  bool IsValidElement(tb::Handle element) const override;
};

// Makes one snap-point element of all the layout's reference points, in
// their order: everything else in the tool's store is deselected and the
// element is added selected and drawn. Nothing happens without reference
// points. Raises -108 when memory runs out (nothing changed then).
void CreateSnapPointsElement(TTool& snapTool);

// The distance from p to the foot of its perpendicular on the segment a-b,
// or -1.0 when the foot lies outside the segment. The segment's larger
// extent decides the test: its y range when it is taller than wide, else its
// x range. A segment of one point (a = b) answers |pa|.
double DistanceToSegment(const double a[2], const double b[2], const double p[2]);

// For symbol-like records that carry a placement mode (int16 at 160), a
// centre (two doubles at 134 and 142) and a base height (double at 150):
// mode 2 puts the centre in the middle of the 2D bounds and the height at
// 0; mode 3 puts it in the middle of the element's 3D box (x and y) and
// the height at the box's lowest z; other modes, and records too short to
// hold the fields, stay as they are.
void SetElementCentreFromBounds(tb::Handle element);

// Poly-morphs (kind 36, TPolyMorfa): polylines whose corners are shaped.
// Every vertex carries a corner record that passes the vertex as a sharp
// corner, rounds it with a tangent arc (a fillet) or cuts it with a straight
// chamfer. The vertices are kept; the corner geometry is recomputed from
// them by ComputeElementBounds after every edit. Record layout, stored byte
// for byte:
//   0            the 110-byte element header, point count n at 38
//   110          n vertices of 18 bytes
//   110 + 18n    n corner records of 54 bytes (PolyMorphCornerRecord)
// so a record is 110 + 72n bytes.
//
// World points are (first, second) = (x, y); a positive fillet radius turns
// counter-clockwise in that frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/element_kind.h"
#include "document/element_record.h"

#pragma pack(push, 2)

struct PolyMorphCornerRecord {
  double a[2];  // where the arriving straight piece ends
  double b[2];  // where the leaving straight piece begins
  // Fillet: the arc centre. Chamfer: [0] the distance from the vertex to B,
  // [1] the distance to A (type 4: the chamfer length). Plain: the vertex.
  double c[2];
  std::int16_t type;  // 0 plain, 1 fillet, 2..4 chamfers
  float value;        // fillet: signed radius; chamfers 2 and 4: angle (degrees)
};

#pragma pack(pop)

static_assert(sizeof(PolyMorphCornerRecord) == 54);
static_assert(offsetof(PolyMorphCornerRecord, c) == 32);
static_assert(offsetof(PolyMorphCornerRecord, type) == 48);
static_assert(offsetof(PolyMorphCornerRecord, value) == 50);

inline constexpr std::int32_t PolyMorphRecordSize(std::int32_t n) { return 110 + 72 * n; }
inline constexpr std::int16_t kPolyMorphCommand = 1190;

// Corner record i (1-based) of a poly-morph record.
PolyMorphCornerRecord* PolyMorphCorner(tb::Handle element, std::int32_t i);

class TPolyMorfa : public TTool {
  ORB_FW_DECLARE_CLASS(TPolyMorfa)

 public:
  using TTool::HitTest;

  void InitDefaults() override;
  void ExplodeToLines(tb::Handle* element) override;
  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  std::int32_t ElementHandleSize(std::int32_t points, std::int32_t second = 0,
                                 std::int32_t third = 0) const override;
  bool IsValidElement(tb::Handle element) const override;
  bool StoredSizeFits(tb::Handle record, bool foreign) const override;
  // Base geometry lines, then one line per distinct fillet radius: the
  // radius, the number of fillets with it and their vertex numbers.
  void WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                         std::int16_t last, std::int16_t flags) override;
  // Codes 5 (delete the selected vertices), 13 (chamfer 45°, 1.0, 1.0) and
  // 14 (fillet of the record's parameter) here; others to the base.
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsPolyMorph() const override { return true; }
  // Fillet radii follow a reference's placement factor; chamfer angles stay.
  void ScaleElementWidths(tb::Handle element, double ratio) override;
  tb::Handle UpgradeElement(tb::Handle element) override { return element; }
  // Plain corners offer their vertex, fillets their two tangent points.
  bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                     double out[2]) const override;
  bool IsOpenPath(tb::Handle element) const override;
  void ComputeElementBoundsOf(tb::Handle, double, bool) override {}
  void SwapElementByteOrder(tb::Handle element) override;
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  std::int16_t IntersectionClass(tb::Handle) const override { return kIntersectStraightEdged; }
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;
  // Replaces the element by the polyline of its outline (fillets as arcs of
  // the preferences' arc point count).
  void ConvertToPolyline(tb::Handle* element) override;
};

// Shapes the selected vertices with corners of the type (0..4) and values
// a, b. A polyline of one figure and more than two vertices is converted
// first (all corners plain); any other element of another kind is left
// unchanged. Raises the memory failure when the resize fails, the element
// then as it was. The caller recomputes the element.
void SetPolyMorphCorners(tb::Handle element, std::int16_t type, double a, double b,
                         TPolyMorfa& tool);
// Recomputes every corner from the vertices (an open path passes its ends
// as plain corners).
void RecomputePolyMorphCorners(tb::Handle element);
// One corner from the previous vertex, its own and the next, by its type;
// a type outside 0..4 leaves the record as it is.
void ComputePolyMorphCorner(const double p0[2], const double p[2], const double p1[2],
                            PolyMorphCornerRecord& corner);
// The outline as polyline points (vertex flags 0) into `out` when given;
// answers the number of points. `arcPoints` per fillet.
std::int32_t PolyMorphPolylinePoints(tb::Handle element, std::int32_t arcPoints,
                                     Point2DRecord* out);

// Regular polygons (kinds 17 and 50): n equal sides about a clicked centre.
// The second click is a vertex (TRegPolyTool_1, the polygon inscribed in the
// circle through it) or the midpoint of an edge (TRegPolyTool_2, the
// polygon circumscribed about that circle). The record keeps the centre,
// the through point and n as its defining data; the n vertices after them
// are derived and rewritten by ComputeElementBounds, which also keeps the
// block at 148 + 18n bytes. Vertices follow each other in the order of
// decreasing angle about the centre.
//
// Both tools share one side count, the preferences' RegularPolygonSideCount
// (default 6), set by their options dialog each time one is chosen and by
// the side-count palette view. Elements are always built with at least 3
// sides; a count below 3 never reaches a record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/preferences.h"
#include "tools2d/kind_operations.h"

// The size of a record of n sides: the header, the two defining points, n
// and the n vertices.
constexpr std::int32_t RegularPolygonRecordSize(std::int32_t n) { return 148 + 18 * n; }

// The shared side count of both tools (in the preferences record).
inline std::int16_t& RegularPolygonSideCount() { return gPreferences.toolOption44; }

// The record as stored: vertex k (1-based) at 148 + 18(k - 1).
#pragma pack(push, 2)
struct RegularPolygonElement {
  std::uint8_t header[110];
  Point2DRecord centre;
  Point2DRecord through;
  std::int16_t sides;
  Point2DRecord vertices[1];  // n of them
};
#pragma pack(pop)
static_assert(offsetof(RegularPolygonElement, centre) == 110);
static_assert(offsetof(RegularPolygonElement, through) == 128);
static_assert(offsetof(RegularPolygonElement, sides) == 146);
static_assert(offsetof(RegularPolygonElement, vertices) == 148);

class TRegPolyTool_1 : public TTool {
  ORB_FW_DECLARE_CLASS(TRegPolyTool_1)

 public:
  using TTool::HitTest;

  // The side count of the rubber band now on the screen, so that erasing it
  // redraws the same figure when the shared count changed meanwhile.
  std::int16_t previewSides = 0;
  // 1: the through point is a vertex; 0: the midpoint of an edge.
  std::uint8_t throughIsVertex = 1;

  // Writes n vertices (x and y; flag bytes untouched) from the centre, the
  // through point and the construction flag.
  virtual void ComputePolygonVertices(const double centre[2], const double through[2],
                                      std::int16_t n, Point2DRecord* vertices) const;
  // Tests the n edges (the closing edge is edge n); the last edge near the
  // pick point fills the record.
  virtual bool HitTestEdges(tb::Handle element, PickRecord& record) const;
  virtual double Perimeter(tb::Handle element) const;

  void InitDefaults() override;
  // Chosen through its command (not resumed, not while building without
  // interaction): the options dialog runs, every time.
  void ActivateTool(bool resume, std::int16_t command) override;
  // The first click takes a count typed into the side-count window.
  bool CanStart(tb::Point viewPoint) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // With fromCommand: the side-count dialog.
  void SetUpOptions(bool fromCommand) override;
  void DrawElement(tb::Handle element) override;
  // Resizes a valid record to 148 + 18n, recomputes the vertices and takes
  // their box as the bounds.
  void ComputeElementBounds(tb::Handle element) override;
  // The centre, then vertex n, then vertices 1..n with their edges'
  // division points.
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  std::int32_t ElementHandleSize(std::int32_t n, std::int32_t = 0,
                                 std::int32_t = 0) const override {
    return RegularPolygonRecordSize(n);
  }
  void WriteTextAttributes(std::int16_t stream, tb::Handle element) override;
  double ElementArea(tb::Handle element) const override;
  // View 1018 (kind 17) or 1039 (kind 50): the side count in 'NumT'.
  fw::TView* CreateParamView() override;
  // 1: 'NumT' shows n; 2: n becomes max(3, 'NumT').
  void ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsValidElement(tb::Handle element) const override;
  // A record read from a file: point count 2, n at least 3 and the block
  // exactly 148 + 18n bytes, before any vertex is read or swapped.
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  bool HasSideCount() const override { return true; }
  bool GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const override;
  bool IsRegularPolygon() const override { return true; }
  // A closed outline has no heads: table 5 answers false.
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  tb::Handle UpgradeElement(tb::Handle element) override { return element; }
  tb::Handle BuildResult() override;
  bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                     double out[2]) const override;
  void SwapElementByteOrder(tb::Handle element) override;
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  std::int16_t IntersectionClass(tb::Handle) const override { return kIntersectStraightEdged; }
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;
  // A closed polyline of the n vertices and the first again.
  void ConvertToPolyline(tb::Handle* element) override;
  std::int16_t LastPointIndex(tb::Handle element) const override;
};

class TRegPolyTool_2 : public TRegPolyTool_1 {
  ORB_FW_DECLARE_CLASS(TRegPolyTool_2)

 public:
  TRegPolyTool_2() { throughIsVertex = 0; }
  void InitDefaults() override;
};

// Lines and polylines (kinds 2 and 4). A polyline element holds one or more
// figures, each an ordered run of vertices, open or closed (a closed figure
// repeats its first vertex as its last). Record layout, stored byte for
// byte:
//   0    the 110-byte element header, point count n at 38
//   110  n vertices of 18 bytes (v, h, vertex mark, reserved)
//   110 + 18n  int16 figure count m
//   112 + 18n  m entries of two int16: first and last vertex, 1-based,
//              inclusive, in vertex order
// so a record is 112 + 18n + 4m bytes; a line is one of two vertices and
// one figure (152 bytes).
#pragma once

#include <cstdint>
#include <span>

#include "tools2d/kind_operations.h"

struct FigureEntry {
  std::int16_t first = 0;
  std::int16_t last = 0;
  bool operator==(const FigureEntry&) const = default;
};
static_assert(sizeof(FigureEntry) == 4);

inline constexpr std::int32_t PolylineRecordSize(std::int32_t n, std::int32_t m) {
  return 112 + 18 * n + 4 * m;
}
inline constexpr std::int32_t FigureCountOffset(std::int32_t n) { return 110 + 18 * n; }

// The figure count of a record, 0 when the block holds no table.
std::int16_t PolylineFigureCount(tb::Handle element);
// The same, of a record's bytes already at hand.
std::int16_t PolylineFigureCount(std::span<const std::uint8_t> record);
// Figure k (1-based) of the record; the caller keeps k within the count.
FigureEntry* PolylineFigure(tb::Handle element, std::int16_t k);
// A new polyline record of the given vertices (v, h pairs) as one figure of
// the tool's kind, header from the tool's current attributes, bounds set.
// Raises -108 when memory runs out.
tb::Handle NewPolylineElement(TTool& tool, const ToolPoint* points, std::int16_t count);

// The signed area of figure k's vertex run (trapezoid sum; 0 below four
// vertices) on the record, and on separate screen points (no limit).
double FigureSignedArea(std::int16_t k, tb::Handle element, const FigureEntry* table);
struct PointVH;
double ScreenFigureSignedArea(std::int16_t k, const FigureEntry* table, const PointVH* points);
std::int16_t SignOfReal(double x);

// Called for each segment: first vertex index j, vertex j and j + 1, the
// figure number and the data; answers a value handed back at the end.
using SegmentProc = bool (*)(std::int16_t j, Point2DRecord* a, Point2DRecord* b,
                             std::int16_t* figure, void* userData);

// Turns every figure of the polyline into a parallel polyline of the given
// tool, collected in a new group, and disposes the source (*polyline
// becomes none); answers the group. The parallel polyline kind installs it;
// answers the previous one.
using SplitFiguresIntoGroupProc = tb::Handle (*)(TTool& parallelTool, tb::Handle* polyline);
SplitFiguresIntoGroupProc InstallSplitFiguresIntoGroup(SplitFiguresIntoGroupProc proc);

// Wraps the element into a new parallel memory element (*element becomes
// it). The editing unit installs it; answers the previous one.
using WrapInParallelMemoryProc = void (*)(TToolHandler& handler, tb::Handle* element);
WrapInParallelMemoryProc InstallWrapInParallelMemory(WrapInParallelMemoryProc proc);

// Removes the interior vertices of a polyline that lie within 100 ×
// PrecisionScaleOfBox of its bounds from the line through their neighbours;
// a closed figure whose first vertex is such a corner then starts and ends
// at the last vertex kept before it. The element is left selected; it is
// disposed (*element none) when too few vertices remain. Nothing happens to
// other kinds or below three vertices.
void RemoveCollinearVertices(tb::Handle* element);

// A walk path's record: the walk-path kind's header, then 2n points of
// three doubles and an int16 (26 bytes): the n path points, then their n
// look-at points.
inline constexpr std::int32_t kWalkPathHeaderSize = 230;
// The look-at point of path point k (1..n): half a world unit ahead along
// the bisector of the incoming and outgoing directions.
void WalkPathLookAtPoint(double out[3], std::int32_t k, tb::Handle walk, std::int32_t n);

class TMyPolyLine : public TTool {
  ORB_FW_DECLARE_CLASS(TMyPolyLine)

 public:
  using TTool::HitTest;

  // ---- Base tool operations ------------------------------------------------
  void InitDefaults() override;
  // One two-vertex line per segment of every figure (the element goes); a
  // kind that converts to another one is added back as it converted.
  void ExplodeToLines(tb::Handle* element) override;
  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  std::int32_t ElementHandleSize(std::int32_t points, std::int32_t figures = 0,
                                 std::int32_t third = 0) const override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsValidElement(tb::Handle element) const override;
  bool GetOpenEnds(tb::Handle element, ToolPoint& start, ToolPoint& startNormal, ToolPoint& end,
                   ToolPoint& endNormal) const override;
  bool IsPolyline() const override { return true; }
  bool IsSingleFigure(tb::Handle element) const override;
  tb::Handle UpgradeElement(tb::Handle element) override { return element; }
  tb::Handle BuildResult() override;
  bool IsPolylineFamily() const override { return true; }
  bool IsOpenPath(tb::Handle element) const override;
  void SwapElementByteOrder(tb::Handle element) override;
  bool StoredSizeFits(tb::Handle record, bool foreign) const override;
  // A stored first index of 0 reads as 1.
  void AfterReadElement(tb::Handle element, std::int16_t file) override;
  // A polyline is its own polyline form; a record of vertices without its
  // figure table gets its single figure.
  void ConvertToPolyline(tb::Handle* element) override;

  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  // The midpoint of the segment under the screen point.
  bool GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const override;
  // The vertices, and for a single figure the middles of its segments: the
  // points a click near the line snaps to.
  bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const override;
  std::int16_t IntersectionClass(tb::Handle element) const override;
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;
  // A polyline writes a figure line for each figure, its point lines one
  // nesting level deeper; a line writes the base point lines.
  void WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                         std::int16_t last, std::int16_t flags) override;
  // The line heads of an open one-figure polyline as elements.
  void GetDerivedElements(tb::Handle element, tb::Handle* startHead,
                          tb::Handle* endHead) const override;

  // ---- Own operations ----------------------------------------------------------
  virtual void AppendElementAsFigure(tb::Handle* element, tb::Handle* other);
  virtual void MakeSingleFigure(tb::Handle* element);
  virtual bool ForEachSegment(tb::Handle element, SegmentProc proc, void* userData);
  virtual void SetFigureTable(tb::Handle* element, std::int16_t count, tb::Handle table);
  virtual std::int16_t AddFigureEntry(std::int16_t capacity, std::int16_t index, std::int16_t first,
                                      std::int16_t count, tb::Handle* table);
  virtual void CompactFigure(std::int16_t k, tb::Handle element, FigureEntry* table,
                             std::int32_t& kept);
  // Adds the line of vertices j and j + 1 of the source, with its
  // attributes, to the drawing.
  virtual void MakeSegmentLine(std::int16_t j, tb::Handle source);
  virtual void AddFigurePoints(std::int16_t k, bool close, const FigureEntry* table,
                               const PointVH* points);
  virtual void HitTestFigure(std::int16_t k, tb::Handle element, PickRecord& record,
                             const FigureEntry* table, bool& hit);
  virtual void AppendPointsAsFigure(tb::Handle* element, std::int16_t count,
                                    const Point2DRecord* vertices);
  virtual bool DeleteSelectedVertices(tb::Handle* element, BeforeChangeProc before, void* userData);
  // Code 11: a line becomes a polyline, then every figure a parallel
  // polyline (one: a duplicate of it; more: a group), selected.
  virtual bool SplitIntoParallels(tb::Handle* element, BeforeChangeProc before, void* userData);
  // Codes 14 and 13: the marked vertices rounded (radius from the record) or
  // chamfered (from the chamfer settings), making the element a poly-morph.
  virtual bool MorphCorners(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                            void* userData);
  virtual bool WrapInParallelGroup(tb::Handle* element, BeforeChangeProc before, void* userData);
  virtual bool AddWalkPath(tb::Handle element);
  virtual bool ConvertToSpline(tb::Handle* element, BeforeChangeProc before, void* userData);
  virtual bool ChamferCorners(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                              void* userData);
  virtual bool HasOpenFigure(tb::Handle element) const;
  virtual double FigureLength(std::int16_t k, tb::Handle element, const FigureEntry* table) const;
  // Asks for a name and builds the walk path of the vertices; none when the
  // name is cancelled. AddWalkPath adds it to the 3D list.
  virtual tb::Handle MakeWalkPath(tb::Handle element);
};

class TSipleLine : public TMyPolyLine {
  ORB_FW_DECLARE_CLASS(TSipleLine)

 public:
  void InitDefaults() override;
  void DrawElement(tb::Handle element) override;
  bool IsPolyline() const override { return false; }
  bool IsSimpleLine() const override { return true; }
  void ConvertToPolyline(tb::Handle* element) override;
};

// TTool3D: the handler of the 3D mesh kind and the base of the 3D tools.
// It overrides the element operations for the mesh layout (mesh_element.h)
// and shows meshes in 2D views (tool3d_views.cpp): an element wholly
// outside the space's depth limits is neither drawn nor picked, one that
// crosses a limit is drawn and picked by its edges cut to the limits. Every
// walk over the faces takes only faces whose range lies in the index list
// and whose entries name vertices of the mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "document/element_kind.h"
#include "document/pick_record.h"
#include "tools/mesh_element.h"

// The split of a mesh into one element per face, installed by the 3D
// modelling unit: adds the face elements to the mesh's store.
using ExplodeFacesProc = void (*)(tb::Handle element);
void SetExplodeFacesProc(ExplodeFacesProc proc);

// A segment in view coordinates with the depth of each end: v, h, depth.
struct DepthSegment {
  double from[3] = {0, 0, 0};
  double to[3] = {0, 0, 0};
};

// The 3D display's plan-view drawing and edge walk, installed by it. The
// drawer draws the element's loops seen along the plane kind into the
// current port: view rectangle (top, left, bottom, right), zooms (world
// units per pixel, vertical and horizontal), the origin on the plane (first,
// second), its pixel position (row, column), the axis signs (row, column),
// and the upper and lower limit depth (clipping only when upper > lower).
// The walker hands each edge, in plane coordinates, to the callback and
// answers the OR of its answers.
using PlanEdgeVisitor = std::uint8_t (*)(const double from[2], const double to[2], void* context);
struct PlanViewServices {
  void (*draw)(tb::Handle element, std::int16_t planeKind, const double viewRect[4],
               const double zooms[2], const double origin[2], const double reference[2],
               const double signs[2], double upper, double lower) = nullptr;
  std::uint8_t (*walk)(tb::Handle element, std::int16_t planeKind, double upper, double lower,
                       PlanEdgeVisitor visitor, void* context) = nullptr;
};
// Installs the services (null: none); answers the previous ones.
const PlanViewServices* SetPlanViewServices(const PlanViewServices* services);

class TTool3D : public TTool {
  ORB_FW_DECLARE_CLASS(TTool3D)

 public:
  // The attribute codes RemapAttributeIndex and ShiftAttributeIndexes know:
  // the pen colour (a solid has no fill colour) and the material.
  static constexpr std::int16_t kColoursTable = 2;
  static constexpr std::int16_t kMaterialsTable = 8;

  void InitDefaults() override;

  // ---- Kind questions ----
  bool HasSpatialGeometry() const override { return true; }
  bool IsSolid3D() const override { return true; }
  bool Is3D(tb::Handle) const override { return true; }

  // ---- Storage ----
  std::int32_t ElementHandleSize(std::int32_t vertices, std::int32_t faces = 0,
                                 std::int32_t indices = 0) const override;
  bool IsValidElement(tb::Handle element) const override;
  void InitElementStyle(tb::Handle element) override;
  // A record whose counts do not fit its block is refused unswapped; its
  // point count is then cleared so that the validity test refuses it too.
  void SwapElementByteOrder(tb::Handle element) override;
  // The block must hold exactly the vertices, faces and index entries its
  // counts name (read in this machine's order).
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  tb::Handle UpgradeElement(tb::Handle element) override;
  bool CheckMaterialIndex(tb::Handle element) override;
  // The edit state of a mesh is its clip mark: set when the edit starts with
  // the mesh wholly in its space's clip box, cleared when it ends.
  bool SetEditState(tb::Handle element, bool on) override;
  // Column 8 is the name of the mesh's material; the others as the base.
  void GetReportText(tb::Handle element, std::int16_t column, const ReportQuery* query,
                     tb::Str255& text) override;

  // ---- Geometry ----
  void ComputeElementBounds(tb::Handle element) override;
  // The same for a mesh whose caller has the box of its vertices (x, y, z
  // lowest, then highest; the first vertex widened by the others): without a
  // view transform that box is the mesh's.
  void ComputeElementBoundsFromVertexBox(tb::Handle element, const double vertexBox[6]);
  // The 3D box mapped into the current view's plane.
  void ProjectBoundsTo2D(tb::Handle element) override;
  bool GetBounds3D(tb::Handle element, RealBox3D& box) const override;
  bool IntersectsRect(tb::Handle element, const RealRect& rect) const override;
  std::int16_t VertexCount(tb::Handle element) const override;
  std::uint8_t SetSelected(tb::Handle element, std::uint8_t value) override;
  bool MemberTest(tb::Handle element) const override;

  // ---- Edits ----
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool TransformVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData) override;
  bool MoveSelectedVertices(tb::Handle element, TransformRecord& record, BeforeChangeProc before,
                            void* userData) override;
  bool MapSelectedVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                           void* userData) override;
  bool ConvertCopyTo3D(tb::Handle*, TransformRecord&, BeforeChangeProc, void*) override {
    return false;
  }
  // Splits the mesh into one element per face (the installed explosion)
  // and disposes of it; without the explosion the mesh stays.
  void ExplodeToLines(tb::Handle* element) override;

  // ---- Mesh operations the base tool does not have ----
  virtual void ApplyCurrentMaterial(tb::Handle element);
  std::int32_t GetFaceCount(tb::Handle element) const override;
  // The middle of the bounds.
  virtual void GetCentre(tb::Handle element, double centre[2]) const;
  bool GetCentre(tb::Handle element, tb::Point, double centre[2]) const override {
    GetCentre(element, centre);
    return ElementHeader(element) != nullptr;
  }
  bool AnyVertexSelected(tb::Handle element) const override;
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  void ShiftAttributeIndexes(tb::Handle element, std::int16_t table, std::int16_t removedIndex,
                             std::int16_t count, std::int16_t upTo) override;
  // The element itself when the tool allows boolean operands and the mesh
  // is a closed solid, else none.
  tb::Handle MakeBooleanOperand(tb::Handle element) override;

  // ---- Operations of the 3D kinds ----
  void SpareOperation1() override {}
  virtual void ResetFaceCache(tb::Handle element);
  void SpareOperation2() override {}
  virtual void ReverseFaces(tb::Handle element);
  // Code 19: the callback, then the current material and mapping.
  virtual bool ApplyMaterial(tb::Handle element, TransformRecord& record, BeforeChangeProc before,
                             void* userData);
  // After every transform: a partial edit that breaks a closed solid clears
  // its flag and raises the tool handler's problem flag.
  virtual void CheckPartialEdit(tb::Handle element);

  // ---- The mesh in 2D views (tool3d_views.cpp) ----
  // Draws face `face` (1-based) as a closed outline in the current view.
  virtual void DrawFaceOutline(tb::Handle element, std::int32_t face);
  // DepthRangeTest (0 outside, 1 crossing, 2 inside the depth limits) is
  // the base's: the mesh's 3D box answers it.
  // The value at depth t on the line through (d1, a) and (d2, b); a when
  // the two depths are equal.
  virtual double InterpolateAtDepth(double d1, double a, double d2, double b, double t) const;
  // Keeps the part of the segment at or above the limit (keepAbove) or at
  // or below it. An end that is cut is moved onto the limit and its flag
  // set. False when nothing remains.
  virtual bool ClipSegmentToDepth(DepthSegment& segment, double limit, bool keepAbove,
                                  bool& fromCut, bool& toCut) const;
  // The view point (v, h) of a 3D vertex and its depth; the flag is cleared.
  virtual void ProjectVertex(const MeshVertex& vertex, bool& outside, double point[3]) const;
  // Clips the segment to the lower and then the upper limit and draws what
  // remains.
  virtual void DrawClippedSegment(DepthSegment segment, double lower, double upper, bool& fromCut,
                                  bool& toCut);
  // The distance test on the edge pieces inside the limit range.
  virtual bool HitClippedEdges(tb::Handle element, PickRecord& record);
  // The distance test on every face edge.
  virtual bool HitFaceEdges(tb::Handle element, PickRecord& record);
  // A new element: the mesh with every face that has holes split into
  // faces without holes, or a plain duplicate when the split holds at most
  // 4 vertices. The source is never changed; the caller disposes the result.
  virtual tb::Handle SplitFacesForExport(tb::Handle element);

  // ---- TTool operations for the mesh in 2D views ----
  void DrawElement(tb::Handle element) override;
  void DrawHandles(tb::Handle element) override;
  bool PickHandle(tb::Handle* element, PickRecord& record) override;
  bool MarkVerticesInRect(tb::Handle element, const RealRect& rect) override;
  using TTool::HitTest;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool BoundsInsideRect(tb::Handle element, const RealRect& rect) const override;
  bool SelectVerticesInRect(tb::Handle element, PickRecord& record) override;
  bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                     double out[2]) const override;
  // Snapping to the mesh (Snap to Elements) takes its vertices as the
  // drawing space shows them, as NearestVertex does; the base would read the
  // record's 3D vertices as 2D ones.
  bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const override {
    return NearestVertex(element, point, tolerance, best);
  }
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  // Area: the faces' areas, holes counted negative; third: the volume of a
  // closed solid (0 for an open mesh).
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  // The vertex lines, then one line per face: its number (negative for a
  // hole), its entry count and its vertex numbers, ten to a line.
  void WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                         std::int16_t last, std::int16_t flags) override;
  // A single face whose first and last entries name different points.
  bool IsOpenPath(tb::Handle element) const override;

 private:
  // The depth limits (lower, upper) of the tool's space.
  void DepthLimits(double& lower, double& upper) const;
};

// The closed-solid check: true for a mesh not marked closed or with at most
// two faces; otherwise every outer face with its holes must be planar within
// 10^(round(log10(largest box extent)) - 9). With `strict` a failing face is
// tested a second time.
bool MeshFacesArePlanar(tb::Handle element, bool strict);

// The per-face planarity test: the face's Newell normal over it and the
// hole faces that follow it, the mean of the vertices visited as centre; no
// vertex may lie farther than the tolerance from that plane. `face` is
// 0-based; a degenerate face (no normal) is not planar.
bool MeshFaceIsPlanar(const MeshLists& lists, std::int32_t face, double tolerance);

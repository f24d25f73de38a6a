// TTool3D: the handler of the 3D mesh kind and the base of the 3D tools.
// It overrides the element operations for the mesh layout (mesh_element.h).
#pragma once

#include <cstdint>

#include "document/element_kind.h"
#include "tools/mesh_element.h"

// Stand-in until the attribute tables exist: the number of materials of the
// document and the tool handler's current material, which the mesh kind
// reads. Tests set them.
struct StandInMaterials {
  std::int16_t count = 1;
  std::int16_t current = 0;  // 0: no current material
};
StandInMaterials& MeshMaterialsStandIn();

class TTool3D : public TTool {
  ORB_FW_DECLARE_CLASS(TTool3D)

 public:
  // The attribute tables RemapAttributeIndex and ShiftAttributeIndexes know.
  static constexpr std::int16_t kColoursTable = 1;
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
  // Column 8 is the name of the mesh's material; the others as the base.
  void GetReportText(tb::Handle element, std::int16_t column, const ReportQuery* query,
                     tb::Str255& text) override;

  // ---- Geometry ----
  void ComputeElementBounds(tb::Handle element) override;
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
                             std::int16_t count) override;
  // The element itself when the tool allows boolean operands and the mesh
  // is a closed solid, else none.
  tb::Handle MakeBooleanOperand(tb::Handle element) override;

  // ---- Operations of the 3D kinds ----
  virtual void SpareOperation1() {}
  virtual void ResetFaceCache(tb::Handle element);
  virtual void SpareOperation2() {}
  virtual void ReverseFaces(tb::Handle element);
  // Code 19: the callback, then the current material and mapping.
  virtual bool ApplyMaterial(tb::Handle element, TransformRecord& record, BeforeChangeProc before,
                             void* userData);
  // After every transform: a partial edit that breaks a closed solid clears
  // its flag and raises the tool handler's problem flag.
  virtual void CheckPartialEdit(tb::Handle element);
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

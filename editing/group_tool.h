// The group kind (kind 0, command 0): an element that owns other elements as
// members and answers every element operation by visiting them.
//
// The record is document/group_tool.h's (174 + 4n bytes, the member handles
// from offset 170). Members are owned: disposing, copying, storing and
// reading a group does the same to its members, depth first; a member handle
// is never shared by two live groups except inside the copying transform,
// which replaces the shared handles at once. The last `boolean count`
// members are stored, copied and transformed but not drawn, hit, measured or
// intersected. A library part (role 1) or sweep section (role 2) carries a
// reference point that follows every transform and can be picked on its own;
// a plain group (role 0) never shows, picks or moves one, and the memory
// kinds (IsMemoryGroup) have none.
//
// The memory element kinds derive from TGroupTool; the two own operations
// (WriteGroupRoleText, TransformReferencePoint) and Hook234 are virtual for
// them.
#pragma once

#include <cstdint>

#include "core/layout.h"
#include "document/element_kind.h"
#include "document/group_tool.h"

class TGroupTool : public TTool {
  ORB_FW_DECLARE_CLASS(TGroupTool)
 public:
  // ---- Kind answers ----
  void InitDefaults() override;
  bool IsSimpleKind() const override { return false; }
  bool IsGroup() const override { return true; }
  bool IsPlainGroup() const override { return true; }
  // Groups of every role: the store warns before editing them.
  bool Flag146() const override { return true; }
  bool Flag151() const override { return true; }
  bool Flag146(tb::Handle element) const override;
  bool Flag151(tb::Handle element) const override;
  bool Flag225(void* scratch) const override;
  bool Flag230(tb::Handle element) const override;
  bool IsGroupLike(tb::Handle) const override { return true; }
  bool IsGroupSubtype1(tb::Handle element) const override;
  bool IsGroupSubtype2(tb::Handle element) const override;
  bool Is3D(tb::Handle element) const override;
  std::int16_t ElementSpace(tb::Handle element) const override;

  // ---- Lifetime and storage ----
  std::int32_t ElementHandleSize(std::int32_t members, std::int32_t second = 0,
                                 std::int32_t third = 0) const override;
  void InitElementStyle(tb::Handle element) override;
  bool IsValidElement(tb::Handle element) const override;
  void DuplicateElement(tb::Handle* element) override;
  void DisposeElement(tb::Handle* element) override;
  void DisposePointBuffer() override {}
  void ReleaseElementData(tb::Handle element) override;
  tb::Handle UpgradeElement(tb::Handle element) override { return element; }
  tb::Handle ResolveElement(tb::Handle element) override;
  void ClearStoredHandles(tb::Handle element) override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  void SwapElementByteOrder(tb::Handle element) override;
  // Reads exactly n members into slots 1..n. A stream that ends early, or
  // a member (a nested group's own count included) that runs past the
  // records left, raises the element-stream failure; the members read so
  // far are freed with the group by the reader.
  void AfterReadElement(tb::Handle element, std::int16_t file) override;
  // Renames with the uniqueness rules of library parts and sweep sections.
  bool SetElementName(tb::Handle element, const tb::Str255& name) override;

  // ---- Members ----
  void ForEachMember(tb::Handle* element, ElementProc proc, void* userData) override;
  void ForEachMemberEx(tb::Handle* element, ElementProc proc, void* userData) override;
  void ApplyIfSelected(tb::Handle* element, ElementProc proc, void* userData) override;
  bool IsGroupLike(tb::Handle element, bool mode) override;
  void Hook203(tb::Handle element, bool force) override;
  void Hook233(tb::Handle element) override;
  // Both go on to every member; true when any member keeps an edit state.
  bool SetEditState(tb::Handle element, bool on) override;
  void RebuildCopies(tb::Handle element, bool force) override;
  void CreateWhenEnabled(tb::Handle element) override;
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  void ShiftAttributeIndexes(tb::Handle element, std::int16_t table, std::int16_t removedIndex,
                             std::int16_t count, std::int16_t upTo) override;
  void MakeAttributeIndexesPositive(tb::Handle element) override;

  // ---- Geometry, drawing and picking ----
  void ComputeElementBounds(tb::Handle element) override;
  void ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) override;
  bool GetBounds3D(tb::Handle element, RealBox3D& box) const override;
  bool IntersectsRect(tb::Handle element, const RealRect& rect) const override;
  std::int16_t DepthRangeTest(tb::Handle element) const override;
  bool BoundsInsideRect(tb::Handle element, const RealRect& rect) const override;
  void DrawElement(tb::Handle element) override;
  void DrawHandles(tb::Handle element) override;
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const override;
  bool PickElement(tb::Handle* element, PickRecord& record) override;
  bool PickHandle(tb::Handle* element, PickRecord& record) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  std::uint8_t SetSelected(tb::Handle element, std::uint8_t value) override;
  bool MarkVerticesInRect(tb::Handle element, const RealRect& rect) override;
  bool SelectVerticesInRect(tb::Handle element, PickRecord& record) override;
  bool AnyVertexSelected(tb::Handle element) const override;
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;

  // ---- Edits ----
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  void ConvertToPolyline(tb::Handle*) override {}
  // Breaks every member into parts (each slot cleared as it is handed on),
  // then frees the group record.
  void ExplodeToLines(tb::Handle* element) override;
  // Ungrouping: a copy of every member goes into the store, then the group
  // with its members is freed; *element becomes none.
  void Hook88(tb::Handle* element) override;

  // ---- Text export ----
  void ApplyForTextExport(tb::Handle element, TextExportProc callback, void* userData) override;
  void ExportElementTextTree(std::int16_t stream, tb::Handle element) override;
  // A symbol definition: its block under the symbol-definition header, then
  // its members one level deeper.
  void Hook204(std::int16_t stream, tb::Handle definition) override;
  void WriteTextAttributes(std::int16_t stream, tb::Handle element) override;
  void WriteTextGeometry(std::int16_t, tb::Handle, std::int16_t, std::int16_t,
                         std::int16_t) override {}
  void TextImportHook77(tb::Handle element, std::int16_t booleanCount) override;
  void TextImportHook78(tb::Handle element, std::uint8_t role, std::uint8_t libraryType) override;

  // ---- Own operations ----
  // The role lines of the text export.
  virtual void WriteGroupRoleText(tb::Handle element, std::int16_t stream);
  // Moves or maps the reference point by the record when the role is not 0
  // and the point is selected.
  virtual void TransformReferencePoint(tb::Handle element, const TransformRecord& record);
  // Transforms the reference point and every member by the record, storing
  // back the handle each member leaves; kind 9 makes the group type 3. A
  // member that comes back none drops the whole group: the other members
  // and the record are freed once and *element becomes none.
  virtual void Hook234(tb::Handle* element, TransformRecord& record);

 protected:
  // The element's role for this kind's behaviour: the role byte, except for
  // the memory kinds, which keep other data there and have no role.
  std::uint8_t RoleOf(tb::Handle element) const {
    return IsMemoryGroup() ? kPlainGroup : GroupRole(element);
  }

 private:
  // The reference point as a world point of the current drawing space.
  RealPair ReferencePointInSpace(tb::Handle element) const;
  // Asks the members whose bounds meet the pick rectangle; the last hit
  // names the member (and, outside vertex editing, this group as the
  // containing one).
  bool ForMembersPick(tb::Handle group, PickRecord& record, bool vertexEdit);
  // Shared by the three intersection queries: each drawn member answers
  // into a scratch list, appended in order up to the caller's capacity.
  template <class Query>
  void CollectIntersections(tb::Handle element, IntersectionResult* results, std::int16_t& count,
                            Query&& query);
  bool renaming_ = false;
};

// The group kind (kind 0): an element that owns other elements as members
// and answers the element operations by visiting them.
//
// Stand-in until the editing tools' group kind exists: the record layout
// (174 + 4n bytes, member handles from offset 170, type at 160), owned
// members written after the group and read back after it, selection,
// bounds and edits through the members, and ungrouping. Drawing, handles,
// reference points, roles and boolean members come with that kind.
#pragma once

#include <cstdint>

#include "document/element_kind.h"

inline constexpr std::int32_t kGroupRecordSize = 174;
inline constexpr std::int32_t kGroupMembersOffset = 170;
inline constexpr std::int32_t kGroupTypeOffset = 160;
inline constexpr std::int32_t kGroupRoleOffset = 162;
inline constexpr std::int32_t kGroupLibraryTypeOffset = 163;
inline constexpr std::int32_t kGroupLibraryScaleOffset = 164;
inline constexpr std::int32_t kGroupBooleanCountOffset = 168;
// Group types: members in the 2D list, or in the 3D list.
inline constexpr std::int16_t kGroupOf2D = 2;
inline constexpr std::int16_t kGroupOf3D = 3;

// Member i (1-based) of a group record, and its setter.
tb::Handle GroupMember(tb::Handle group, std::int32_t i);
void SetGroupMember(tb::Handle group, std::int32_t i, tb::Handle member);
std::int16_t GroupType(tb::Handle group);
void SetGroupType(tb::Handle group, std::int16_t type);
// The member count the record holds, bounded by the record's size.
std::int32_t GroupMemberCount(tb::Handle group);

class TGroupTool : public TTool {
  ORB_FW_DECLARE_CLASS(TGroupTool)
 public:
  void InitDefaults() override;
  bool IsSimpleKind() const override { return false; }
  bool IsGroup() const override { return true; }
  bool IsPlainGroup() const override { return true; }
  bool Flag146() const override { return true; }
  bool Flag151() const override { return true; }
  bool Flag225(void*) const override { return true; }
  // The text export visits the members.
  void ApplyForTextExport(tb::Handle element, TextExportProc callback, void* userData) override;
  // The subtype field of a group record (the type at offset 160).
  bool IsGroupSubtype1(tb::Handle element) const override;
  bool IsGroupSubtype2(tb::Handle element) const override;

  std::int32_t ElementHandleSize(std::int32_t members, std::int32_t second = 0,
                                 std::int32_t third = 0) const override;
  void InitElementStyle(tb::Handle element) override;
  bool IsValidElement(tb::Handle element) const override;
  void DuplicateElement(tb::Handle* element) override;
  void DisposeElement(tb::Handle* element) override;
  void ComputeElementBounds(tb::Handle element) override;
  bool Is3D(tb::Handle element) const override;
  std::int16_t ElementSpace(tb::Handle element) const override;
  std::uint8_t SetSelected(tb::Handle element, std::uint8_t value) override;
  void ForEachMember(tb::Handle* element, ElementProc proc, void* userData) override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool HitTest(tb::Handle element, const ToolPoint& point) const override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool PickHandle(tb::Handle* element, PickRecord& record) override;
  bool MarkVerticesInRect(tb::Handle element, const RealRect& rect) override;
  bool SelectVerticesInRect(tb::Handle element, PickRecord& record) override;
  bool AnyVertexSelected(tb::Handle element) const override;
  bool IntersectsRect(tb::Handle element, const RealRect& rect) const override;
  // Ungrouping: the members go into the store as selected elements and the
  // group shell is freed; *element becomes none.
  void Hook88(tb::Handle* element) override;

  // The extra-data word and every member word the record has room for.
  void ClearStoredHandles(tb::Handle element) override;
  void SwapElementByteOrder(tb::Handle element) override;
  // Reads the members, which follow the group's own record. A member its
  // kind refuses (ElementRecordRefused) is left out and the group shrinks;
  // a group left without members is refused in turn.
  void AfterReadElement(tb::Handle element, std::int16_t file) override;
};

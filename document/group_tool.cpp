#include "document/group_tool.h"

#include <algorithm>
#include <cstring>

#include "document/element_kind.h"
#include "document/element_record.h"
#include "platform/failures/failures.h"

namespace {

template <class T>
T FieldAt(tb::Handle h, std::int32_t offset) {
  T value{};
  if (h && tb::GetHandleSize(h) >= offset + std::int32_t(sizeof(T)))
    std::memcpy(&value, tb::Deref(h) + offset, sizeof value);
  return value;
}

template <class T>
void SetFieldAt(tb::Handle h, std::int32_t offset, T value) {
  if (h && tb::GetHandleSize(h) >= offset + std::int32_t(sizeof(T)))
    std::memcpy(tb::Deref(h) + offset, &value, sizeof value);
}

}  // namespace

std::int32_t GroupMemberCount(tb::Handle group) {
  const ElementRecord* e = ElementHeader(group);
  if (!e || tb::GetHandleSize(group) < kGroupRecordSize) return 0;
  const std::int32_t room = (tb::GetHandleSize(group) - kGroupRecordSize) / 4;
  return std::clamp<std::int32_t>(e->pointCount, 0, room);
}

tb::Handle GroupMember(tb::Handle group, std::int32_t i) {
  return tb::Handle(FieldAt<std::uint32_t>(group, kGroupMembersOffset + 4 * (i - 1)));
}

void SetGroupMember(tb::Handle group, std::int32_t i, tb::Handle member) {
  SetFieldAt<std::uint32_t>(group, kGroupMembersOffset + 4 * (i - 1), member.id);
}

std::int16_t GroupType(tb::Handle group) { return FieldAt<std::int16_t>(group, kGroupTypeOffset); }

void SetGroupType(tb::Handle group, std::int16_t type) {
  SetFieldAt<std::int16_t>(group, kGroupTypeOffset, type);
}

std::uint8_t GroupRole(tb::Handle group) { return FieldAt<std::uint8_t>(group, kGroupRoleOffset); }

void SetGroupRole(tb::Handle group, std::uint8_t role) {
  SetFieldAt<std::uint8_t>(group, kGroupRoleOffset, role);
}

std::uint8_t GroupLibraryType(tb::Handle group) {
  return FieldAt<std::uint8_t>(group, kGroupLibraryTypeOffset);
}

void SetGroupLibraryType(tb::Handle group, std::uint8_t type) {
  SetFieldAt<std::uint8_t>(group, kGroupLibraryTypeOffset, type);
}

float GroupLibraryScale(tb::Handle group) {
  return FieldAt<float>(group, kGroupLibraryScaleOffset);
}

void SetGroupLibraryScale(tb::Handle group, float scale) {
  SetFieldAt<float>(group, kGroupLibraryScaleOffset, scale);
}

std::int16_t GroupBooleanCount(tb::Handle group) {
  return FieldAt<std::int16_t>(group, kGroupBooleanCountOffset);
}

void SetGroupBooleanCount(tb::Handle group, std::int16_t count) {
  SetFieldAt<std::int16_t>(group, kGroupBooleanCountOffset, count);
}

std::int32_t GroupDrawnMemberCount(tb::Handle group) {
  return std::max<std::int32_t>(0, GroupMemberCount(group) - GroupBooleanCount(group));
}

RealBox3D GroupBox(tb::Handle group) { return FieldAt<RealBox3D>(group, kGroupBoxOffset); }

void SetGroupBox(tb::Handle group, const RealBox3D& box) {
  SetFieldAt<RealBox3D>(group, kGroupBoxOffset, box);
}

Coord3 GroupReferencePoint(tb::Handle group) {
  return FieldAt<Coord3>(group, kGroupReferencePointOffset);
}

void SetGroupReferencePoint(tb::Handle group, const Coord3& point) {
  SetFieldAt<Coord3>(group, kGroupReferencePointOffset, point);
}

bool GroupReferenceSelected(tb::Handle group) {
  return FieldAt<std::uint8_t>(group, kGroupReferenceSelectedOffset) != 0;
}

void SetGroupReferenceSelected(tb::Handle group, bool selected) {
  SetFieldAt<std::uint8_t>(group, kGroupReferenceSelectedOffset, selected ? 1 : 0);
}

std::int32_t CollectGroupLeafMembers(TTool& tool, tb::Handle element, tb::Handle* block) {
  *block = tb::kNoHandle;
  struct Walk {
    std::int32_t count = 0;
    std::uint32_t* slots = nullptr;
  } walk;
  tb::Handle h = element;
  // First the count, then the handles in the same order.
  tool.ForEachMemberEx(
      &h, [](tb::Handle*, void* data) { ++static_cast<Walk*>(data)->count; }, &walk);
  if (walk.count == 0) return 0;
  tb::Handle out = tb::NewHandleClear(4 * walk.count);
  if (!out) tb::Failure(tb::kMemFullErr);
  walk.slots = reinterpret_cast<std::uint32_t*>(tb::Deref(out));
  walk.count = 0;
  tool.ForEachMemberEx(
      &h,
      [](tb::Handle* m, void* data) {
        auto* w = static_cast<Walk*>(data);
        w->slots[w->count++] = m->id;
      },
      &walk);
  *block = out;
  return walk.count;
}

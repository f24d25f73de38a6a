// The group record (kind 0): the fields of a group element that the
// document reads and writes. The group kind itself (TGroupTool, editing/)
// answers the element operations; the document builds and walks groups
// through the tool handler and the TTool operations only.
//
// Layout (a file format; the element stream writes it byte for byte): the
// common 110-byte header, in which the range other kinds keep their pen and
// colours holds the group's own 3D box (offset 86, six reals), then the
// reference point (134, three reals) and whether it is selected (158), the
// group type (160: 2 members are 2D, 3 members are 3D), the role (162: 0
// plain, 1 library part, 2 sweep section), the library type (163: 255
// none), the library scale (164, f32), the boolean count (168: how many of
// the last members are stored but not drawn, hit or measured), and the
// member handles from 170. A record of n members has 174 + 4n bytes.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"
#include "platform/memory/memory.h"

inline constexpr std::int32_t kGroupRecordSize = 174;
inline constexpr std::int32_t kGroupBoxOffset = 86;
inline constexpr std::int32_t kGroupReferencePointOffset = 134;
inline constexpr std::int32_t kGroupReferenceSelectedOffset = 158;
inline constexpr std::int32_t kGroupTypeOffset = 160;
inline constexpr std::int32_t kGroupRoleOffset = 162;
inline constexpr std::int32_t kGroupLibraryTypeOffset = 163;
inline constexpr std::int32_t kGroupLibraryScaleOffset = 164;
inline constexpr std::int32_t kGroupBooleanCountOffset = 168;
inline constexpr std::int32_t kGroupMembersOffset = 170;
// Group types: members in the 2D list, or in the 3D list.
inline constexpr std::int16_t kGroupOf2D = 2;
inline constexpr std::int16_t kGroupOf3D = 3;
// Roles.
inline constexpr std::uint8_t kPlainGroup = 0;
inline constexpr std::uint8_t kLibraryPart = 1;
inline constexpr std::uint8_t kSweepSection = 2;
inline constexpr std::uint8_t kNoLibraryType = 255;

// Member i (1-based) of a group record, and its setter.
tb::Handle GroupMember(tb::Handle group, std::int32_t i);
void SetGroupMember(tb::Handle group, std::int32_t i, tb::Handle member);
std::int16_t GroupType(tb::Handle group);
void SetGroupType(tb::Handle group, std::int16_t type);
// The member count the record holds, bounded by the record's size.
std::int32_t GroupMemberCount(tb::Handle group);
std::uint8_t GroupRole(tb::Handle group);
void SetGroupRole(tb::Handle group, std::uint8_t role);
std::uint8_t GroupLibraryType(tb::Handle group);
void SetGroupLibraryType(tb::Handle group, std::uint8_t type);
float GroupLibraryScale(tb::Handle group);
void SetGroupLibraryScale(tb::Handle group, float scale);
std::int16_t GroupBooleanCount(tb::Handle group);
void SetGroupBooleanCount(tb::Handle group, std::int16_t count);
// The members that are drawn, hit and measured: 1 to n minus the boolean
// count (never below 0).
std::int32_t GroupDrawnMemberCount(tb::Handle group);
RealBox3D GroupBox(tb::Handle group);
void SetGroupBox(tb::Handle group, const RealBox3D& box);
Coord3 GroupReferencePoint(tb::Handle group);
void SetGroupReferencePoint(tb::Handle group, const Coord3& point);
bool GroupReferenceSelected(tb::Handle group);
void SetGroupReferenceSelected(tb::Handle group, bool selected);

class TTool;
// The leaf elements ForEachMemberEx reaches, in walk order (a group's drawn
// members, a memory group's results): their number, and a block of their
// handles (4 bytes each) that the caller owns (none when there are no
// leaves). The handles stay the group's.
std::int32_t CollectGroupLeafMembers(TTool& tool, tb::Handle element, tb::Handle* block);

// Icon families ('ICN#', 'icl4', 'icl8' 32 by 32; 'ics#', 'ics4', 'ics8' 16
// by 16; 'icm#', 'icm4', 'icm8' 16 wide and 12 high) loaded by id with a
// selector, and plotted with alignment and transform.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"
#include "platform/resources/res_types.h"

namespace tb {

using IconSelectorValue = std::uint32_t;
inline constexpr IconSelectorValue kSelectorLarge1Bit = 0x00000001;
inline constexpr IconSelectorValue kSelectorLarge4Bit = 0x00000002;
inline constexpr IconSelectorValue kSelectorLarge8Bit = 0x00000004;
inline constexpr IconSelectorValue kSelectorSmall1Bit = 0x00000100;
inline constexpr IconSelectorValue kSelectorSmall4Bit = 0x00000200;
inline constexpr IconSelectorValue kSelectorSmall8Bit = 0x00000400;
inline constexpr IconSelectorValue kSelectorMini1Bit = 0x00010000;
inline constexpr IconSelectorValue kSelectorMini4Bit = 0x00020000;
inline constexpr IconSelectorValue kSelectorMini8Bit = 0x00040000;
inline constexpr IconSelectorValue kSelectorAllLargeData = 0x000000FF;
inline constexpr IconSelectorValue kSelectorAllSmallData = 0x0000FF00;
inline constexpr IconSelectorValue kSelectorAllMiniData = 0x00FF0000;
inline constexpr IconSelectorValue kSelectorAllAvailableData = 0xFFFFFFFF;

using IconAlignmentType = std::int16_t;
inline constexpr IconAlignmentType kAlignNone = 0;
inline constexpr IconAlignmentType kAlignVerticalCenter = 1;
inline constexpr IconAlignmentType kAlignTop = 2;
inline constexpr IconAlignmentType kAlignBottom = 3;
inline constexpr IconAlignmentType kAlignHorizontalCenter = 4;
inline constexpr IconAlignmentType kAlignAbsoluteCenter = 5;
inline constexpr IconAlignmentType kAlignLeft = 8;
inline constexpr IconAlignmentType kAlignRight = 12;

using IconTransformType = std::int16_t;
inline constexpr IconTransformType kTransformNone = 0;
inline constexpr IconTransformType kTransformDisabled = 1;
inline constexpr IconTransformType kTransformSelected = 0x4000;

// An icon suite: a handle to a record of the member images the selector
// asked for.
using IconSuiteRef = Handle;
// The resource types of the members, in suite order.
inline constexpr std::uint32_t kIconTypes[9] = {
    MakeResType("ICN#"), MakeResType("icl4"), MakeResType("icl8"),
    MakeResType("ics#"), MakeResType("ics4"), MakeResType("ics8"),
    MakeResType("icm#"), MakeResType("icm4"), MakeResType("icm8")};

// Loads the members the selector names from resources with this id.
// Answers 0, or -192 when none of them exists (suite null).
std::int16_t GetIconSuite(IconSuiteRef* suite, std::int16_t theResID, IconSelectorValue selector);
// Adds a member's resource bytes to a suite (type one of kIconTypes).
std::int16_t AddIconToSuite(Handle theIconData, IconSuiteRef suite, std::uint32_t theType);
std::int16_t NewIconSuite(IconSuiteRef* suite);
std::int16_t DisposeIconSuite(IconSuiteRef suite, bool disposeData);
// The member of this type, or null.
Handle GetIconFromSuite(IconSuiteRef suite, std::uint32_t theType);
// Draws the best member for the rect's size into the current port (large
// from 32 by 32, small from 16 high, else mini; a family that is missing
// gives way to one that is there),
// aligned in the rect and transformed (disabled: lightened; selected:
// darkened).
std::int16_t PlotIconSuite(const Rect* theRect, IconAlignmentType align,
                           IconTransformType transform, IconSuiteRef suite);
std::int16_t PlotIconID(const Rect* theRect, IconAlignmentType align, IconTransformType transform,
                        std::int16_t theResID);

}  // namespace tb

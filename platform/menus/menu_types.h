// The menu record and the constants of the menu manager.
//
// A menu lives in a relocatable block with the layout the program reads
// directly (all values in host order):
//   @0  i16 menuID
//   @2  i16 menuWidth      (set by CalcMenuSize)
//   @4  i16 menuHeight
//   @6  u32 menuProc       the definition procedure's handle (0: the standard one)
//   @10 u32 enableFlags    bit 0 the whole menu, bit n item n (items above 31
//                          are always enabled)
//   @14 the title, length-prefixed (Mac Roman)
// then per item: the length-prefixed name, then one byte each for the icon,
// the key equivalent, the mark character and the style; a zero length byte
// ends the list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

namespace tb {

using MenuHandle = Handle;
using MenuRef = Handle;

#pragma pack(push, 1)
struct MenuInfo {
  std::int16_t menuID;
  std::int16_t menuWidth;
  std::int16_t menuHeight;
  std::uint32_t menuProc;
  std::uint32_t enableFlags;
  std::uint8_t menuData[1];  // the title, then the items
};
#pragma pack(pop)
static_assert(offsetof(MenuInfo, menuID) == 0 && offsetof(MenuInfo, menuWidth) == 2 &&
              offsetof(MenuInfo, menuHeight) == 4 && offsetof(MenuInfo, menuProc) == 6 &&
              offsetof(MenuInfo, enableFlags) == 10 && offsetof(MenuInfo, menuData) == 14);
inline constexpr std::size_t kMenuHeaderSize = 14;
// The bytes that follow each item's name.
inline constexpr std::size_t kItemAttributeBytes = 4;

// Mark characters.
inline constexpr std::uint8_t noMark = 0;
inline constexpr std::uint8_t checkMark = 18;
inline constexpr std::uint8_t diamondMark = 19;
// The key equivalent of an item that opens a sub-menu; its mark then holds
// the sub-menu's id.
inline constexpr std::uint8_t hMenuCmd = 27;

// InsertMenu's beforeID for the list of hierarchical and pop-up menus.
inline constexpr std::int16_t hierMenu = -1;

// Messages of a menu definition procedure.
enum : std::int16_t {
  mDrawMsg = 0,    // draw the items into menuRect
  mChooseMsg = 1,  // track hitPt: *whichItem is the highlighted item in and out
  mSizeMsg = 2,    // set menuWidth and menuHeight
  mPopUpMsg = 3,   // place a pop-up: hitPt is the asked point (v = top, h = left),
                   // *whichItem the item to show there; answer menuRect's top-left
};

// A menu definition procedure. Coordinates are global: the port current
// while it draws maps local to global coordinates.
using MenuDefProcPtr = void (*)(std::int16_t message, MenuHandle menu, Rect* menuRect, Point hitPt,
                                std::int16_t* whichItem);

}  // namespace tb

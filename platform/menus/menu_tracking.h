// Choosing from menus: the menu bar's menus from a press in the strip, key
// equivalents, and pop-up menus at a point. A choice answers
// (menu id << 16) | item; 0 when nothing (or a disabled item) was chosen.
//
// Tracking runs modally on the event queue: a press in the strip opens the
// menu under it; while the button is down the item under the pointer is
// highlighted and the release chooses it. A release on the title itself
// keeps the menu open: then moving highlights, a click chooses, a click
// elsewhere or Escape closes, the arrow keys move and open sub-menus,
// Return chooses and a letter chooses the item with that '&' mnemonic.
// Hierarchical items open their sub-menu (from the menu list) beside them:
// once the pointer rested on the item for a short pause (a drag goes on
// into it), at once on a click or a release on the item, or with Right or
// Return. An open sub-menu stays while the pointer crosses other items of
// its parent on the way to it, and closes when the pointer rests on one.
// A menu is kept on the screen; one taller than the room below its top
// shows a strip with an arrow at each end and scrolls while the pointer
// rests on a strip (the arrow keys scroll to the item they reach).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/menus/menu_types.h"

namespace tb {

std::int32_t MenuSelect(Point startPt);
// The bar menu item whose key equivalent is `ch` (letters compared without
// case), enabled items only; its title is highlighted (HiliteMenu(0) takes
// it off).
std::int32_t MenuKey(std::int16_t ch);
// Shows the menu with item `popUpItem` at (left, top) global and tracks it
// until the release (or, after a click without moving, until the next
// click). A menu with a negative id opens upward from the point.
std::int32_t PopUpMenuSelect(MenuHandle menu, std::int16_t top, std::int16_t left,
                             std::int16_t popUpItem);

// Called during tracking whenever the highlighted item changes (item 0: none
// in that menu), and with (0, 0) when the menus close: the frame shows the
// item's hint from it.
using MenuSelectHook = std::function<void(std::int16_t menuID, std::int16_t item)>;
void SetMenuSelectHook(MenuSelectHook hook);
// True while the tracking offers a waiting key to a program-defined menu
// (its choose message): the menu takes the key itself, once.
bool IsMenuKeyOffer();

// True while a menu is being tracked.
bool IsMenuTracking();

}  // namespace tb

// Pictures drawn into an item of a native dialog: the preview of the open
// dialog. A dialog item port stands for the native window of one item (the
// item's child window when an item number is given, else the window
// itself); drawing a picture into it shows the picture scaled into the
// item's frame, drawing none clears the frame.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/win32/win32_types.h"

struct DialogItemPort {
  w32::HWND native = nullptr;  // the item's window
  std::int16_t item = 0;       // its number in the dialog (0: the window)
};

// The port of `item` of `window` (0: the window itself); none (a null
// window) when the dialog has no such item.
DialogItemPort CreateDialogItemPort(w32::HWND window, std::int16_t item);
void DisposeDialogItemPort(DialogItemPort& port);

// Draws `picture` into the item (none: clears it). The rectangle, when
// given, must be the item's own: the picture fills the item's frame.
// Nothing happens when the dialog has no such item.
void DrawPictureInDialogItem(w32::HWND window, tb::PicHandle picture, const tb::Rect* rect,
                             std::int16_t item);

// One line of interface text drawn in a box of the current port: centred
// vertically, cut to the box's width with an ellipsis, plain, engraved or
// shifted as a pressed control shows it.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"

// The colours of the 3D look that the text takes, and the view scale factor
// by which interface text sizes are multiplied. The 3D look sets them from
// the system's colours and the screen resolution whenever it rereads them
// (Init3DLookColors).
struct TextInBoxLook {
  tb::RGBColor light{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBColor shadow{0x8080, 0x8080, 0x8080};
  tb::RGBColor text{0, 0, 0};
  float viewScaleFactor = 1.0f;
};
void SetTextInBoxLook(const TextInBoxLook& look);
const TextInBoxLook& GetTextInBoxLook();

// Insets are top, left, bottom, right. With `setFont` the text is set in
// "Tahoma" at 10 × the view scale factor (cut toward zero), plain. The port's
// pen, colours and text style are restored afterwards.
void DrawTextInBox(const tb::Str255& text, const tb::Rect& box, const tb::Rect& insets,
                   bool setFont, bool engraved, bool shifted);

// The shaded rendering of a display into a rectangle: textures and scene,
// then every tile of the planned grid through the render driver, each
// tile's anti-aliasing blocks averaged into the picture. The finished
// picture becomes the display's kept picture; without one the display
// returns to wireframe.
#pragma once

#include <cstdint>

#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/qd_types.h"

class TShow3D;

// `rect` is centred on the origin, in points. Answers 0, or the result
// code of the step that failed (the display is back in wireframe).
std::int16_t RenderShow3DShadedPicture(TShow3D& display, const tb::Rect& rect);

// The averaged picture of the last shaded rendering, 32 bits (tests look
// at its pixels); none before the first.
tb::GWorldPtr LastShadedPicture();

// The rendering of the model seen from one of the six standard directions,
// turned into a picture element for the drawing. The display renders with
// a parallel camera of its own (the direction's angles, the drawing space's
// depth limits times the direction's sign, the given eye point) and gets
// every camera field back afterwards, whatever the outcome.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"

class TShow3D;
class TMainDocument;

// Renders `display` seen from standard view `type` (1..6) with the eye at
// `eye` (x, y, z) into the rectangle `rect` (top, left, bottom, right),
// centred on the origin. Answers the picture element made from the
// rendering, or none (render options cancelled, nothing rendered). The
// rendering's resolution follows the view's zoom over the drawing scale,
// unless `inViewPixels` says that the rectangle is already in the view's
// pixels at its zoom.
tb::Handle RenderStandardViewIn3D(TShow3D& display, std::int16_t type, const double eye[3],
                                  const double rect[4], bool inViewPixels = false);

// The document's standard-view renderer: the document's display, the eye
// on the current space's plane at the drawing's origin, the world rectangle
// as (minimum first, minimum second, maximum first, maximum second).
tb::Handle RenderStandardViewForDocument(TMainDocument& document, std::int16_t direction,
                                         const double world[4]);

// The display turned into 2D elements of the drawing: the visible segments
// seen from the current space's standard view, grouped; and the groups of
// segment copies and section outlines these are made of.
#pragma once

#include <cstdint>

#include "document/layer_handler.h"  // kMaxGroupMembers
#include "platform/memory/memory.h"
#include "render3d/display/camera_clip.h"

class TShow3D;
class TToolHandler;

// The program-wide ask-before-rendering flag, kept by the render options
// window's 'VLRO' check box: while set, switching to shaded mode and a walk
// render run first run the render options window.
inline std::int16_t gAskRenderOptions = 0;

// A group element with room for `members` members, none set yet.
tb::Handle NewGroupElement(std::int32_t members, TToolHandler& toolHandler);
// Pixels to world units: each vertex divided by `scale` with the layout's
// axis signs, then moved by `offset` when given.
void ScaleSegmentToWorld(tb::Handle element, double scale, const double* offset,
                         const TShow3D& display);
// Copies of the segment lists (and `extra`, last) in groups; none without
// lists. With a scale other than 0 every copy is turned into world units.
tb::Handle GroupSegmentLists(TShow3D& display, const double* offset, tb::Handle extra,
                             double scale);
// Copies of the section outlines (fill index 15) in one group; none without
// any.
tb::Handle GroupSectionOutlines(TShow3D& display, const double* offset);
// The display as seen from standard view `view`, the eye at `eye`, as a
// group of 2D elements in world units; none when nothing was built. The
// camera and depth settings, the render mode and the display's own results
// (hidden-line segments, shaded picture) are those from before, whatever
// happens.
tb::Handle ConvertShow3DToDrawing(TShow3D& display, std::int16_t view, const double eye[3],
                                  const ClipRect& rect);

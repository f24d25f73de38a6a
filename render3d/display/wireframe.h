// The 3D display drawn into its view: the wireframe of every 3D element
// through the display's camera, the kept hidden-line segments, or the kept
// shaded picture.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

class TShow3D;
struct MeshLists;

// Draws the edges of every face loop of the 3D element into the current
// port in the element's pen colour, cut at the near and (when it differs)
// far distance when `clipDepth` is set or the display is in perspective;
// the cut at either distance is drawn as its own outline. Answers 0.
std::int16_t DrawElementWireframe(tb::Handle element, const TShow3D& display,
                                  const tb::Rect& window, double nearDepth, double farDepth,
                                  std::uint8_t clipDepth, double lens, double scale);

// The same walk over mesh lists (no element needed); `setPen` (when given)
// sets the pen once the mesh is known to show.
void DrawMeshWireframe(const MeshLists& mesh, const TShow3D& display, const tb::Rect& window,
                       double nearDepth, double farDepth, std::uint8_t clipDepth, double lens,
                       double scale, const std::function<void()>& setPen);

// One 3D element through the display's camera, with the display's list as
// the list whose colours are used.
void DrawElementInDisplay(TShow3D& display, tb::Handle element);

// Every 3D member of the element (the element itself when it is one)
// through DrawElementInDisplay.
void DrawElementMembersInDisplay(TShow3D& display, tb::Handle element);

// The wireframe of every visible 3D element of the display's list, drawn
// through an offscreen of the view (shown every 30 ticks) unless drawing
// goes to an output or `drawingOffWindow` is set. A user cancel stops the
// walk and keeps what was drawn; a failure returns the display to wireframe
// and passes on.
void DrawShow3DWireframe(TShow3D& display);

// Draws the display into the current port inside rect (centred on the
// projection centre) by its render mode, showing what the display holds.
void RenderShow3D(TShow3D& display, const tb::Rect& rect);

// The background the display is drawn on: the drawing-window background
// preference on screen, white for any output.
tb::RGBColor Show3DBackground();

// What draws the kept picture of mode 3 (by default the renderer's, centred
// on the projection centre); tests may replace it. Answers the previous one.
using RenderedPictureDrawer = void (*)(TShow3D& display, const tb::Rect& rect);
RenderedPictureDrawer SetRenderedPictureDrawer(RenderedPictureDrawer drawer);

// 3D elements in the 2D drawing views: their face loops seen along the
// view's plane kind, clipped to the view rectangle and, when the space's
// limit planes cut the element, to the band between the lower and upper
// limit depth, with the cuts drawn as closed outlines. The edge walk hands
// the same edges (in plane coordinates) to a callback, for snapping and
// hit tests.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"
#include "render3d/display/camera_clip.h"

// A view's mapping of plane coordinates to pixels: row = reference row +
// rowSign (first - origin first) / verticalZoom, column = reference column +
// columnSign (second - origin second) / horizontalZoom. The zooms are world
// units per pixel; the signs follow the drawing's axis orientation.
struct PlanViewMapping {
  double horizontalZoom = 1;
  double verticalZoom = 1;
  double origin[2] = {0, 0};     // first, second
  double reference[2] = {0, 0};  // row, column
  double rowSign = -1;
  double columnSign = 1;
};

// Draws the element's face loops into the current port with its pen colour
// (the display options' colour rule): each loop clipped to the view
// rectangle; when upper > lower, also to the band lower..upper, the edges
// lying on a limit plane gathered per face and drawn as sorted segment pairs
// (the cut outline). An element without vertices draws nothing. Answers 0.
std::int16_t DrawElementInPlanView(tb::Handle element, std::int16_t planeKind,
                                   const ClipRect& viewRect, const PlanViewMapping& mapping,
                                   double upper, double lower);

// One edge in plane coordinates, points as {row = first, column = second};
// answers a byte that is OR-ed into the walk's answer.
using PlanEdgeCallback = std::uint8_t (*)(const double from[2], const double to[2], void* context);
// Hands every edge of the element's face loops in the view plane, clipped as
// DrawElementInPlanView clips (without the view rectangle), and every cut
// segment, to the callback. Answers the OR of its answers.
std::uint8_t ForEachPlanEdge(tb::Handle element, std::int16_t planeKind, double upper, double lower,
                             PlanEdgeCallback callback, void* context);

// Lets the mesh kinds draw and walk their edges through these in 2D views.
void InstallPlanViewServices();

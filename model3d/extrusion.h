// Extrusion of 2D elements into 3D meshes, and the turning of a finished 2D
// element into 3D by the tool handler's 3D construction mode.
//
// A polyline (or simple line) is mapped to 3D twice, once at the front and
// once at the back working-plane depth of its drawing space
// (TLayerHandler::ViewPointTo3D), giving two rings of n vertices: vertices
// 1..n and n+1..2n. Closed figures get cap loops (the first figure outer,
// the others holes); every segment gets a side face between the two rings,
// one planar quadrilateral or two triangles when its four corners are not
// coplanar. The side-face rule is shared with the sweep and the spin.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polygon_shape.h"
#include "platform/memory/memory.h"

class TCreateComp3DElement;
class TTool;
class TToolHandler;

// Indexes of the tool handler's side, front and back flags (sideFlags) and
// of its spin values (revolveValues); the sweep end scales are
// extrudeValues[0] (horizontal) and [1] (vertical), the section mode
// extrudeFlag.
inline constexpr int kSideFlag = 0, kFrontFlag = 1, kBackFlag = 2;
inline constexpr int kSpiralStepSlot = 0, kAxialStepSlot = 1, kStepAngleSlot = 2;

// True for the kinds whose records are polyline paths: polylines and lines.
bool IsPolylinePath(const TTool* tool);

// The working form of a polyline-path record (figures from its table, one
// figure over every vertex when it has none); false when the block is not
// such a record.
bool ReadPathShape(tb::Handle element, PolygonShape& out);

// Turns *element into a mesh: the element goes (disposed) and *element
// becomes the new mesh, or none. An element that is not a polyline path is
// left as it is.
void ExtrudeElement(tb::Handle* element, bool merge, TToolHandler& handler, bool capOpenContours,
                    bool orientation, bool prepare);

// One cap loop per figure of the shape (open figures only with
// capOpenContours): vertex numbers first..last, or, with a non-zero offset,
// last..first shifted by it; the loops after the first are holes.
void AddExtrusionCaps(const PolygonShape& shape, TCreateComp3DElement& builder, std::int32_t offset,
                      bool capOpenContours, bool reverse);

// The side face between edge a→a+1 of one ring and b→b+1 of the other
// (vertex numbers of the builder): nothing when both edges are single
// points, one face when the four corners are coplanar, else two triangles
// split along a→b+1 (diagonal on) or a→b (off).
void AddSideQuad(std::int32_t a, std::int32_t b, TCreateComp3DElement& builder, bool diagonal);

// Extrudes the element with the handler's flags (merge off, open figures
// capped) and places the result along the direction: the front ring at
// (elevation + thickness)·N, the back ring at elevation·N, the rings turned
// into the plane of N, or raised to the given heights (one per ring
// vertex). False when no mesh results (the element is then gone or left as
// it was).
bool ExtrudeElementAlongDirection(tb::Handle* element, const double direction[3], double elevation,
                                  double thickness, const double* heights);

// The conversion of a finished 2D element by the handler's 3D construction
// mode (1 extrude, 2 spin, 3 sweep); installed into the tool framework by
// the 3D modelling unit.
void ConvertElementTo3DByMode(TTool& tool, tb::Handle* element);

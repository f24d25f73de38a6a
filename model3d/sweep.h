// The sweep of a section along a rail. The section is a group of 2D
// polylines drawn around the group's reference point; the rail a 3D mesh
// whose every loop is one rail path. Each contour of each section member is
// placed across the rail at every rail point, in a frame (V for the
// section's first coordinate, U for its second) carried from point to point
// and mitred at the corners; consecutive copies are joined by side faces,
// open rails are capped at their ends.
//
// The first sweep of a rail appends one reference vertex per rail loop,
// fixing the section's orientation at the loop's start; since they are
// ordinary vertices, a rotated or mirrored rail carries them along and a
// rebuild keeps the section's turn.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"

class TTool;

// One mesh, a 3D group of mesh elements (one per section member, or the
// pieces of a split build), or none: the rail is not 3D, there is no
// section member, or memory is short (alert 162/99). `references` in: the
// rail carries its reference vertices already; out: it does.
tb::Handle BuildSweptMesh(tb::Handle rail, tb::Handle section, bool invert, bool& references,
                          TTool& tool, double endScaleH, double endScaleV,
                          std::uint8_t sectionMode);

// How often the builders of the last BuildSweptMesh had to grow a block
// beyond the size the estimates set aside.
std::int32_t LastSweepGrowthCount();

// Adds one vertex per loop after the rail's vertices (all zero): the record
// grows by 26 bytes a loop. False, changing nothing, when the rail is not a
// sound mesh record.
bool AppendLoopReferenceVertices(tb::Handle rail);

// The sweep conversion of a finished element (3D construction mode 3): the
// drawn outline becomes the rail, swept with the document's current sweep
// section. Without a section (alert 162/95), or when no mesh results, the
// element stays as it was drawn.
void SweepDrawnElement(TTool& tool, tb::Handle* element);

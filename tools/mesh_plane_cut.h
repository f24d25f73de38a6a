// The part of a mesh element on one side of a plane. Every face loop
// (holes too) is clipped on its own against the half-space normal · p >=
// offset (in the record's own coordinates); a vertex on the plane counts as
// kept. Kept vertices keep their numbers' order, and each cut edge gives one
// new vertex, shared by the two faces that meet at it. The result is a copy
// of the record's header and 3D part (style, material, mapping) with the
// clipped lists; a loop of fewer than three corners left is dropped, and so
// are a face's holes when the face itself is dropped.
#pragma once

#include "platform/memory/memory.h"

// The kept part as a new element, or none: for a record that is not a mesh,
// when nothing of it lies on the kept side, or when the counts the cut
// makes pass what a mesh record holds.
tb::Handle CutMeshAtPlane(tb::Handle mesh, const double normal[3], double offset);

// The pieces of the split of mesh faces into simple faces for the
// exporters (TTool3D::SplitFacesForExport): the rings of a face with its
// holes, in (v, h, depth) of a plane kind whose depth axis runs along the
// face, are clipped to one slab between two depth levels at a time, and
// each slab's figure is cut into quadrilaterals by the edges that cross it.
//
// Limits: a ring of more than 512 points fails a slab, a clipped figure of
// 128 points or more fails it, and at most 512 crossing edges are taken.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry_records.h"

// A point of a plane kind: v, h and depth.
struct SlabPoint {
  double v = 0, h = 0, d = 0;
  bool operator==(const SlabPoint&) const = default;
};
using Polygon3D = std::vector<Coord3>;

// The ring's part on the kept side of the level (above it with keepAbove,
// else below), with the crossing points on the level, closed again by its
// first point. A point within 1e-9 of the level lies on it and is kept.
std::vector<SlabPoint> ClipRingAtDepth(const std::vector<SlabPoint>& ring, double level,
                                       bool keepAbove);

// The rings of `points` (each closed by repeating its first point) clipped
// to the slab between the levels, one after another in `out`. False when a
// ring exceeds 512 points, the output reaches 128 points or holds fewer
// than 4.
bool ClipRingsToSlab(double lower, double upper, const std::vector<SlabPoint>& points,
                     std::vector<SlabPoint>& out);

// Cuts the clipped figure of one slab into quadrilaterals (five points, the
// first repeated), converted back to 3D through the plane kind, appended to
// `faces`. A figure without depth range gives none.
void DecomposeSlab(std::vector<Polygon3D>& faces, const std::vector<SlabPoint>& points,
                   std::int16_t planeKind);

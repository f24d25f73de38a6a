// Figure orientation: outer boundaries one way, holes the other, an outer
// boundary first. A figure is counter-clockwise when its signed area (x
// right, y up) is positive.
#pragma once

#include <cstdint>

#include "geometry/polygon_shape.h"

// 1 inside, −1 outside, 0 on the boundary (within 1e-10, relative to the
// point's coordinates past 1) or undecided (the vertical line through the
// point meets fewer than two edges). The vertical line counts an edge that
// has one end right of it and the other on it or left of it. The vertices
// form an open chain; closed outlines repeat their first vertex.
std::int16_t ClassifyPointAgainstOutline(double px, double py, const Point2DRecord* v,
                                         std::int32_t count);
// Vertices first..last (from 1) enclose a positive signed area; a run whose
// ends differ is closed by an edge back to its first vertex.
bool PolygonSignedAreaSign(std::int32_t first, std::int32_t last, const PolygonShape& shape);
void ReverseVertexRun(std::int32_t first, std::int32_t last, PolygonShape& shape);
// Gives every figure of three or more vertices the winding its nesting depth
// calls for and moves an outer figure to the front when the first is a hole.
void PreparePolylineElement(PolygonShape& shape, bool outerCounterClockwise);

// Geometry numerics: point records, boxes, the mapping between the six
// drawing planes and 3D space, a 3x3 inversion, plane axes from two angles
// and a planarity test for 3D polygons.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"

// Plane kinds 1 to 6 name the drawing plane of a 2D view. On a plane a point
// has coordinates (u, v) and a depth d:
//   kinds 1, 2: 3D (u, v, d);  kinds 3, 4: (d, v, u);  kinds 5, 6: (v, d, u).

// The 3D point of the plane point (u, v) at depth d, mapped through the
// current view transform when it is active. A kind outside 1..6 gives
// (0, 0, 0) before the transform.
Coord3& PlanePointTo3D(double u, double v, Coord3& out, std::int16_t planeKind, double depth);
// (u, v, d) of a 3D point on the plane, after undoing the current view
// transform when it is active. A kind outside 1..6 gives (0, 0, 0).
Coord3& Point3DToPlane(const Coord3& p, Coord3& out, std::int16_t planeKind);

// Moves the point within its plane by a 2x2 linear map about (cu, cv):
// u' = m00·(u − cu) + m01·(v − cv) + cu, v' = m10·(u − cu) + m11·(v − cv) + cv.
void TransformPointInPlane(Coord3& p, std::int16_t planeKind, double cu, double cv, double m10,
                           double m11, double m00, double m01);

// Adds the 3D displacement of the plane vector (du, dv, dd): the plane
// mapping with the view's rotation but not its origin.
void AddPlaneVectorTo3D(Coord3& p, std::int16_t planeKind, const Coord3& vector);

// Replaces the matrix by its inverse and answers true. A singular or
// numerically singular matrix answers false and is left unchanged.
bool Invert3x3Matrix(Matrix3x3 m);

// The unit normal and the two in-plane axes of the plane turned by angles a
// and b (radians), components in the point records' order.
void PlaneAxesFromAngles(double a, double b, Coord3& normal, Coord3& firstAxis, Coord3& secondAxis);

// Directions of vectors and segments as angles, in the conventions the
// tools and the coordinate read-outs use.
#pragma once

struct RealPair;

// The direction of (x, y) in [0, 2π); 0 for the zero vector.
double AngleOfVector(double x, double y);
// The direction of (u, w) in (0, 2π]: (1, 0) gives 2π, (0, 0) gives π.
double VectorAngle(const double* u, const double* w);
// The direction of p→q in degrees from south towards east, in [0, 360):
// south 0, east 90, north 180, west 270.
double SegmentAngle(const RealPair& p, const RealPair& q);
// The same in radians, in (0, 2π]: south 2π, east π/2, north π, west 3π/2.
double AngleBetweenPoints(const RealPair& p, const RealPair& q);

// The smallest circle touching three circles: the distance from its centre to
// each given centre equals its radius plus that circle's radius (signed radii
// ask for inner contact).
#pragma once

#include "geometry/real_point.h"

// The radius is 0 when no circle exists (also for a third centre on the line
// through the first two, or the first two centres equal); the centre is then
// left as it was.
void CircleTangentToThreeCircles(const RealPoint& c1, double r1, const RealPoint& c2, double r2,
                                 const RealPoint& c3, double r3, RealPoint& centre, double& radius);

// A world point of a drawing space as the intersection routines take it.
#pragma once

struct RealPoint {
  double x = 0;
  double y = 0;
  bool operator==(const RealPoint&) const = default;
};

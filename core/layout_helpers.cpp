// Layout operations: the origin point on the current plane, the print area
// and the decimals of scale values.
#include <cmath>

#include "core/geometry_numerics.h"
#include "core/layout.h"

RealPair TLayOut::LayOutCurrentPointOnPlane() const { return LayOutPointToPlane(OriginPoint()); }

void TLayOut::LayOutSetPrintArea(const RealRect& worldRect) {
  if (!view) return;
  view->SetPrintOrigin(Coord3{});
  const RealRect screen = LayOutWorldRectToScreenF(worldRect);
  const tb::Point offsets = view->PageOffsets();
  const double first = screen.minFirst + offsets.v;
  const double second = screen.minSecond + offsets.h;
  Coord3 origin;
  PlanePointTo3D(first, second, origin, currentSpace, 0);
  view->SetPrintOrigin(origin);
}

std::int16_t TLayOut::DecimalsForScaleValue(double value, bool useLayOutDecimals) const {
  if (value == std::round(value)) return 0;
  if (value < 1) return 17;
  return useLayOutDecimals ? decimals : 1;
}

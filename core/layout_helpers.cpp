// Layout operations that map point arrays into screen polygons, the print
// area and the decimals of scale values.
#include <cmath>

#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/poly_record.h"

RealPair TLayOut::LayOutCurrentPointOnPlane() const { return LayOutPointToPlane(OriginPoint()); }

void TLayOut::LayOutWorldPointsToScreen(std::int32_t count, const RealPair* points,
                                        tb::Handle record) const {
  PolyRecordReserve(record, count);
  PolyRecordHeader h = PolyRecordGetHeader(record);
  h.count = count;
  const RealPair r = LayOutScreenOrigin();
  const RealPair o = LayOutCurrentPointOnPlane();
  const double kFirst = firstAxisSign / pixelLengthFirst;
  const double kSecond = secondAxisSign / pixelLengthSecond;
  for (std::int32_t i = 0; i < count; ++i) {
    const RealPair s{(points[i].first - o.first) * kFirst + r.first,
                     (points[i].second - o.second) * kSecond + r.second};
    PolyRecordSetPoint(record, i, s);
    if (i == 0) {
      h.bounds = {s.first, s.second, s.first, s.second};
      continue;
    }
    h.bounds.minFirst = std::fmin(h.bounds.minFirst, s.first);
    h.bounds.maxFirst = std::fmax(h.bounds.maxFirst, s.first);
    h.bounds.minSecond = std::fmin(h.bounds.minSecond, s.second);
    h.bounds.maxSecond = std::fmax(h.bounds.maxSecond, s.second);
  }
  PolyRecordSetHeader(record, h);
}

void TLayOut::LayOutWorldPoints3DToScreen(std::int32_t count, const Coord3* points,
                                          tb::Handle record) const {
  PolyRecordReserve(record, count);
  PolyRecordHeader h = PolyRecordGetHeader(record);
  h.count = count;
  PolyRecordSetHeader(record, h);
  for (std::int32_t i = 0; i < count; ++i)
    PolyRecordSetPoint(record, i, LayOutWorldToScreenPointF(LayOutPointToPlane(points[i])));
}

tb::Handle TLayOut::MakeScreenPolyFromWorldPoints(std::int32_t count,
                                                  const RealPair* points) const {
  tb::Handle record = NewPolyRecordBlock(count);
  LayOutWorldPointsToScreen(count, points, record);
  PolyRecordComputeBounds(record);
  return record;
}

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

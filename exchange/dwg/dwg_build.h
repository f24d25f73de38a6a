// What the entity conversions share: the element kinds they build with, the
// current element store, file points in the drawing's point record and the
// element builder.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry_records.h"
#include "exchange/exp_imp_ad.h"
#include "platform/memory/memory.h"

class TLayerHandler;
class TTool;

namespace dwgimp {

// Element kinds the import builds with.
inline constexpr std::int16_t kGroupKind = 0;
inline constexpr std::int16_t kPolylineKind = 2;
inline constexpr std::int16_t kMeshKind = 3;
inline constexpr std::int16_t kLineKind = 4;
inline constexpr std::int16_t kRectangleKind = 9;
inline constexpr std::int16_t kCircleKind = 15;
inline constexpr std::int16_t kThreePointArcKind = 18;
inline constexpr std::int16_t kCentreArcKind = 19;
inline constexpr std::int16_t kSymbol2DKind = 24;
inline constexpr std::int16_t kSymbol3DKind = 25;
inline constexpr std::int16_t kTextBlockKind = 27;
inline constexpr std::int16_t kSplineKind = 30;
inline constexpr std::int16_t kOneLineTextKind = 35;
inline constexpr std::int16_t kOvalKind = 56;
inline constexpr std::int16_t kOvalArcKind = 57;

TLayerHandler& Store(TExpImpAD& t);
TTool* Tool(TExpImpAD& t, std::int16_t kind);

// A file point in the drawing's point record (vertical first).
Point2DRecord ToDrawing(const TExpImpAD& t, double x, double y);

// Builds an element of the kind from drawing points; with `add` it is added
// to the current element store, selected. None when nothing was made.
tb::Handle Build(TExpImpAD& t, std::int16_t kind, std::vector<Point2DRecord> points,
                 bool add = true);

// The point in the middle of the arc that a bulge describes over the chord
// from a to b (drawing points, vertical first): the chord's midpoint moved
// by L × bulge / 2 along the chord turned clockwise.
// An imported 3D element that was added to the store: its part beyond the
// drawing's section plane (while the 3D display's section is on) is added
// beside it, selected, in the 3D list; nothing for other elements, for a
// block's own elements (an insert places and cuts them), or when nothing of
// it lies beyond.
void AddSectionCut(TExpImpAD& t, tb::Handle element);

Point2DRecord ArcMidPointFromBulge(const Point2DRecord& a, const Point2DRecord& b, double bulge);

// The vertices of an element as drawing points: the polyline kinds' own, any
// other kind's through its polyline conversion. Empty when it has none.
std::vector<Point2DRecord> OutlinePoints(tb::Handle element);

}  // namespace dwgimp

namespace dwgimp {

// Rotates the element in place about the centre (a drawing point) by the
// angle (radians, counter-clockwise on the sheet; reversed when the layout's
// axes are mirrored against each other).
void RotateElementAboutPoint(tb::Handle element, double angle, const Point2DRecord& centre);

}  // namespace dwgimp
